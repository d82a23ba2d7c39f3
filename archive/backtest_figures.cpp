/*
 * Turns one finished backtest into the figures and texts its results page shows.
 * ComputeBacktestFigures gives each judged period a hit chance from its predicted sum and the
 * parities of its base and drawn periods. It passes these chances to AssessRun for significance
 * and to SimultaneousBand for a rolling band. It builds the rolling accuracy line already thinned
 * the way ThinPoints thins, and sets each sum's drawn frequency beside its chance. The remaining
 * functions format results, archive summaries and fairness tests as Chinese text for the user.
 */
#include "archive/backtest_figures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "stats/band.hpp"
#include "stats/fairness.hpp"
#include "stats/hit_chance.hpp"

namespace qivra {
namespace {

std::string Fixed(double v, int decimals) {
    char buf[64];
    // Formats v with the given number of decimals; snprintf truncates to the buffer rather than
    // overrunning it.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

std::vector<ChartPoint> ThinPoints(const std::vector<ChartPoint>& points, size_t maxPoints) {
    // With fewer than two allowed points, or a series already short enough, the series is returned
    // whole.
    if (maxPoints < 2 || points.size() <= maxPoints) return points;
    // Every step-th point, and the last, so the series still ends where the range ends.
    const size_t step = (points.size() - 1 + (maxPoints - 2)) / (maxPoints - 1);
    std::vector<ChartPoint> thin;
    thin.reserve(maxPoints);
    for (size_t i = 0; i < points.size() - 1; i += step) thin.push_back(points[i]);
    thin.push_back(points.back());
    return thin;
}

BacktestFigures ComputeBacktestFigures(const BacktestDraws& draws, const BacktestSubject& subject,
                                       BacktestResult result, int window, size_t maxPoints,
                                       const std::atomic<bool>* cancel) {
    BacktestFigures f;
    // A window below 1 is raised to 1.
    f.window = std::max(window, 1);
    f.rangePeriods = static_cast<int64_t>(draws.size());
    if (!draws.empty()) {
        f.firstPeriod = draws.Period(0);
        f.lastPeriod = draws.Period(draws.size() - 1);
    }

    // A judged period's chance depends only on its predicted sum and the parity of its base and
    // drawn periods: worked out once per combination.
    std::array<double, 28 * 4> chanceOf{};
    for (int v = 0; v < 28; ++v)
        for (int baseOdd = 0; baseOdd < 2; ++baseOdd) {
            const PlanForecast forecast = DeriveForecast(v, subject.kind, baseOdd ? "1" : "0");
            for (int drawnOdd = 0; drawnOdd < 2; ++drawnOdd)
                chanceOf[static_cast<size_t>(v * 4 + baseOdd * 2 + drawnOdd)] =
                    HitChanceForParity(subject.kind, forecast, drawnOdd == 0);
        }

    std::vector<JudgedPeriod> judged;  // oldest first
    std::vector<int64_t> periods;
    judged.reserve(static_cast<size_t>(result.judged));
    periods.reserve(static_cast<size_t>(result.judged));
    for (size_t r = 0; r < result.predictedSums.size() && r < draws.size(); ++r) {
        const uint8_t v = result.predictedSums[r];
        // Skipped periods carry kNotJudged and add nothing. A judged period always had earlier
        // draws, so BaseOdd reads an existing row.
        if (v == kNotJudged) continue;
        const size_t key = static_cast<size_t>(v) * 4 + static_cast<size_t>(draws.BaseOdd(r)) * 2 +
                           static_cast<size_t>(draws.DrawnOdd(r));
        // The key is clamped to the table, so a predicted sum above 27 cannot index past it.
        judged.push_back({result.hitFlags[r] != 0, chanceOf[std::min(key, chanceOf.size() - 1)]});
        periods.push_back(draws.Period(r));
    }
    // AssessRun is given the judged periods newest first.
    std::vector<JudgedPeriod> newestFirst(judged.rbegin(), judged.rend());
    f.significance = AssessRun(newestFirst);
    // Swapping with an empty vector releases the storage, which clear() would keep.
    std::vector<double>().swap(f.significance.chances);  // the page has no use for a copy per period
    std::vector<JudgedPeriod>().swap(newestFirst);

    // The band holds for the whole line at once: from the judged periods' own chances, seeded so
    // that the same backtest always draws the same band.
    const size_t w = static_cast<size_t>(f.window);
    // With fewer judged periods than the window, there is no rolling line or band.
    if (judged.size() >= w) {
        std::vector<double> chances(judged.size());
        std::transform(judged.begin(), judged.end(), chances.begin(),
                       [](const JudgedPeriod& p) { return p.chance; });
        const RollingBand band = SimultaneousBand(chances, f.window, 0.95, 2000, 28, cancel);
        std::vector<double>().swap(chances);
        f.rolling.bandMultiplier = band.multiplier;
        // Only the points ThinPoints would keep are made: a long range never holds its whole
        // rolling line in memory.
        const size_t n = judged.size() - w + 1;
        // Uses the same step as ThinPoints over the n window positions, so the kept points match
        // what thinning a full line would keep.
        const size_t step = maxPoints < 2 || n <= maxPoints ? 1 : (n - 1 + (maxPoints - 2)) / (maxPoints - 1);
        RollingFigures& all = f.rolling;
        const size_t kept = std::min(n, maxPoints < 2 ? n : maxPoints);
        all.accuracy.reserve(kept);
        all.baseline.reserve(kept);
        all.bandLow.reserve(kept);
        all.bandHigh.reserve(kept);
        double hits = 0;
        for (size_t i = 0; i < judged.size(); ++i) {
            hits += judged[i].hit ? 1 : 0;
            // This is a sliding sum: once the window is full, the period leaving it is subtracted.
            if (i >= w) hits -= judged[i - w].hit ? 1 : 0;
            if (i + 1 < w) continue;
            const size_t point = i + 1 - w;
            // Only every step-th window and the last one are kept.
            if (point % step != 0 && point != n - 1) continue;
            // Each point sits at the period of the newest draw in its window.
            const double x = static_cast<double>(periods[i]);
            all.accuracy.push_back({x, hits / static_cast<double>(w)});
            all.baseline.push_back({x, band.expected[point]});
            all.bandLow.push_back({x, band.low[point]});
            all.bandHigh.push_back({x, band.high[point]});
        }
    }

    const std::array<int64_t, 28> counts = draws.SumCounts();
    for (size_t s = 0; s < 28; ++s) {
        f.sumFrequency[s] =
            draws.empty() ? 0 : static_cast<double>(counts[s]) / static_cast<double>(draws.size());
        // Each sum's count from SumTripleCounts over kDigitTriples, set beside the drawn share.
        f.sumChance[s] = static_cast<double>(SumTripleCounts()[s]) / kDigitTriples;
    }
    // result is moved in last, after its sums and flags have been read above.
    f.result = std::move(result);
    return f;
}

std::string BacktestResultText(const std::string& subjectName, const BacktestFigures& f) {
    const BacktestResult& r = f.result;
    const RunSignificance& s = f.significance;
    std::string text = subjectName + "：第 " + std::to_string(f.firstPeriod) + " 期至第 " +
                       std::to_string(f.lastPeriod) + " 期，共 " + std::to_string(f.rangePeriods) + " 期\n";
    text += "已判：" + std::to_string(r.judged) + "  正确：" + std::to_string(r.hits) + "  错误：" +
            std::to_string(r.misses) + "  正确率：" + Fixed(r.accuracy * 100, 2) + "%\n";
    text += "最长连中：" + std::to_string(r.longestHitRun) + "  最长连挂：" +
            std::to_string(r.longestMissRun) + "\n";
    text += "缺期跳过：" + std::to_string(r.skippedGap) + "  存档开头跳过：" +
            std::to_string(r.skippedStart) + "\n";
    text += "随机基准：" + Fixed(s.ChanceRate() * 100, 2) + "%（期望 " + Fixed(s.expectedHits, 1) +
            " 中）  p值：" + TailText(s.pValue);
    return text;
}

std::string ArchiveSummaryText(const std::string& gameName, const GameSummary& s) {
    // An empty archive has no periods or dates to show, so a short notice is returned instead.
    if (s.draws == 0) return gameName + "：存档为空";
    return gameName + "：" + std::to_string(s.draws) + " 期，第 " + std::to_string(s.firstPeriod) + " 期（" +
           s.firstDrawnAt + "）至第 " + std::to_string(s.lastPeriod) + " 期（" + s.lastDrawnAt + "），冲突 " +
           std::to_string(s.conflicts) + "，缺期 " + std::to_string(s.missing);
}

std::string FairnessText(const DrawTally& tally) {
    // Below kFairnessMinDraws the tests are not run; the text gives the current draw count and the
    // count needed.
    if (tally.draws < kFairnessMinDraws)
        return "和值与数字分布检验：存档仅 " + std::to_string(tally.draws) + " 期，满 " +
               std::to_string(kFairnessMinDraws) + " 期后检验";
    auto line = [](const char* what, const FitTest& fit) {
        return std::string(what) + "：χ²=" + Fixed(fit.statistic, 1) + "，自由度" +
               std::to_string(fit.degreesOfFreedom) + "，p=" + TailText(fit.pValue);
    };
    // Two chi-square lines, sums then digits, joined by a full-width semicolon.
    return line("和值分布检验", SumFairness(tally.sums)) + "；" +
           line("数字分布检验", DigitFairness(tally.digits));
}

}  // namespace qivra
