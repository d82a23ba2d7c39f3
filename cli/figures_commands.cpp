/*
 * Turns command-line choices into the inputs and output tables of the backtest and significance
 * commands. Plan lists come from the build's stored texts. Ranges and subjects are resolved from
 * the typed options. BacktestForm spreads the subjects over threads and collects one row each.
 * SignificanceForm feeds the whole archive into the evidence and combines it with the newest
 * history. Bad input is reported by throwing std::runtime_error.
 */
#include "cli/figures_commands.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>

#include "archive/backtest_figures.hpp"
#include "archive/date_time.hpp"
#include "archive/evidence_rows.hpp"
#include "core/text.hpp"
#include "deploy/stored_texts.hpp"
#include "net/stored_text.hpp"
#include "plans/play_types.hpp"
#include "stats/significance_rows.hpp"

namespace qivra::cli {
namespace {

std::vector<PlanDefinition> LoadList(const std::string& stored, const DeploymentSettings& settings) {
    PlanListResult list = ParsePlanList(DecodeStoredText(stored, settings));
    // A list that fails to parse throws with the parser's message instead of yielding a partial
    // list.
    if (!list.error.empty()) throw std::runtime_error("计划列表无法读取：" + list.error);
    return std::move(list.plans);
}

std::string RangeEnd(const std::string& typed, bool start) {
    const std::string t(Trim(typed));
    // A full date-time is taken as typed. Otherwise the text is read as a day: its midnight when
    // it starts the range, its last second when it ends it.
    if (auto full = NormalizeDateTime(t)) return *full;
    if (auto day = NormalizeDateTime(t + (start ? " 00:00:00" : " 23:59:59"))) return *day;
    throw std::runtime_error("不是日期：" + typed);
}

// The game's newest draws as the window's history holds them (newest first).
DrawHistory NewestHistory(const DrawArchive& archive, int game) {
    // The reads cover the history depth plus the lookback, so the oldest shown draws still have
    // earlier draws behind them.
    return HistoryOf(archive.ReadLast(game, kDefaultHistoryDepth + kHistoryLookback));
}

}  // namespace

PlanLists LoadPlanLists(const DeploymentSettings& settings) {
    return {LoadList(FreePlanDefinitionsStored(), settings),
            LoadList(NamedPlanDefinitionsStored(), settings)};
}

BacktestRange RangeOf(std::optional<int64_t> last, const std::string& from, const std::string& to) {
    // --last takes precedence over from and to. When only one of from and to is given, the other
    // reaches RangeEnd as empty text.
    if (last) return BacktestRange::Last(*last);
    if (!from.empty() || !to.empty())
        return BacktestRange::Between(RangeEnd(from, true), RangeEnd(to, false));
    return BacktestRange::All();
}

std::optional<BacktestSubject> SubjectNamed(const PlanLists& plans,
                                            const std::vector<CustomAlgorithm>& algorithms,
                                            const std::string& planName, const std::string& algorithmName,
                                            PredictionKind kind) {
    // A non-empty plan name decides the search. If no plan has that name the result is nullopt,
    // even when an algorithm matches algorithmName. The first match wins, free plans before named
    // ones.
    if (!planName.empty()) {
        for (const auto* list : {&plans.free, &plans.named})
            for (const PlanDefinition& plan : *list)
                if (plan.label == planName) return BacktestSubject::ForPlan(plan, kind);
        return std::nullopt;
    }
    for (const CustomAlgorithm& algorithm : algorithms)
        if (algorithm.name == algorithmName) return BacktestSubject::ForAlgorithm(algorithm, kind);
    return std::nullopt;
}

Form BacktestForm(const DrawArchive& archive, int game, const std::vector<BacktestSubject>& subjects,
                  const BacktestRange& range) {
    const BacktestDraws draws = LoadBacktestDraws(archive, game, range);
    // The subjects dealt out in turn to one worker per core over the same draws; a subject's
    // figures do not depend on which others share its run.
    const size_t workers =
        std::min<size_t>(subjects.size(), std::max(1u, std::thread::hardware_concurrency()));
    // Subject i goes to worker i % workers and its figures land back in slot i. With 5 subjects
    // and 4 workers, worker 0 runs subjects 0 and 4, and k=1 writes slot 0+1·4=4. Zero subjects
    // make zero workers and a form with no rows.
    std::vector<std::optional<BacktestFigures>> figures(subjects.size());
    // Each worker writes only its own failure slot and its own stride of figures, so no slot is
    // shared between threads.
    std::vector<std::exception_ptr> failures(workers);
    const auto work = [&](size_t worker) {
        try {
            std::vector<BacktestSubject> mine;
            for (size_t i = worker; i < subjects.size(); i += workers) mine.push_back(subjects[i]);
            BacktestRun run = RunBacktest(draws, mine);
            // A cancelled run, or one with fewer results than subjects, is turned into an error
            // and caught below.
            if (run.cancelled || run.results.size() != mine.size()) throw std::runtime_error("回测未完成");
            for (size_t k = 0; k < mine.size(); ++k) {
                // Nothing printed reads the rolling line, and its band simulates thousands of
                // fair lines per subject: a window past every judged period leaves it out.
                figures[worker + k * workers] = ComputeBacktestFigures(
                    draws, mine[k], std::move(run.results[k]), std::numeric_limits<int>::max());
            }
        } catch (...) {
            // Catching here stops an exception from leaving a thread; it is rethrown on the
            // calling thread after all threads have joined.
            failures[worker] = std::current_exception();
        }
    };
    {
        // The jthreads join when this block ends, so every figure is written before it is read
        // below.
        std::vector<std::jthread> threads;
        for (size_t w = 1; w < workers; ++w) threads.emplace_back(work, w);
        // The calling thread does worker 0's share itself, so only workers−1 threads are started.
        if (workers > 0) work(0);
    }
    // Failures are rethrown in worker order, so only the lowest-numbered worker's error is
    // reported.
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    Form form;
    form.columns = {"subject",
                    "kind",
                    "game",
                    "first_period",
                    "last_period",
                    "range_periods",
                    "judged",
                    "hits",
                    "misses",
                    "accuracy",
                    "longest_hit_run",
                    "longest_miss_run",
                    "skipped_gap",
                    "skipped_start",
                    "expected_hits",
                    "chance_rate",
                    "p_value"};
    for (size_t i = 0; i < subjects.size(); ++i) {
        // When no failure was rethrown, every worker has filled its slots, so each optional here
        // holds figures.
        const BacktestFigures& f = *figures[i];
        const BacktestResult& r = f.result;
        // The values follow the order of the columns listed above.
        form.rows.push_back({subjects[i].name, KindCaption(subjects[i].kind), game, f.firstPeriod,
                             f.lastPeriod, f.rangePeriods, r.judged, r.hits, r.misses, r.accuracy,
                             r.longestHitRun, r.longestMissRun, r.skippedGap, r.skippedStart,
                             f.significance.expectedHits, f.significance.ChanceRate(),
                             f.significance.pValue});
    }
    return form;
}

Form SignificanceForm(const DrawArchive& archive, int game, PredictionKind kind, int window,
                      const PlanLists& plans, const std::vector<CustomAlgorithm>& algorithms,
                      const std::vector<std::optional<AlgorithmOrigin>>& origins, FeedZone zone,
                      Format format) {
    const DrawHistory history = NewestHistory(archive, game);
    // The evidence is built over free and named plans together, free first.
    std::vector<PlanDefinition> everyPlan = plans.free;
    everyPlan.insert(everyPlan.end(), plans.named.begin(), plans.named.end());
    GameEvidence evidence(game, everyPlan, algorithms, origins, zone);
    // The evidence sees every draw in the archive, while the table's own rates use only the newest
    // history read above.
    evidence.Feed(archive.ReadAll(game));
    const EvidenceFigures figures = evidence.Figures();
    const std::vector<StatsRow> rows = SignificanceTableRows(history, &figures, plans.free, plans.named,
                                                             algorithms, kind, window, kDefaultHistoryDepth);

    Form form;
    form.columns = {"name",
                    "group",
                    "right",
                    "expected",
                    "accuracy",
                    "chance",
                    "p_value",
                    "adjusted_p",
                    "out_of_sample",
                    "out_of_sample_expected",
                    "out_of_sample_p",
                    "better_than_chance",
                    "evidence"};
    for (const StatsRow& row : rows) {
        std::vector<StatsCell> cells = StatsRowCells(row);
        // The index of the last cell from StatsRowCells is taken before the evidence cell is
        // appended, so it names the mark column, not the evidence.
        const size_t markColumn = cells.size() - 1;
        cells.push_back(EvidenceCell(row));
        std::vector<nlohmann::ordered_json> out;
        for (size_t c = 0; c < cells.size(); ++c) {
            // Table and CSV output use each cell's text. JSON gives the mark column as a boolean
            // and any cell with a sort key as its number. The first two columns stay text, and any
            // other cell without a number becomes null.
            if (format != Format::Json) {
                out.emplace_back(cells[c].text);
            } else if (c == markColumn) {
                out.emplace_back(row.BetterThanChance());
            } else if (cells[c].sortKey) {
                out.emplace_back(*cells[c].sortKey);
            } else if (c < 2) {
                out.emplace_back(cells[c].text);
            } else {
                out.emplace_back(nullptr);
            }
        }
        form.rows.push_back(std::move(out));
    }
    return form;
}

}  // namespace qivra::cli
