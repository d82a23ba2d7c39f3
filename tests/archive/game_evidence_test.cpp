// The evidence of a game's whole family as the archive grows, and the marks it gives: nothing on
// fair draws, a true edge in time, never a formula on the draws that chose it.
#include "archive/game_evidence.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "tests/support/archived_rows.hpp"
#include "tests/support/shipped_plans.hpp"

namespace qivra {
namespace {

using std::chrono::system_clock;

const CustomAlgorithm kAlwaysBig{"全大", "9|9|9"};

size_t MarkedCount(const EvidenceFigures& f) { return std::count(f.marked.begin(), f.marked.end(), true); }

TEST(GameEvidence, FairDrawsMarkNothingAndABiasMarksTheAlgorithmThatBacksIt) {
    const std::vector<PlanDefinition> plans = testing::ShippedPlans();
    ASSERT_EQ(plans.size(), 72u);
    for (const double bigShare : {0.5, 0.7}) {
        SCOPED_TRACE(bigShare);
        const std::vector<ArchivedDraw> rows = testing::NightRows(100000, 1500, 3, bigShare);
        // Typed before the archive's first draw: every period counts.
        GameEvidence evidence(
            1, plans, {kAlwaysBig},
            {AlgorithmOrigin::Typed(testing::FeedAt(rows[0].drawnAt) - std::chrono::hours(1))});
        evidence.Feed(rows);
        const EvidenceFigures f = evidence.Figures();
        ASSERT_EQ(f.values.size(), (72u + 1) * kPlayTypeCount);
        ASSERT_EQ(f.marked.size(), f.values.size());
        EXPECT_EQ(f.newestPeriod, rows.back().period);
        if (bigShare == 0.5) {
            EXPECT_EQ(MarkedCount(f), 0u);
        } else {
            EXPECT_TRUE(f.Marked(72, PredictionKind::Size));
            EXPECT_GT(f.Value(72, PredictionKind::Size), 1e6);
        }
    }
}

// Chosen after the newest archived draw, an algorithm has nothing to count until a later draw
// arrives; from then on it counts exactly the draws after its choice.
TEST(GameEvidence, AFreshFindCountsOnlyTheDrawsAfterItAsTheyArrive) {
    const std::vector<ArchivedDraw> rows = testing::NightRows(200000, 700, 5, 0.8);
    const std::vector<ArchivedDraw> before(rows.begin(), rows.begin() + 400);
    // Found on the newest 20 of the first 400, half a minute after the newest of them.
    const SearchOrigin search{
        1,   static_cast<int>(PredictionKind::Size), 0, 0, 17, 20, before.back().period, before[380].period,
        2600};
    const AlgorithmOrigin found =
        AlgorithmOrigin::Found(testing::FeedAt(before.back().drawnAt) + std::chrono::seconds(30), search);
    const AlgorithmOrigin unknownOrigin =
        AlgorithmOrigin::FirstSeen(testing::FeedAt(rows[500].drawnAt) - std::chrono::seconds(1));
    GameEvidence evidence(1, {}, {kAlwaysBig, kAlwaysBig, kAlwaysBig}, {found, unknownOrigin, std::nullopt});
    evidence.Feed(before);
    EvidenceFigures f = evidence.Figures();
    // Its own periods and inputs, and everything drawn before, made at chance 80 % 大: nothing
    // of it counts, so it is not marked however well it did there. Older periods than the
    // search read do count.
    ASSERT_TRUE(f.unseen.size() == 3);
    EXPECT_EQ(f.unseen[0].firstAfter, UnseenPeriods{}.firstAfter);
    EXPECT_EQ(f.unseen[0].lastBefore, before[380].period - kFormulaDraws - 1);
    EXPECT_EQ(f.Value(1, PredictionKind::Size), 1.0);
    EXPECT_EQ(f.Value(2, PredictionKind::Size), 1.0);
    EXPECT_FALSE(f.Marked(1, PredictionKind::Size));

    // The later draws arrive in two feeds.
    evidence.Feed({rows.begin() + 400, rows.begin() + 550});
    evidence.Feed(rows);
    f = evidence.Figures();
    EXPECT_EQ(f.unseen[0].firstAfter, rows[400].period);
    EXPECT_EQ(f.unseen[1].firstAfter, rows[500].period);
    auto expected = [&](size_t from) {
        EvidenceState state;
        for (size_t r = from; r < rows.size(); ++r)
            state.Add(rows[r].digit1 + rows[r].digit2 + rows[r].digit3 >= 14, 0.5);
        return state.LogValue();
    };
    EXPECT_NEAR(std::log(f.Value(1, PredictionKind::Size)), expected(500), 1e-9);
    EXPECT_TRUE(f.Marked(1, PredictionKind::Size));
    // Without a recorded origin nothing ever counts.
    EXPECT_EQ(f.Value(2, PredictionKind::Size), 1.0);
    EXPECT_FALSE(f.Marked(2, PredictionKind::Size));
}

}  // namespace
}  // namespace qivra
