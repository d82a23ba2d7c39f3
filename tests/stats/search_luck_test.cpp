#include "stats/search_luck.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qivra {
namespace {

TEST(SearchLuck, ChanceOfAtLeastOneLuckyFind) {
    EXPECT_EQ(LuckChance(0), 0.0);
    EXPECT_EQ(LuckChance(-1), 0.0);
    EXPECT_EQ(LuckChance(NAN), 1.0);
    EXPECT_NEAR(LuckChance(1), 1 - std::exp(-1.0), 1e-15);
    EXPECT_NEAR(LuckChance(1e-12) / 1e-12, 1.0, 1e-9);  // not lost to 1 - e^(-x)
    EXPECT_EQ(LuckChance(800), 1.0);
    // 大小 over 10 periods: all ten right has the chance 2^-10, so 1,024 tries expect one find.
    EXPECT_NEAR(SearchLuck(1024, PredictionKind::Size, 10, 0, 10), 1 - std::exp(-1.0), 1e-12);
    EXPECT_NEAR(SearchLuck(1, PredictionKind::Size, 10, 0, 10), -std::expm1(-std::ldexp(1.0, -10)), 1e-17);
    EXPECT_EQ(SearchLuck(0, PredictionKind::Size, 10, 0, 10), 0.0);
}

TEST(SearchLuck, InWords) {
    // Expecting 0.7 lucky finds is a coin toss, not "fewer than one".
    EXPECT_EQ(LuckText(LuckChance(0.7)), "凭运气找到的可能约50%");
    const struct {
        double chance;
        const char* text;
    } cases[] = {
        {0, "凭运气找到的可能不到1%"},   {0.0049, "凭运气找到的可能不到1%"},
        {0.01, "凭运气找到的可能约1%"},  {0.125, "凭运气找到的可能约13%"},
        {0.99, "凭运气找到的可能约99%"}, {0.995, "凭运气找到的可能超过99%"},
        {1, "凭运气找到的可能超过99%"},  {NAN, "凭运气找到的可能超过99%"},
    };
    for (const auto& c : cases) EXPECT_EQ(LuckText(c.chance), c.text) << c.chance;
}

}  // namespace
}  // namespace qivra
