/*
 * Builds a frameless pop-up from a fixed four-row control table on a dark grey background. It has
 * a fixed size and is deleted when closed. It starts a one-second timer and re-emits left double
 * clicks as doubleClicked.
 */
#include "ui/draw_popup.hpp"

#include <QMouseEvent>
#include <QTimer>

#include "core/games.hpp"
#include "ui/qt_support.hpp"

namespace qivra {

using enum ControlKind;
using namespace colours;

const std::vector<ControlRow>& DrawPopup::Layout() {
    // 标签1 is wider than the window on purpose: the window clips it.
    static const std::vector<ControlRow> rows = {
        {"标签1", Label, "", 0, 0, 392, 32, "  Qivra28开奖提示:  双击关闭 10s后自动关闭",
         kH16 | kLeftAligned | kHandCursor, kWhite, kTeal},
        {"透明标签1", TransLabel, "", 8, 40, 208, 32,
         std::string(GameOf(GameIndex::Pc28).shortName) + " 第000000期", kH16, kWhite},
        {"标签2", Label, "", 8, 80, 304, 32, "0 + 0 + 0 = 00 小双", kH20 | kLeftAligned, kWhite, kDarkGrey},
        {"透明标签2", TransLabel, "", 8, 120, 304, 32, "历史：00 00 00 00 00 00 00 00 00 00", kH16, kWhite},
    };
    return rows;
}

DrawPopup::DrawPopup(QWidget* parent) : LayoutWindow(parent, Qt::Window | Qt::FramelessWindowHint) {
    // Closing frees the window, so a holder must drop its pointer when the window closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(LayoutFont());
    setFixedSize(kWidth, kHeight);
    SetBackground(this, ToQColor(kDarkGrey));
    BuildControls(this, Layout());
    // The view is resolved only after BuildControls, because it looks up controls that must
    // already exist.
    view_ = ResolveDrawPopupView(*this);

    // The timer is a child of the pop-up, so it stops and is freed with it.
    clock_ = new QTimer(this);
    clock_->setObjectName(QStringLiteral("时钟1"));
    clock_->start(1000);
}

void DrawPopup::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handler runs first; only the left button raises the signal.
    LayoutWindow::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) Q_EMIT doubleClicked();
}

}  // namespace qivra
