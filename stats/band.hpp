#pragma once
// A chance band around a rolling accuracy line that holds for the whole line at once: on fair
// draws the line leaves it anywhere with the chance 1 - level, not at each point separately.

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace qivra {

struct RollingBand {
    // One point per full window: point i covers judged periods i .. i + window - 1 (oldest
    // first), the points a rolling line over those periods has.
    std::vector<double> expected;  // the mean of the window's chances
    std::vector<double> low;       // expected -/+ multiplier standard deviations, within [0, 1]
    std::vector<double> high;
    // The half-width in standard deviations of each point's rate: the level-quantile of the
    // largest standardized deviation along the line over seeded fair simulations. 0 when no
    // point has any spread.
    double multiplier = 0;
};

// chancesOldestFirst: each judged period's exact chance. Empty when there are fewer periods
// than window or window < 1, or when cancel is raised (looked at between simulations: a long
// line takes seconds). The same inputs and seed give the same band.
RollingBand SimultaneousBand(std::span<const double> chancesOldestFirst, int window, double level = 0.95,
                             int simulations = 2000, uint64_t seed = 28,
                             const std::atomic<bool>* cancel = nullptr);

}  // namespace qivra
