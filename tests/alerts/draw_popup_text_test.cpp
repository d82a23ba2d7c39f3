/*
 * Checks the draw popup's texts, countdown caption, screen positions and new-period rule against
 * small histories built newest first.
 */
#include "alerts/draw_popup_text.hpp"

#include <gtest/gtest.h>

#include "history_fixture.hpp"

namespace qivra {
namespace {

using test::HistoryOf;
using test::HistoryOfSums;

TEST(DrawPopup, TextsFromTheNewestTenDraws) {
    // Newest first; an eleventh draw (sum 26) lies outside the line.
    const DrawHistory h = HistoryOfSums({3, 14, 27, 0, 9, 10, 22, 5, 18, 11, 26});
    const PopupTexts t = FillDrawPopupTexts(h, "幸运28 第123456期");
    EXPECT_EQ(t.title, "幸运28 第123456期");
    // The ten newest sums read oldest first, each in two digits and followed by a space; the
    // eleventh is left out.
    EXPECT_EQ(t.historyLine, "历史：11 18 05 22 10 09 00 27 14 03 ");
    EXPECT_EQ(t.drawLine, h.newest().content + " 小单");
}

TEST(DrawPopup, DrawLineShowsContentAndCombination) {
    // The draw line joins the three digits into a two-digit sum, then adds the sum's combination
    // text.
    EXPECT_EQ(FillDrawPopupTexts(HistoryOf({{0, 0, 0}}), "").drawLine, "0 + 0 + 0 = 00 小双");
    EXPECT_EQ(FillDrawPopupTexts(HistoryOf({{3, 5, 8}}), "").drawLine, "3 + 5 + 8 = 16 大双");
}

TEST(DrawPopup, ShortOrEmptyHistory) {
    EXPECT_EQ(FillDrawPopupTexts(HistoryOfSums({7, 12, 1}), "").historyLine, "历史：01 12 07 ");
    // With no draws the title still comes through, while the draw line is empty and the history
    // line is only its label.
    const PopupTexts empty = FillDrawPopupTexts(DrawHistory{}, "加拿大28 第000000期");
    EXPECT_EQ(empty.title, "加拿大28 第000000期");
    EXPECT_EQ(empty.drawLine, "");
    EXPECT_EQ(empty.historyLine, "历史：");
}

TEST(DrawPopup, CountdownAndClose) {
    // The caption counts down from 9s at the first tick to 0s at the tenth; only the eleventh tick
    // closes.
    EXPECT_EQ(PopupCountdownCaption(1), "  Qivra28开奖提示:  双击关闭 9s后自动关闭");
    EXPECT_EQ(PopupCountdownCaption(10), "  Qivra28开奖提示:  双击关闭 0s后自动关闭");
    EXPECT_FALSE(PopupShouldClose(10));
    EXPECT_TRUE(PopupShouldClose(11));
}

TEST(DrawPopup, PlacedAboveTheBottomRightCorner) {
    EXPECT_EQ(PopupPosition(1920, 1080), (Point{1575, 841}));
    // An explicit 100x50 size on an 800x600 screen lands 120 from the right edge and 130 from the
    // bottom.
    EXPECT_EQ(PopupPosition(800, 600, 100, 50), (Point{680, 470}));
    EXPECT_EQ(StreakBalloonPoint(1920, 1080), (Point{1920, 1000}));
}

TEST(DrawPopup, NewPeriodComparedWithThePreviousOne) {
    const struct {
        const char* previous;
        const char* period;
        bool isNew;
    } cases[] = {
        {"", "3123456", true},  // nothing shown yet: the first refresh opens it
        {"3123456", "3123456", false},
        {"3123456", "3123457", true},
        {"3123456", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.previous + std::string(" / ") + c.period);
        EXPECT_EQ(IsNewPeriod(c.previous, c.period), c.isNew);
    }
}

}  // namespace
}  // namespace qivra
