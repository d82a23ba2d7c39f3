/*
 * Builds a band for a rolling hit count that holds along the whole line at once. Window means and
 * standard deviations come from prefix sums of the clamped chances. Seeded Bernoulli simulations
 * of fair lines then record each line's largest absolute standardized deviation over all windows.
 * The level-quantile of those maxima becomes one multiplier for every window, rescaled from counts
 * to rates. Cancellation is polled once per simulation.
 */
#include "stats/band.hpp"

#include <algorithm>
#include <cmath>
#include <random>

namespace qivra {
namespace {

// A NaN chance becomes 0, so that period never hits and adds no spread.
double Clamp01(double p) { return std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0); }

}  // namespace

RollingBand SimultaneousBand(std::span<const double> chancesOldestFirst, int window, double level,
                             int simulations, uint64_t seed, const std::atomic<bool>* cancel) {
    RollingBand band;
    const size_t n = chancesOldestFirst.size();
    if (window < 1 || n < static_cast<size_t>(window)) return band;
    const auto w = static_cast<size_t>(window);
    const size_t points = n - w + 1;

    std::vector<double> chances(n);
    std::transform(chancesOldestFirst.begin(), chancesOldestFirst.end(), chances.begin(), Clamp01);
    // Window sums from prefix sums, so that no rounding piles up along a long line.
    std::vector<double> meanPrefix(n + 1, 0.0), varPrefix(n + 1, 0.0);
    for (size_t s = 0; s < n; ++s) {
        meanPrefix[s + 1] = meanPrefix[s] + chances[s];
        varPrefix[s + 1] = varPrefix[s] + chances[s] * (1 - chances[s]);
    }
    std::vector<double> mean(points), sd(points);
    for (size_t i = 0; i < points; ++i) {
        mean[i] = meanPrefix[i + w] - meanPrefix[i];
        // The floor of 0 absorbs a tiny negative difference that rounding can leave in the prefix
        // sums.
        sd[i] = std::sqrt(std::max(varPrefix[i + w] - varPrefix[i], 0.0));
    }

    // The largest standardized deviation of each simulated fair line; points without spread
    // cannot deviate.
    std::vector<double> largest(static_cast<size_t>(std::max(simulations, 1)), 0.0);
    std::mt19937_64 rng(seed);
    std::vector<int> hitPrefix(n + 1, 0);
    for (double& m : largest) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return {};
        for (size_t s = 0; s < n; ++s)
            hitPrefix[s + 1] =
                hitPrefix[s] + (static_cast<double>(rng() >> 11) * 0x1.0p-53 < chances[s] ? 1 : 0);
        for (size_t i = 0; i < points; ++i)
            if (sd[i] > 0) m = std::max(m, std::fabs((hitPrefix[i + w] - hitPrefix[i]) - mean[i]) / sd[i]);
    }
    std::sort(largest.begin(), largest.end());
    // Nearest rank: level 0.95 over 2000 simulations gives q = 1900 and index 1899, the 1900th
    // smallest maximum.
    const double q = std::clamp(level, 0.0, 1.0) * static_cast<double>(largest.size());
    const auto at =
        static_cast<size_t>(std::clamp(std::ceil(q) - 1, 0.0, static_cast<double>(largest.size() - 1)));
    band.multiplier = largest[at];

    band.expected.resize(points);
    band.low.resize(points);
    band.high.resize(points);
    for (size_t i = 0; i < points; ++i) {
        const double rate = mean[i] / static_cast<double>(w);
        // Half-width in counts divided by the window, so it is on the same rate scale as expected.
        const double half = band.multiplier * sd[i] / static_cast<double>(w);
        band.expected[i] = rate;
        band.low[i] = std::max(0.0, rate - half);
        band.high[i] = std::min(1.0, rate + half);
    }
    return band;
}

}  // namespace qivra
