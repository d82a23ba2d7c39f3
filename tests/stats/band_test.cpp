#include "stats/band.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace qivra {
namespace {

// Whether a line of hits drawn at the chances stays inside the band at every point.
bool LineInside(const RollingBand& band, const std::vector<double>& chances, int window,
                std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<int> prefix(chances.size() + 1, 0);
    for (size_t s = 0; s < chances.size(); ++s) prefix[s + 1] = prefix[s] + (u(rng) < chances[s] ? 1 : 0);
    for (size_t i = 0; i < band.expected.size(); ++i) {
        const double rate =
            (prefix[i + static_cast<size_t>(window)] - prefix[i]) / static_cast<double>(window);
        if (rate < band.low[i] - 1e-12 || rate > band.high[i] + 1e-12) return false;
    }
    return true;
}

double Coverage(const std::vector<double>& chances, int window, uint64_t seed) {
    const RollingBand band = SimultaneousBand(chances, window);
    std::mt19937_64 rng(seed);
    constexpr int kBacktests = 2000;
    int inside = 0;
    for (int b = 0; b < kBacktests; ++b) inside += LineInside(band, chances, window, rng) ? 1 : 0;
    const double share = inside / double{kBacktests};
    std::printf("window %d over %zu periods: multiplier %.3f, %.1f %% of fair lines inside\n", window,
                chances.size(), band.multiplier, 100 * share);
    return share;
}

// Chances as a play type mixes them (杀组-like 0.73 and 0.27, with some 0.5), over 1,000 periods:
// the whole line stays inside for 95 % of fair backtests, where a pointwise 1.96 band is left by
// most of them.
TEST(SimultaneousBand, HoldsForTheWholeLineAtNinetyFivePercent) {
    std::mt19937_64 rng(3);
    std::vector<double> chances(1000);
    for (double& c : chances) c = std::array<double, 3>{0.73, 0.27, 0.5}[rng() % 3];
    for (const int window : {50, 100}) {
        const double share = Coverage(chances, window, 100 + static_cast<uint64_t>(window));
        EXPECT_NEAR(share, 0.95, 0.015) << window;
    }
    // The same chances all 0.5: the rates fall on a lattice, so the band can only be wider.
    const double lattice = Coverage(std::vector<double>(1000, 0.5), 100, 7);
    EXPECT_GE(lattice, 0.95 - 0.015);

    const RollingBand band = SimultaneousBand(chances, 100);
    EXPECT_GT(band.multiplier, 1.96);
    ASSERT_EQ(band.expected.size(), 901u);
    for (size_t i = 0; i < band.expected.size(); ++i) {
        ASSERT_LE(band.low[i], band.expected[i]);
        ASSERT_GE(band.high[i], band.expected[i]);
    }
}

TEST(SimultaneousBand, EdgesOfItsInputs) {
    EXPECT_TRUE(SimultaneousBand(std::vector<double>(10, 0.5), 11).expected.empty());
    EXPECT_TRUE(SimultaneousBand(std::vector<double>(10, 0.5), 0).expected.empty());
    // Certain periods have no spread: the band is the line itself.
    const RollingBand certain = SimultaneousBand(std::vector<double>(30, 1.0), 10);
    ASSERT_EQ(certain.expected.size(), 21u);
    EXPECT_EQ(certain.multiplier, 0.0);
    EXPECT_EQ(certain.low.front(), 1.0);
    EXPECT_EQ(certain.high.back(), 1.0);
    // Seeded: the same band again.
    const std::vector<double> chances(200, 0.3);
    EXPECT_EQ(SimultaneousBand(chances, 20).multiplier, SimultaneousBand(chances, 20).multiplier);
    // A raised cancel gives no band rather than one from too few simulations.
    const std::atomic<bool> cancel{true};
    EXPECT_TRUE(SimultaneousBand(chances, 20, 0.95, 2000, 28, &cancel).expected.empty());
}

}  // namespace
}  // namespace qivra
