/*
 * Tests for the hyperlink, integer edit and message box controls, driven by synthetic mouse and
 * key events and by the accessibility interface. LinkLog turns each link's signals into named
 * strings, so a test compares one vector with the exact sequence it expects. LinkTest places two
 * links side by side on a shown page. The IntegerEdit tests check typed filtering and spin steps,
 * and the MessageBoxes test checks queued answers and the record of every box.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <vector>

#include "tests/ui/widget_helpers.hpp"
#include "ui/hyper_linker.hpp"
#include "ui/integer_edit.hpp"
#include "ui/message_boxes.hpp"
#include "ui/qt_text.hpp"

namespace qivra {
namespace {

// Appends "pressed N", "released N" or "right N" in the order the signals arrive. A test then
// checks both which link fired and how often.
struct LinkLog {
    std::vector<QString> events;
    void Watch(HyperLinker* link, const QString& name) {
        QObject::connect(link, &HyperLinker::leftPressed,
                         [this, name] { events.push_back(ToQString("pressed ") + name); });
        QObject::connect(link, &HyperLinker::leftReleased,
                         [this, name] { events.push_back(ToQString("released ") + name); });
        QObject::connect(link, &HyperLinker::rightPressed,
                         [this, name](QPoint) { events.push_back(ToQString("right ") + name); });
    }
};

class LinkTest : public ::testing::Test {
protected:
    // Two links 80 by 32 with a 10-pixel gap: l15 spans x 0 to 79 and l16 spans x 90 to 169. The
    // page is their parent and deletes them. show() lets them take input.
    void SetUp() override {
        page.resize(200, 40);
        l15 = new HyperLinker(&page);
        l15->setGeometry(0, 0, 80, 32);
        l16 = new HyperLinker(&page);
        l16->setGeometry(90, 0, 80, 32);
        log.Watch(l15, ToQString("15"));
        log.Watch(l16, ToQString("16"));
        page.show();
    }
    QWidget page;
    HyperLinker* l15 = nullptr;
    HyperLinker* l16 = nullptr;
    LinkLog log;
};

TEST_F(LinkTest, ReleaseCountsOnlyOverTheLinkThatGotThePress) {
    test::Click(l16);
    EXPECT_EQ(log.events, (std::vector<QString>{ToQString("pressed 16"), ToQString("released 16")}));

    // The press grabs the mouse, so the release over link 16 is delivered to link 15.
    log.events.clear();
    test::Press(l15);
    // l16's centre is (129,15) in page coordinates. Because l15 sits at the origin, it maps to the
    // same point in l15, which is outside l15's 80-wide rect.
    test::SendMouse(l15, QEvent::MouseButtonRelease, Qt::LeftButton,
                    l15->mapFrom(&page, l16->geometry().center()));
    EXPECT_EQ(log.events, (std::vector<QString>{ToQString("pressed 15")}));

    // A release without a press (the press landed elsewhere) is no click either.
    log.events.clear();
    test::Release(l16);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(LinkTest, RightPressReportsTheScreenPoint) {
    QPoint where;
    // This slot runs alongside the log's own rightPressed slot, so one press feeds both.
    QObject::connect(l16, &HyperLinker::rightPressed, [&](QPoint p) { where = p; });
    test::SendMouse(l16, QEvent::MouseButtonPress, Qt::RightButton, QPoint(5, 6));
    EXPECT_EQ(log.events, (std::vector<QString>{ToQString("right 16")}));
    // The signal carries screen coordinates: the local (5,6) mapped through l16's place on the
    // shown page.
    EXPECT_EQ(where, l16->mapToGlobal(QPoint(5, 6)));
}

// sendEvent delivers synchronously, so the link's handlers have run when this returns and no event
// loop is needed.
void KeyClick(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &release);
}

// Space, Enter and the assistive press action are one whole click: press and release once, at
// once, whether the link acts on the press or on the release. A disabled link does nothing.
TEST_F(LinkTest, KeysAndThePressActionClickOnce) {
    const std::vector<QString> click{ToQString("pressed 15"), ToQString("released 15")};
    // Each key must give exactly one press and release pair. The key is streamed on failure to
    // show which one broke.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        log.events.clear();
        l15->setFocus();
        KeyClick(l15, key);
        EXPECT_EQ(log.events, click) << key;
    }
    log.events.clear();
    // With Control held, Space is not a click.
    KeyClick(l15, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(log.events.empty());

    // ASSERT stops the test before a null interface or action interface would be dereferenced
    // below.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(l15);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Link);
    EXPECT_TRUE(iface->state().focusable);
    ASSERT_NE(iface->actionInterface(), nullptr);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(log.events, click);

    log.events.clear();
    // Once disabled, neither the accessible press action nor Space may emit anything.
    l15->setEnabled(false);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    KeyClick(l15, Qt::Key_Space);
    EXPECT_TRUE(log.events.empty());
}

TEST(LinkLookTest, CaptionAndColoursReadBack) {
    HyperLinker link;
    // The caption read back also serves as the accessible name.
    link.SetCaption(ToQString("统计 30 期"));
    link.SetTextColour(QColor(255, 255, 255));
    link.SetBackground(QColor(0, 128, 128));
    EXPECT_EQ(link.Caption(), ToQString("统计 30 期"));
    EXPECT_EQ(link.accessibleName(), ToQString("统计 30 期"));
    EXPECT_EQ(link.TextColour(), QColor(255, 255, 255));
    EXPECT_EQ(link.Background(), QColor(0, 128, 128));
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
}

TEST(IntegerEditTest, AcceptsOnlyIntegersWithAnOptionalMinus) {
    IntegerEdit edit;
    edit.show();
    edit.setFocus();
    // "1a2-3" keeps only 1, 2 and 3. A minus survives only in front, as the "-1" case shows.
    test::TypeText(&edit, ToQString("1a2-3"));
    EXPECT_EQ(edit.text(), ToQString("123"));

    edit.clear();
    test::TypeText(&edit, ToQString("-1"));
    EXPECT_EQ(edit.text(), ToQString("-1"));
    EXPECT_FALSE(edit.HasSpinArrows());
}

TEST(IntegerEditTest, SpinArrowsReportStepsAndLeaveTheTextAlone) {
    // The second argument true gives the edit its spin arrows; default construction has none.
    IntegerEdit edit(nullptr, true);
    edit.resize(72, 24);
    edit.setText(ToQString("100"));
    edit.show();
    std::vector<int> steps;
    QObject::connect(&edit, &IntegerEdit::spinPressed, [&](int step) { steps.push_back(step); });

    ASSERT_TRUE(edit.HasSpinArrows());
    EXPECT_TRUE(edit.rect().contains(edit.UpArrow()->geometry()));
    test::Click(edit.UpArrow());
    test::Click(edit.DownArrow());
    test::Click(edit.DownArrow());
    // The Up key reports +1, just like the up arrow.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&edit, &up);

    EXPECT_EQ(steps, (std::vector<int>{+1, -1, -1, +1}));
    // The arrows and keys only emit steps; the text stays "100", so applying a step is up to the
    // listener.
    EXPECT_EQ(edit.text(), ToQString("100"));
}

TEST(MessageBoxesTest, AnswersInOrderThenRefusesAndRecordsEveryBox) {
    using MB = MessageBoxes;
    MB boxes;
    // Queued answers are returned in order. Once the queue is used up, Show gives the refusing
    // button of each box: Cancel for OkCancel and No for YesNo. No real dialog opens, yet every
    // call is recorded.
    boxes.SetNextAnswers({MB::Answer::Yes, MB::Answer::Ok});
    EXPECT_EQ(boxes.Show(nullptr, ToQString("提示"), ToQString("确定删除？"), MB::Icon::Question,
                         MB::Buttons::YesNo),
              MB::Answer::Yes);
    EXPECT_EQ(boxes.Show(nullptr, ToQString("提示"), ToQString("保存成功"), MB::Icon::Information),
              MB::Answer::Ok);
    // Queue used up: the refusing answer, and still no real dialog.
    EXPECT_EQ(boxes.Show(nullptr, ToQString("提示"), ToQString("清空？"), MB::Icon::Question,
                         MB::Buttons::OkCancel),
              MB::Answer::Cancel);
    EXPECT_EQ(boxes.Show(nullptr, ToQString("提示"), ToQString("再问"), MB::Icon::None, MB::Buttons::YesNo),
              MB::Answer::No);

    ASSERT_EQ(boxes.ShownBoxes().size(), 4u);
    EXPECT_EQ(boxes.ShownBoxes()[0].text, ToQString("确定删除？"));
    EXPECT_EQ(boxes.ShownBoxes()[1].icon, MB::Icon::Information);
    EXPECT_EQ(boxes.ShownBoxes()[2].buttons, MB::Buttons::OkCancel);
    // The answer values are fixed numbers, and Yes is 6.
    EXPECT_EQ(static_cast<int>(MB::Answer::Yes), 6);
}

}  // namespace
}  // namespace qivra
