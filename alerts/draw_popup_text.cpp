/*
 * Builds the new-draw popup's texts, its countdown caption and its screen position from the draw
 * history, and decides whether a refresh brought a new period. The history line walks from draw
 * ten, or from the oldest draw held, down to draw 1, so the sums read oldest first.
 */
#include "alerts/draw_popup_text.hpp"

#include <algorithm>

#include "core/classify.hpp"
#include "core/text.hpp"

namespace qivra {

std::string PopupHistoryText(const DrawHistory& history) {
    std::string text;
    for (int k = std::min(history.size(), 10); k >= 1; --k) text += TwoDigitText(history.at(k).sum) + " ";
    return text;
}

PopupTexts FillDrawPopupTexts(const DrawHistory& history, const std::string& mainCaption) {
    PopupTexts texts;
    texts.title = mainCaption;
    texts.historyLine = "历史：" + PopupHistoryText(history);
    if (history.empty()) return texts;

    const DrawRecord& newest = history.newest();
    texts.drawLine = newest.content + " " + CombinationText(newest.sum);
    return texts;
}

std::string PopupCountdownCaption(int ticks) {
    // The caption shows 10 - ticks seconds: tick 1 gives 9s and tick 10 gives 0s.
    // TickPopupCountdown still writes the tick-11 caption just before it closes the popup.
    return "  Qivra28开奖提示:  双击关闭 " + std::to_string(10 - ticks) + "s后自动关闭";
}

bool PopupShouldClose(int ticks) { return ticks >= kPopupCloseTick; }

Point PopupPosition(int screenW, int screenH, int winW, int winH) {
    return {screenW - winW - 20, screenH - winH - 80};
}

Point StreakBalloonPoint(int screenW, int screenH) { return {screenW, screenH - 80}; }

bool IsNewPeriod(const std::string& previousPeriod, const std::string& newestPeriod) {
    return !newestPeriod.empty() && previousPeriod != newestPeriod;
}

}  // namespace qivra
