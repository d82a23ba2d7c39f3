#pragma once
// What the 【历史回测】 page shows of a finished backtest, worked out on the worker: the chance
// baseline and p-value of the judged periods, the rolling accuracy against its chance band,
// each sum's frequency against its exact chance, and the texts. No Qt.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "archive/backtest.hpp"
#include "archive/draw_archive.hpp"
#include "stats/significance.hpp"

namespace qivra {

// A drawn series keeps at most this many points; longer ones are thinned evenly.
inline constexpr size_t kMaxChartPoints = 2000;

struct ChartPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

struct RollingFigures {
    std::vector<ChartPoint> accuracy;  // hits over the last `window` judged periods, at each period
    std::vector<ChartPoint> baseline;  // the mean chance of those periods
    // The band a fair line stays inside along its whole length with a chance of 95 %:
    // baseline -/+ bandMultiplier standard deviations of the window's rate.
    std::vector<ChartPoint> bandLow;
    std::vector<ChartPoint> bandHigh;
    double bandMultiplier = 0;
};

struct BacktestFigures {
    BacktestResult result;
    RunSignificance significance;  // over the judged periods, each with its own chance
    int64_t rangePeriods = 0;
    int64_t firstPeriod = 0;  // of the range; 0 when empty
    int64_t lastPeriod = 0;
    int window = 0;
    RollingFigures rolling;
    std::array<double, 28> sumFrequency{};  // share of the range's draws with each sum
    std::array<double, 28> sumChance{};     // SumTripleCounts() / 1000
};

// Points i = 0, s, 2s, … and the last, so that at most maxPoints remain.
std::vector<ChartPoint> ThinPoints(const std::vector<ChartPoint>& points, size_t maxPoints = kMaxChartPoints);

// The figures of one subject's result over the draws it was run on. window < 1 counts as 1.
// cancel, when raised, stops the band's simulations: the band is then empty.
BacktestFigures ComputeBacktestFigures(const BacktestDraws& draws, const BacktestSubject& subject,
                                       BacktestResult result, int window, size_t maxPoints = kMaxChartPoints,
                                       const std::atomic<bool>* cancel = nullptr);

// The result lines the page shows.
std::string BacktestResultText(const std::string& subjectName, const BacktestFigures& figures);
// One game's line of archive facts.
std::string ArchiveSummaryText(const std::string& gameName, const GameSummary& summary);

// Below this many draws the sums' rarest cells (0 and 27, a chance of 1/1000 each) expect
// fewer than one draw and the chi-square's p-value would mislead.
inline constexpr int64_t kFairnessMinDraws = 1000;

// Is the game fair? The archive's sums and digits against their exact chances, as one line:
// "和值分布检验：χ²=31.2，自由度27，p=0.2632；数字分布检验：χ²=8.1，自由度9，p=0.5234", or
// what is missing for it when there are too few draws.
std::string FairnessText(const DrawTally& tally);

}  // namespace qivra
