/*
 * Judges forecasts period by period and turns the results into view statistics and significance.
 * JudgePeriods pairs forecast k with drawn period k, recording IsHit and HitChance, newest first;
 * Figures feeds those results oldest first to HitWalk and newest first to AssessRun. CheckPast
 * extends the history with older draws and judges an in-sample range and an out-of-sample range
 * past it. The search-chance functions model every period at the kind's average chance.
 */
#include "stats/judged_runs.hpp"

#include <algorithm>
#include <cstdio>

#include "custom/algorithm_search.hpp"
#include "custom/algorithm_store.hpp"
#include "plans/hit_stats.hpp"
#include "plans/plan_view.hpp"
#include "stats/hit_chance.hpp"

namespace qivra {
namespace {

// Period numbers are digit strings of any length; compare them as numbers without parsing.
std::string_view Digits(std::string_view period) {
    // Leading zeros are dropped, so "0099" and "99" compare equal; an all-zero or empty period
    // becomes empty, which sorts before any other.
    const size_t first = period.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : period.substr(first);
}

bool IsOlder(std::string_view period, std::string_view than) {
    const std::string_view a = Digits(period);
    const std::string_view b = Digits(than);
    // A shorter digit string is the smaller number, so "99" is older than "100"; equal lengths
    // compare character by character.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

std::string OneDecimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string SampleText(const char* label, const RunSignificance& s) {
    return std::string(label) + std::to_string(s.hits) + "/" + std::to_string(s.periods) + "（随机期望" +
           OneDecimal(s.expectedHits) + "）";
}

// The statistics of judged periods (newest first), walked oldest first as every view counts.
JudgedFigures Figures(const std::vector<JudgedPeriod>& periods) {
    HitWalk walk;
    // Walked in reverse because periods are newest first; Result gets the number of periods
    // walked.
    for (auto it = periods.rbegin(); it != periods.rend(); ++it) walk.Add(it->hit);
    return {walk.Result(static_cast<int32_t>(periods.size())), AssessRun(periods)};
}

}  // namespace

std::vector<JudgedPeriod> JudgePeriods(const DrawHistory& history, const std::vector<PlanForecast>& forecasts,
                                       PredictionKind kind, int first, int last) {
    std::vector<JudgedPeriod> out;
    if (first < 1 || last < first) return out;
    const int64_t end =
        std::min<int64_t>({int64_t{last}, history.size(), static_cast<int64_t>(forecasts.size()) - 1});
    if (end >= first) out.reserve(static_cast<size_t>(end - first + 1));
    for (int k = first; k <= last; ++k) {
        // forecasts[k] judges history.at(k), so forecasts[0] is never read and period k needs k <
        // forecasts.size().
        if (k > history.size() || static_cast<size_t>(k) >= forecasts.size()) break;
        const DrawRecord& d = history.at(k);
        const PlanForecast& f = forecasts[static_cast<size_t>(k)];
        out.push_back({IsHit(kind, f, d.sum, d.period), HitChance(kind, f, d.period)});
    }
    return out;
}

std::optional<JudgedFigures> PlanFigures(const DrawHistory& history, const PlanDefinition& plan,
                                         PredictionKind kind, int window) {
    if (history.size() < kMinimumPlanHistory) return std::nullopt;
    // A negative window asks PlanForecasts for no periods.
    const std::vector<PlanForecast> forecasts = PlanForecasts(history, plan, kind, std::max(window, 0));
    // The periods CountHits counts.
    const int64_t counted =
        std::min<int64_t>({int64_t{window}, static_cast<int64_t>(forecasts.size()) - 1, history.size()});
    // Nothing to count: empty stats and an AssessRun of no periods, whose p-value is 1.
    if (counted <= 0) return JudgedFigures{{}, AssessRun({})};
    return Figures(JudgePeriods(history, forecasts, kind, 1, static_cast<int>(counted)));
}

std::optional<RunSignificance> PlanSignificance(const DrawHistory& history, const PlanDefinition& plan,
                                                PredictionKind kind, int window) {
    if (auto figures = PlanFigures(history, plan, kind, window)) return figures->significance;
    return std::nullopt;
}

std::optional<JudgedFigures> AlgorithmFigures(const DrawHistory& history, const FormulaSet& formulas,
                                              PredictionKind kind, int window) {
    // Every period of the window has its six base draws: exactly when EvaluateAlgorithm counts.
    if (window < 1 || history.size() < kMinimumCustomHistory ||
        static_cast<int64_t>(window) + kFormulaDraws > history.size())
        return std::nullopt;
    // Forecast by forecast, as CustomForecasts makes them and EvaluateAlgorithm counts them,
    // without holding the whole list: the stored algorithms are judged on every refresh.
    std::vector<JudgedPeriod> periods(static_cast<size_t>(window));
    // One buffer, reused by every iteration, that LoadFormulaPositions loads into.
    FormulaPositions positions{};
    for (int k = 1; k <= window; ++k) {
        // Period k's forecast reads kFormulaDraws draws from k + 1 on, so period window reads down
        // to window + kFormulaDraws, the bound the guard checks.
        LoadFormulaPositions(history, k + 1, kFormulaDraws, positions);
        // The forecast takes the period of its newest base draw, k + 1, not that of the draw it is
        // judged on.
        const PlanForecast f =
            DeriveForecast(PredictedSum(formulas, positions), kind, history.at(k + 1).period);
        const DrawRecord& d = history.at(k);
        // Stored at k - 1 so the vector stays newest first, as Figures expects.
        periods[static_cast<size_t>(k - 1)] = {IsHit(kind, f, d.sum, d.period), HitChance(kind, f, d.period)};
    }
    return Figures(periods);
}

std::optional<RunSignificance> AlgorithmSignificance(const DrawHistory& history, const FormulaSet& formulas,
                                                     PredictionKind kind, int window) {
    if (auto figures = AlgorithmFigures(history, formulas, kind, window)) return figures->significance;
    return std::nullopt;
}

FormulaSet CompileAlgorithmText(const std::string& algorithmText) {
    const std::array<std::string, 3> texts = SplitAlgorithmText(algorithmText);
    FormulaSet formulas;
    for (size_t i = 0; i < texts.size(); ++i) formulas[i] = Formula::Compile(texts[i]);
    return formulas;
}

namespace {

// Out-of-sample periods from firstOut on (firstOut > window).
std::optional<OutOfSampleCheck> CheckPast(const DrawHistory& history, const FormulaSet& formulas,
                                          PredictionKind kind, int window, int depth,
                                          const std::vector<DrawRecord>& olderDraws, int firstOut) {
    // Same guard as AlgorithmFigures, so both agree on when the in-sample window can be judged.
    if (window < 1 || history.size() < kMinimumCustomHistory ||
        static_cast<int64_t>(window) + kFormulaDraws > history.size())
        return std::nullopt;

    DrawHistory extended;
    bool hasOlder = false;
    if (!olderDraws.empty()) {
        extended = history;
        for (const DrawRecord& d : olderDraws) {
            // extended.at(extended.size()) is the oldest held draw and moves with each push, so a
            // draw is taken only if strictly older than the last one taken; duplicates and
            // out-of-order draws are skipped.
            if (!IsOlder(d.period, extended.at(extended.size()).period))
                continue;  // held already, or out of order
            extended.push_back(d);
            hasOlder = true;
        }
    }
    const DrawHistory& draws = hasOlder ? extended : history;
    // The oldest period with its six base draws.
    int last = draws.size() - kFormulaDraws;
    // Without older draws, out-of-sample periods stop at depth; with them, every period down to
    // the oldest that still has its base draws counts.
    if (!hasOlder) last = std::min(last, depth);

    const std::vector<PlanForecast> forecasts =
        CustomForecasts(draws, formulas, kind, std::max(last, window));
    OutOfSampleCheck check;
    check.inSample = AssessRun(JudgePeriods(draws, forecasts, kind, 1, window));
    // Empty when firstOut > last, which leaves HasOutOfSample false.
    const std::vector<JudgedPeriod> older = JudgePeriods(draws, forecasts, kind, firstOut, last);
    check.outOfSample = AssessRun(older);
    // Periods firstOut..depth lie within depth: with window 20, firstOut 21, depth 100 and 150
    // out-of-sample periods, 80 are history periods and 70 older.
    check.historyPeriods = std::clamp(depth - (firstOut - 1), 0, check.outOfSample.periods);
    check.olderPeriods = check.outOfSample.periods - check.historyPeriods;
    return check;
}

}  // namespace

std::optional<OutOfSampleCheck> CheckOutOfSample(const DrawHistory& history, const FormulaSet& formulas,
                                                 PredictionKind kind, int window, int depth,
                                                 const std::vector<DrawRecord>& olderDraws) {
    // The out-of-sample range begins right after the window.
    return CheckPast(history, formulas, kind, window, depth, olderDraws, window + 1);
}

std::optional<OutOfSampleCheck> CheckFoundOutOfSample(const DrawHistory& history, const FormulaSet& formulas,
                                                      PredictionKind kind, int window, int depth,
                                                      const std::vector<DrawRecord>& olderDraws) {
    // The forecast of in-sample period `window` read draws window+1 .. window+kFormulaDraws: the
    // search saw them, so the first period it never saw is the one after them.
    return CheckPast(history, formulas, kind, window, depth, olderDraws, window + kFormulaDraws + 1);
}

double SearchThresholdChance(PredictionKind kind, int window, int criterion, int threshold) {
    // Search criteria 0..3 map to FigureDistribution's metrics 0, 1, 3, 4: hits, misses, current
    // hit run, current miss run. Metric 2, the rate, has no criterion.
    static constexpr int kMetricOfCriterion[] = {0, 1, 3, 4};  // 正确, 错误, 当前连中, 当前连挂
    if (window < 1 || criterion < 0 || criterion > 3) return 0;
    // Ties the table's order to the enum, so reordering SearchCriterion fails to compile.
    static_assert(static_cast<int>(SearchCriterion::HitRun) == 2 &&
                  static_cast<int>(SearchCriterion::MissRun) == 3);
    // Every period gets the kind's average chance, so for a given kind the result depends only on
    // the window and the threshold.
    const std::vector<double> chances(static_cast<size_t>(window), AverageHitChance(kind));
    return ThresholdChance(chances, kMetricOfCriterion[criterion], 0, threshold);
}

double ByChanceCount(uint64_t tried, PredictionKind kind, int window, int criterion, int threshold) {
    // Example: 10,000 candidates with a per-candidate chance of 0.001 give 10 expected by chance.
    return static_cast<double>(tried) * SearchThresholdChance(kind, window, criterion, threshold);
}

std::string InSampleText(const OutOfSampleCheck& check) { return SampleText("样本内：", check.inSample); }

std::string OutOfSampleText(const OutOfSampleCheck& check) {
    // Shown whenever no out-of-sample period was judged, whether the history ran out or firstOut
    // lay past the oldest usable period.
    if (!check.HasOutOfSample()) return "样本外：无更早的期数";
    return SampleText("样本外：", check.outOfSample);
}

std::string ByChanceText(double count) { return "随机可达：约" + OneDecimal(count) + "个"; }

}  // namespace qivra
