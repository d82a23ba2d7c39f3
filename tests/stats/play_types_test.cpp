// Every catalogued play type carries everything the program needs of a kind: a caption, a
// forecast that shows in a grid, a rule that judges some draws right and some wrong, and a chance
// strictly between 0 and 1. A kind added to the catalogue without its rules fails here.

#include "plans/play_types.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "stats/hit_chance.hpp"

namespace qivra {
namespace {

// Writes nothing but counts the item cells a forecast fills.
class ItemCells : public CellSink {
public:
    void SetCellText(int, int column, const std::string& text) override {
        if ((column == 4 || column == 5) && !text.empty()) ++filled;
    }
    void SetCellTextColour(int, int, Rgb) override {}
    int filled = 0;
};

TEST(PlayTypes, EveryKindHasItsCaptionRulesAndChance) {
    std::set<std::string_view> captions;
    for (const PlayType& t : kPlayTypes) {
        SCOPED_TRACE(std::string(t.name));
        EXPECT_FALSE(t.caption.empty());
        EXPECT_TRUE(captions.insert(t.caption).second) << "caption used twice: " << t.caption;
        EXPECT_EQ(KindCaption(t.kind), t.caption);

        // Forecasts from every sum, for both parities of the base period, judged on the next one.
        bool right = false;
        bool wrong = false;
        for (const auto& [base, drawn] : {std::pair{"100", "101"}, std::pair{"101", "102"}})
            for (int v = 0; v < kSumCount; ++v) {
                const PlanForecast f = DeriveForecast(v, t.kind, base);
                ItemCells cells;
                RenderForecastCells(cells, 0, t.kind, f);
                EXPECT_GT(cells.filled, 0) << "forecast of " << v << " shows no item";
                for (int s = 0; s < kSumCount; ++s) (IsHit(t.kind, f, s, drawn) ? right : wrong) = true;
            }
        EXPECT_TRUE(right) << "no draw is ever judged right";
        EXPECT_TRUE(wrong) << "no draw is ever judged wrong";

        const double chance = AverageHitChance(t.kind);
        EXPECT_GT(chance, 0.0);
        EXPECT_LT(chance, 1.0);
    }
}

TEST(PlayTypes, EveryPageOffersCataloguedKindsOnly) {
    for (PredictionKind k : kFreePageKinds) EXPECT_NO_THROW(PlayTypeOf(k));
    for (PredictionKind k : kCustomPageKinds) EXPECT_NO_THROW(PlayTypeOf(k));
    // The combos that offer every kind list the catalogue in its order.
    std::string expected;
    for (size_t i = 0; i < kPlayTypeCount; ++i)
        expected += (i ? "|" : "") + KindCaption(*PlayTypeAt(static_cast<int>(i)));
    EXPECT_EQ(AllKindCaptions(), expected);
    EXPECT_EQ(AllKindCaptions(), "组合|大小|单双|杀组|杀3N|杀4N|双组|双项|杀双组");
}

TEST(PlayTypes, AKindOutsideTheCatalogueIsRefusedNotGivenAChanceOfNought) {
    const auto stray = static_cast<PredictionKind>(kPlayTypeCount);
    EXPECT_THROW(PlayTypeOf(stray), std::logic_error);
    EXPECT_THROW(AverageHitChance(stray), std::logic_error);
    EXPECT_THROW(HitChance(stray, PlanForecast{"01", "小", "单"}, "100"), std::logic_error);
}

}  // namespace
}  // namespace qivra
