#include "cli/figures_commands.hpp"

#include <atomic>
#include <stdexcept>

#include "archive/backtest_figures.hpp"
#include "archive/backtest_job.hpp"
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
    if (!list.error.empty()) throw std::runtime_error("计划列表无法读取：" + list.error);
    return std::move(list.plans);
}

std::string RangeEnd(const std::string& typed, bool start) {
    const std::string t(Trim(typed));
    if (auto full = NormalizeDateTime(t)) return *full;
    if (auto day = NormalizeDateTime(t + (start ? " 00:00:00" : " 23:59:59"))) return *day;
    throw std::runtime_error("不是日期：" + typed);
}

// The game's newest draws as the window's history holds them (newest first).
DrawHistory NewestHistory(const DrawArchive& archive, int game) {
    return HistoryOf(archive.ReadLast(game, kDefaultHistoryDepth + kHistoryLookback));
}

}  // namespace

PlanLists LoadPlanLists(const DeploymentSettings& settings) {
    return {LoadList(FreePlanDefinitionsStored(), settings),
            LoadList(NamedPlanDefinitionsStored(), settings)};
}

BacktestRange RangeOf(std::optional<int64_t> last, const std::string& from, const std::string& to) {
    if (last) return BacktestRange::Last(*last);
    if (!from.empty() || !to.empty())
        return BacktestRange::Between(RangeEnd(from, true), RangeEnd(to, false));
    return BacktestRange::All();
}

std::optional<BacktestSubject> SubjectNamed(const PlanLists& plans,
                                            const std::vector<CustomAlgorithm>& algorithms,
                                            const std::string& planName, const std::string& algorithmName,
                                            PredictionKind kind) {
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

Form BacktestForm(const std::string& archivePath, int game, const BacktestSubject& subject,
                  const BacktestRange& range, int window) {
    BacktestRequest request;
    request.archivePath = archivePath;
    request.game = game;
    request.subject = subject;
    request.range = range;
    request.window = std::max(1, window);
    const std::atomic<bool> never{false};
    const BacktestOutcome outcome = RunBacktestJob(request, never, {});
    if (!outcome.error.empty()) throw std::runtime_error("回测失败：" + outcome.error);
    const BacktestFigures& f = outcome.figures;
    const BacktestResult& r = f.result;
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
    form.rows.push_back({subject.name, KindCaption(subject.kind), game, f.firstPeriod, f.lastPeriod,
                         f.rangePeriods, r.judged, r.hits, r.misses, r.accuracy, r.longestHitRun,
                         r.longestMissRun, r.skippedGap, r.skippedStart, f.significance.expectedHits,
                         f.significance.ChanceRate(), f.significance.pValue});
    return form;
}

Form SignificanceForm(const DrawArchive& archive, int game, PredictionKind kind, int window,
                      const PlanLists& plans, const std::vector<CustomAlgorithm>& algorithms,
                      const std::vector<std::optional<AlgorithmOrigin>>& origins, FeedZone zone,
                      Format format) {
    const DrawHistory history = NewestHistory(archive, game);
    std::vector<PlanDefinition> everyPlan = plans.free;
    everyPlan.insert(everyPlan.end(), plans.named.begin(), plans.named.end());
    GameEvidence evidence(game, everyPlan, algorithms, origins, zone);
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
        const size_t markColumn = cells.size() - 1;
        cells.push_back(EvidenceCell(row));
        std::vector<nlohmann::ordered_json> out;
        for (size_t c = 0; c < cells.size(); ++c) {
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
