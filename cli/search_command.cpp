/*
 * Runs the formula search from the command line on the archive's newest draws. KindNamed maps a
 * caption or an index to a kind. SearchArchive reads window plus kFormulaDraws draws and requires
 * their periods to be consecutive, then fills a snapshot and starts AlgorithmSearch. The progress
 * and outcome callbacks share one mutex with the final read, and a 50 ms polling loop passes the
 * stop flag on. The outcome becomes a one-row Form with the in-sample figures and how many finds
 * chance alone would give.
 */
#include "cli/search_command.hpp"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <random>
#include <stdexcept>
#include <thread>

#include "custom/algorithm_search.hpp"
#include "custom/algorithm_store.hpp"
#include "custom/custom_forecast.hpp"
#include "plans/play_types.hpp"
#include "stats/judged_runs.hpp"
#include "stats/search_luck.hpp"

namespace qivra::cli {

std::optional<PredictionKind> KindNamed(const std::string& name) {
    for (int k = 0; k < static_cast<int>(kPlayTypeCount); ++k) {
        const auto kind = static_cast<PredictionKind>(k);
        // Either the caption or the index written as plain decimal matches, so "3" picks kind 3
        // while "03" matches nothing.
        if (name == KindCaption(kind) || name == std::to_string(k)) return kind;
    }
    return std::nullopt;
}

std::optional<SearchFind> SearchArchive(const DrawArchive& archive, const SearchRequest& request,
                                        const std::atomic<bool>* stop, std::ostream& err) {
    // The newest draws, as many as the window's forecasts read.
    const std::vector<ArchivedDraw> rows = archive.ReadLast(request.game, request.window + kFormulaDraws);
    if (static_cast<int>(rows.size()) < request.window + kFormulaDraws)
        throw std::runtime_error("存档中的期数不足以搜索（需要 " +
                                 std::to_string(request.window + kFormulaDraws) + " 期，现有 " +
                                 std::to_string(rows.size()) + " 期）");
    // Each period must be the previous one plus one, so rows have to come in rising order; the
    // first gap found names the missing period in the message.
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i].period != rows[i - 1].period + 1)
            throw std::runtime_error("存档最新的期数中有缺期（第 " + std::to_string(rows[i - 1].period + 1) +
                                     " 期），请先补全存档");
    const DrawHistory history = HistoryOf(rows);

    SearchSnapshot snapshot;
    snapshot.history = history;
    snapshot.kind = request.kind;
    snapshot.window = request.window;
    snapshot.mode = static_cast<GeneratorMode>(request.mode);
    snapshot.criterion = request.criterion;
    snapshot.threshold = request.threshold;
    // A zero seed takes one from std::random_device, so such runs differ from each other, and the
    // seed actually used stays in the snapshot.
    snapshot.seed = request.seed ? request.seed : std::random_device{}();
    // At least one worker runs even when jobs is zero or negative.
    snapshot.workers = std::max(1, request.jobs);

    // The mutex keeps writes to err and to outcome in the callbacks apart from each other and from
    // the read after Wait.
    std::mutex mutex;
    std::optional<SearchOutcome> outcome;
    AlgorithmSearch search;
    const bool started = search.Start(
        snapshot,
        [&](const SearchProgress& p) {
            if (!request.progress) return;
            const std::lock_guard<std::mutex> hold(mutex);
            // The leading carriage return sends the cursor back to the line start, so each report
            // overwrites the previous one.
            err << "\r已尝试 " << p.candidates << " 个公式（每秒 " << static_cast<int64_t>(p.perSecond)
                << "）" << std::flush;
        },
        [&](const SearchOutcome& o) {
            const std::lock_guard<std::mutex> hold(mutex);
            outcome = o;
        });
    if (!started) throw std::runtime_error("搜索条件无效");
    // A set stop flag only requests a stop; the loop keeps sleeping in 50 ms steps until the
    // search reports that it is no longer running.
    while (search.Running()) {
        if (stop && stop->load()) search.RequestStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    search.Wait();
    // Ends the carriage-return progress line so that later output starts on a fresh line.
    if (request.progress) err << "\n";
    const std::lock_guard<std::mutex> hold(mutex);
    // A missing outcome and a stopped search both give nullopt, which tells the caller the run was
    // interrupted rather than failed.
    if (!outcome || outcome->end == SearchOutcome::End::Stopped) return std::nullopt;
    if (outcome->end == SearchOutcome::End::NoHistory) throw std::runtime_error("存档中的期数不足以搜索");

    SearchFind find;
    find.formulas = JoinAlgorithmText(outcome->formulas);
    find.origin = FoundSearchOrigin(request.game, snapshot, outcome->candidates);
    // The number of finds expected by chance from this many tried candidates under the same kind,
    // window and criterion; LuckChance turns it into the last column.
    const double expected = ByChanceCount(outcome->candidates, request.kind, request.window,
                                          request.criterion, request.threshold);
    const HitStats& s = outcome->stats;
    find.form.columns = {"formulas",   "kind",          "window",        "right",
                         "wrong",      "accuracy",      "hit_run",       "miss_run",
                         "tried",      "newest_period", "oldest_period", "expected_by_luck",
                         "luck_chance"};
    // The values follow the column order above, and integers and reals stay numbers in JSON
    // output.
    find.form.rows.push_back({find.formulas, KindCaption(request.kind), request.window, s.right, s.wrong,
                              s.accuracy, s.hitRun, s.missRun, find.origin.tried, find.origin.newestPeriod,
                              find.origin.oldestPeriod, expected, LuckChance(expected)});
    return find;
}

}  // namespace qivra::cli
