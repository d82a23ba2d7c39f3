/*
 * Checks the built windows against their layout tables: the main window's first selections, texts,
 * ticks, link colours, positions, fonts, pages, lists, status bar, timer and menu; the draw popup
 * and streak-alarm windows; and the typed views that resolve controls by name. MainWindowTest
 * builds one MainWindow per suite and deletes it at the end, so anything a test changes (showing,
 * clicking, an added page) carries into the tests after it. The WindowTest and WindowViewTest
 * cases build and dispose of their own windows.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "core/games.hpp"
#include "plans/play_types.hpp"
#include "tests/ui/widget_helpers.hpp"
#include "ui/backtest_page_view.hpp"
#include "ui/controls.hpp"
#include "ui/draw_popup.hpp"
#include "ui/egrid.hpp"
#include "ui/hyper_linker.hpp"
#include "ui/integer_edit.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_support.hpp"
#include "ui/streak_alarm_window.hpp"
#include "ui/window_views.hpp"

namespace qivra {
namespace {

using test::VisibleText;

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { window_ = new MainWindow(); }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    // Looks a control up by layout name and type. EXPECT_NE only records the failure and the null
    // is still returned, so tests that cannot go on without the control ASSERT on the result.
    template <class T = QWidget>
    static T* Get(const char* name) {
        T* w = window_->Control<T>(ToQString(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Shared by every MainWindowTest; it is created and deleted once per suite.
    static MainWindow* window_;
};
MainWindow* MainWindowTest::window_ = nullptr;

TEST_F(MainWindowTest, StartsWithTheLayoutsSelectionsAndTexts) {
    const std::pair<const char*, const char*> combos[] = {
        {"组合框1", "加拿大夜场28"}, {"组合框2", "正确率"},   {"组合框3", "≥大于等于"}, {"组合框4", "20"},
        {"组合框5", "20"},           {"组合框6", "简易算法"}, {"组合框7", "正确≥"},
    };
    // Each failure message is tagged with the control's name, so it says which combo differs.
    for (auto [name, text] : combos) EXPECT_EQ(Get<QComboBox>(name)->currentText(), ToQString(text)) << name;
    // Index 1 is the second game, which the catalogue test below fixes as 加拿大夜场28, the same text
    // checked above.
    EXPECT_EQ(Get<QComboBox>("组合框1")->currentIndex(), 1);
    EXPECT_EQ(Get<QComboBox>("组合框4")->count(), 9);

    const std::pair<const char*, const char*> edits[] = {
        {"编辑框1", "100"},
        {"编辑框3", "80"},
        {"编辑框4", "3"},
        {"编辑框9", "15"},
        {"编辑框5", "[1]+[8]+[9]+[12]/[8]*[6]"},
        {"编辑框8", "Qivra超神算法"},
    };
    for (auto [name, text] : edits) EXPECT_EQ(Get<QLineEdit>(name)->text(), ToQString(text)) << name;
    // qobject_cast confirms the real type before the next line static_casts the same widget to ask
    // about spin arrows.
    EXPECT_NE(qobject_cast<IntegerEdit*>(Get("编辑框1")), nullptr);
    EXPECT_TRUE(static_cast<IntegerEdit*>(Get("编辑框1"))->HasSpinArrows());
    EXPECT_NE(qobject_cast<IntegerEdit*>(Get("编辑框3")), nullptr);
    // Masking with AlignHCenter checks the horizontal centring, whatever vertical flag is also
    // set.
    EXPECT_EQ(Get<QLineEdit>("编辑框9")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

    // isVisibleTo(window_) asks whether the control would show along with the window, which works
    // while the window is still hidden.
    EXPECT_FALSE(Get("组合框5")->isVisibleTo(window_));
    EXPECT_EQ(Get<QLabel>("标签13")->text(), ToQString("对:0 错:0 正确率:0 连中:0 连挂:0 （待标记）"));
    EXPECT_EQ(Get<ColourPicker>("颜色选择器1")->colour(), QColor(255, 0, 0));
}

TEST_F(MainWindowTest, TicksExactlyTheLayoutsBoxesAndDisablesTheDeadOnes) {
    std::set<int> ticked;
    for (QCheckBox* box : window_->findChildren<QCheckBox*>()) {
        const QString name = box->objectName();
        // ASSERT stops at the first box without the prefix, because mid(3) below relies on the
        // three-character prefix 选择框.
        ASSERT_TRUE(name.startsWith(ToQString("选择框"))) << name.toStdString();
        // mid(3) drops 选择框 and keeps the number; for example, 选择框15 gives 15.
        if (box->isChecked()) ticked.insert(name.mid(3).toInt());
    }
    // The extra parentheses keep the braced list's commas from splitting the macro arguments.
    EXPECT_EQ(ticked, (std::set<int>{2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_TRUE(Get<QRadioButton>("单选框1")->isChecked());
    EXPECT_FALSE(Get<QRadioButton>("单选框2")->isChecked());

    // Some controls start ticked or unticked and cannot be changed: 选择框2 and 选择框7 among the boxes,
    // and 单选框2 among the radios.
    for (const char* name : {"选择框2", "选择框7", "单选框2"}) EXPECT_FALSE(Get(name)->isEnabled()) << name;
    EXPECT_TRUE(Get("选择框3")->isEnabled());

    // A click on a disabled box changes nothing.
    window_->show();
    // The window is shown first, so the click goes to a widget that is on screen; Press and
    // Release land at the box's centre.
    auto* box2 = Get<QCheckBox>("选择框2");
    test::Click(box2);
    // 选择框2 started ticked and disabled, so it stays ticked.
    EXPECT_TRUE(box2->isChecked());
    auto* radio2 = Get<QRadioButton>("单选框2");
    test::Click(radio2);
    // The disabled radio neither takes the choice nor takes it from 单选框1.
    EXPECT_FALSE(radio2->isChecked());
    EXPECT_TRUE(Get<QRadioButton>("单选框1")->isChecked());
    // Hidden again, so later tests on the shared window find it hidden, as it began.
    window_->hide();
}

TEST_F(MainWindowTest, FirstLinkOfEachGroupStartsChosen) {
    std::set<int> groupLinks;
    // Group links are 1–72, 74–81, 88 and 90–102: 72 + 8 + 1 + 13 = 94, the count checked at the
    // end.
    for (int n = 1; n <= 72; ++n) groupLinks.insert(n);
    for (int n = 74; n <= 81; ++n) groupLinks.insert(n);
    for (int n = 90; n <= 102; ++n) groupLinks.insert(n);
    groupLinks.insert(88);
    // One link per group starts highlighted in light blue, and every other group link is plain
    // grey.
    const std::set<int> chosen{1, 17, 74, 90, 95};

    int seen = 0;
    for (int n : groupLinks) {
        auto* link = window_->Control<HyperLinker>(ToQString("超级链接框") + QString::number(n));
        // ASSERT because the colour reads below need the link.
        ASSERT_NE(link, nullptr) << n;
        ++seen;
        EXPECT_EQ(link->Background(), chosen.count(n) ? QColor(158, 201, 251) : QColor(236, 236, 236)) << n;
        EXPECT_EQ(link->TextColour(), QColor(0, 0, 0)) << n;
    }
    // The count confirms the loop walked all 94 group links summed above.
    EXPECT_EQ(seen, 94);
    // Links 89 and 73 lie outside the groups and keep their own colours; 73 alone has white text
    // on dark grey.
    EXPECT_EQ(Get<HyperLinker>("超级链接框89")->Background(), QColor(0, 128, 128));
    EXPECT_EQ(Get<HyperLinker>("超级链接框73")->Background(), QColor(96, 96, 96));
    EXPECT_EQ(Get<HyperLinker>("超级链接框73")->TextColour(), QColor(255, 255, 255));
}

// Page children give their layout top counted from the tab control, so inside a page they sit
// 32 px higher.
TEST_F(MainWindowTest, ControlsSitWhereTheLayoutPutsThem) {
    struct Case {
        const char* name;
        const char* parent;  // a control name, "" for the window, or "#n" for tab page n
        QRect geometry;
        const char* text;
    };
    const Case cases[] = {
        {"标签1", "外形框1", {2, 2, 256, 32}, "幸运28 第000000期"},
        {"标签7", "外形框1", {200, 80, 48, 32}, "00：00"},
        {"图片框1", "", {260, 0, 636, 119}, nullptr},
        {"选择框3", "外形框5", {240, 5, 80, 24}, "火车报警"},
        {"编辑框1", "", {56, 496, 72, 24}, "100"},
        {"按钮4", "", {904, 140, 112, 32}, "开启自定义算法"},
        {"选择夹1", "", {224, 152, 896, 592}, nullptr},
        {"超级链接框1", "#0", {8, 40, 80, 32}, "Qivra计划A"},
        {"超级链接框94", "#0", {328, 164, 64, 32}, "杀3N"},
        {"高级表格2", "#0", {416, 0, 464, 552}, nullptr},
        {"超级链接框72", "#1", {245, 443, 80, 32}, "动容计划D"},
        {"超级链接框88", "#1", {328, 287, 64, 32}, "杀双组"},
        {"组合框4", "#1", {192, 520, 48, 24}, "20"},
        {"超级列表框1", "#2", {704, 0, 184, 552}, nullptr},
        {"单选框2", "#3", {16, 144, 160, 24}, "统计类型②（待更新）"},
        {"选择框33", "#3", {304, 208, 48, 24}, "4N3"},
        {"编辑框5", "#4", {8, 120, 328, 32}, "[1]+[8]+[9]+[12]/[8]*[6]"},
        {"超级链接框81", "#4", {344, 256, 64, 32}, "双项"},
        {"超级链接框86", "#4", {131, 240, 61, 32}, "保存算法"},
    };
    TabBox* tabs = window_->Tabs();
    ASSERT_NE(tabs, nullptr);
    for (const Case& c : cases) {
        QWidget* w = Get(c.name);
        ASSERT_NE(w, nullptr);
        const QString parent = ToQString(c.parent);
        // There are three forms of parent. An empty name means the window, "#n" means tab page n
        // taken from the tab control, and any other name is another control. For example, "#3"
        // gives tabs->Page(3).
        QWidget* expectedParent = parent.isEmpty()          ? window_
                                  : parent.startsWith(u'#') ? tabs->Page(parent.mid(1).toInt())
                                                            : window_->Control(parent);
        EXPECT_EQ(w->parentWidget(), expectedParent) << c.name;
        // Geometry is compared in parent coordinates, so page children carry the 32 px shift noted
        // above. For example, 超级链接框1 at y 40 has a layout top of 72.
        EXPECT_EQ(w->geometry(), c.geometry) << c.name;
        if (c.text) {
            EXPECT_EQ(VisibleText(w), ToQString(c.text)) << c.name;
        }
    }
    // The page origin is the tab control's left and its top plus the 32 px header: (224, 152 + 32)
    // = (224, 184).
    EXPECT_EQ(tabs->Page(0)->mapTo(window_, QPoint(0, 0)), QPoint(224, 152 + 32));
    // The picture box's pixmap is exactly its geometry's size, 636 × 119.
    EXPECT_EQ(Get<QLabel>("图片框1")->pixmap().size(), QSize(636, 119));
}

TEST_F(MainWindowTest, NamedPlanRowsKeepTheirOddOrder) {
    // Adds the 32 px header back, so that positions compare against the layout's tops.
    auto top = [](int n) { return window_->Control(ToQString("超级链接框") + QString::number(n))->y() + 32; };
    auto left = [](int n) { return window_->Control(ToQString("超级链接框") + QString::number(n))->x(); };
    // The link numbers do not run in screen order. Links 37 and 42–44 form the lower row at 258,
    // and 38–41 form the upper row at 227. Both rows step 79 px to the right from 8: 8, 87, 166,
    // 245.
    const int row258[] = {37, 42, 43, 44};
    const int row227[] = {38, 39, 40, 41};
    const int lefts[] = {8, 87, 166, 245};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(top(row258[i]), 258);
        EXPECT_EQ(left(row258[i]), lefts[i]);
        EXPECT_EQ(top(row227[i]), 227);
        EXPECT_EQ(left(row227[i]), lefts[i]);
    }
    EXPECT_EQ(VisibleText(Get("超级链接框37")), ToQString("清新计划A"));
    EXPECT_EQ(VisibleText(Get("超级链接框38")), ToQString("石头计划A"));
}

TEST_F(MainWindowTest, FontsFollowTheLayout) {
    struct Case {
        const char* name;
        int pixels;
        bool bold;
    };
    for (const Case& c :
         {Case{"标签1", 12, false}, Case{"标签2", 20, false}, Case{"选择框3", 12, true},
          Case{"组合框6", 14, false}, Case{"编辑框9", 16, false}, Case{"超级链接框17", 12, false}}) {
        const QFont f = Get(c.name)->font();
        EXPECT_EQ(f.pixelSize(), c.pixels) << c.name;
        EXPECT_EQ(f.bold(), c.bold) << c.name;
        // This is the requested family, not the one the system resolves; QFontInfo below reports
        // that one.
        EXPECT_EQ(f.family(), ToQString("Microsoft YaHei")) << c.name;
    }
    // The layout's face is absent here; its substitute draws both scripts.
    EXPECT_EQ(QFontInfo(Get("标签1")->font()).family(), ToQString("WenQuanYi Micro Hei"));
    // Colours come through the palette: text colour in WindowText and background in Window.
    EXPECT_EQ(Get("选择框3")->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_EQ(Get("标签8")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(Get("标签2")->palette().color(QPalette::Window), QColor(96, 96, 96));
}

TEST_F(MainWindowTest, PagesListsStatusBarTimerAndMenu) {
    TabBox* tabs = window_->Tabs();
    const char* captions[] = {" 【 预测显示 】 ", " 【 会员计划 】 ",   " 【 走势统计 】 ",
                              " 【 火车报警 】 ", " 【 自定义算法 】 ", "检验"};
    // ASSERT because both loops below index exactly six pages.
    ASSERT_EQ(tabs->PageCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(tabs->PageCaption(i), ToQString(captions[i]));
    // 按钮4 reaches into the header strip right of the tabs; no tab may lie under it.
    const QRect button = Get("按钮4")->geometry();
    for (int i = 0; i < 6; ++i) {
        // tabRect is in tab-bar coordinates; offsetting it by the bar's origin in the window puts
        // it in the same space as 按钮4's geometry.
        const QRect tab = tabs->Bar()->tabRect(i).translated(tabs->Bar()->mapTo(window_, QPoint(0, 0)));
        EXPECT_FALSE(tab.intersects(button)) << i << ": tab " << tab.left() << ".." << tab.right();
    }
    EXPECT_EQ(tabs->CurrentIndex(), 0);
    EXPECT_EQ(tabs->Bar()->height(), 32);
    // A page added after the layout's scrolls in the header rather than slide under the button.
    tabs->AddPage(QStringLiteral(" 【 另一页 】 "));
    // The bar's right edge, mapped into the window, must end at or left of the button's left edge.
    EXPECT_LE(tabs->Bar()->mapTo(window_, QPoint(tabs->Bar()->width(), 0)).x(), button.left());

    auto* outcomes = Get<ReportListView>("超级列表框1");
    ASSERT_EQ(outcomes->columnCount(), 3);
    EXPECT_EQ(outcomes->headerItem()->text(2), ToQString("概率"));
    EXPECT_EQ(outcomes->columnWidth(1), 50);
    // ASSERT so the reads below stay in range; rows 0, 12 and 24 are the first, middle and last of
    // 25.
    ASSERT_EQ(outcomes->RowCount(), 25);
    EXPECT_EQ(outcomes->CellText(0, 0), ToQString("大"));
    EXPECT_EQ(outcomes->CellText(12, 0), ToQString("豹子"));
    EXPECT_EQ(outcomes->CellText(24, 0), ToQString("5N4"));
    // The last row has no second-column value.
    EXPECT_EQ(outcomes->CellText(24, 1), QString());
    // -1 means that no row starts selected.
    EXPECT_EQ(outcomes->CurrentRow(), -1);

    auto* algorithms = Get<ReportListView>("超级列表框2");
    EXPECT_EQ(algorithms->columnCount(), 5);
    // The fifth column exists but is hidden.
    EXPECT_TRUE(algorithms->isColumnHidden(4));
    EXPECT_EQ(algorithms->RowCount(), 0);

    auto* status = Get<StatusStrip>("状态条1");
    ASSERT_EQ(status->PartCount(), 4);
    // bottom() is top + height − 1, so the strip ends on the window's last pixel row.
    EXPECT_EQ(status->geometry().bottom(), MainWindow::kHeight - 1);
    // Part widths are read while the window is shown, once Qt has laid out the strip.
    window_->show();
    EXPECT_EQ(status->Part(0)->width(), 130);
    EXPECT_EQ(status->Part(1)->width(), 150);
    EXPECT_EQ(status->Part(2)->width(), 300);
    window_->hide();
    status->SetPartText(2, ToQString("连接正常"));
    EXPECT_EQ(status->PartText(2), ToQString("连接正常"));
    // Parts are numbered 0–3, so 4 names none; the call must change nothing, and part 3 stays
    // empty.
    status->SetPartText(4, ToQString("ignored"));  // no such part
    EXPECT_EQ(status->PartText(3), QString());

    QTimer* clock = window_->Control<QTimer>(ToQString("时钟1"));
    ASSERT_NE(clock, nullptr);
    // The clock exists but does not run at start.
    EXPECT_FALSE(clock->isActive());

    ASSERT_NE(window_->AlgorithmMenu(), nullptr);
    // The & marks the title's mnemonic character.
    EXPECT_EQ(window_->AlgorithmMenu()->title(), ToQString("&算法"));
    QStringList items;
    for (QAction* a : window_->AlgorithmMenu()->actions()) items << a->text();
    EXPECT_EQ(items, (QStringList{ToQString("删除该算法"), ToQString("清空算法列表")}));

    EXPECT_EQ(window_->size(), QSize(1129, 802));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
    EXPECT_TRUE(window_->windowTitle().isEmpty());
}

// Every layout control is reachable by its name, exactly once, and describes itself by it.
void ExpectNamedOnce(QWidget* window, const std::vector<ControlRow>& layout) {
    // A widget counts as a layout control only if its accessible description is non-empty. Its
    // object name must equal that description, and no description may appear twice. Every layout
    // row's name must then be found in the set, which catches both duplicates and lost rows.
    QSet<QString> names;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString description = w->accessibleDescription();
        if (description.isEmpty()) continue;
        EXPECT_EQ(w->objectName(), description);
        EXPECT_FALSE(names.contains(description)) << description.toStdString();
        names.insert(description);
    }
    for (const ControlRow& row : layout)
        EXPECT_TRUE(names.contains(QString::fromStdString(row.name))) << row.name;
}

// Runs the shared naming check on the main window against its own layout table.
TEST_F(MainWindowTest, EveryControlIsNamedOnce) { ExpectNamedOnce(window_, MainWindow::Layout()); }

TEST(WindowTest, DrawPopupIsABorderlessGreyBoxWithARunningClock) {
    auto* popup = new DrawPopup();
    // QPointer turns null when the popup is destroyed, which lets the end of the test see the
    // deletion.
    QPointer<DrawPopup> guard(popup);
    ExpectNamedOnce(popup, DrawPopup::Layout());
    EXPECT_EQ(popup->size(), QSize(325, 159));
    EXPECT_TRUE(popup->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(popup->palette().color(QPalette::Window), QColor(96, 96, 96));
    QTimer* clock = popup->Control<QTimer>(ToQString("时钟1"));
    ASSERT_NE(clock, nullptr);
    // Unlike the main window's clock, this one runs from creation, ticking once a second.
    EXPECT_TRUE(clock->isActive());
    EXPECT_EQ(clock->interval(), 1000);
    auto* title = popup->Control<ClickLabel>(ToQString("标签1"));
    ASSERT_NE(title, nullptr);
    // The title label is 392 px wide, wider than the 325 px popup itself.
    EXPECT_EQ(title->width(), 392);
    EXPECT_EQ(title->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(VisibleText(popup->Control(ToQString("标签2"))), ToQString("0 + 0 + 0 = 00 小双"));

    int clicks = 0;
    // With popup as the context, the connection goes away when the popup is destroyed.
    QObject::connect(title, &ClickLabel::leftReleased, popup, [&] { ++clicks; });
    popup->show();
    // Click sends a press and a release at the label's centre, and the label reports one left
    // release.
    test::Click(title);
    EXPECT_EQ(clicks, 1);

    // A double click on the title line is the title's alone; one on the window is the window's.
    int titleDoubles = 0, windowDoubles = 0;
    QObject::connect(title, &ClickLabel::doubleClicked, popup, [&] { ++titleDoubles; });
    QObject::connect(popup, &DrawPopup::doubleClicked, popup, [&] { ++windowDoubles; });
    // A double click at (20, 10) inside the title must reach only the title.
    test::SendMouse(title, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(20, 10));
    EXPECT_EQ(titleDoubles, 1);
    EXPECT_EQ(windowDoubles, 0);
    // (318, 156) lies inside the 325 × 159 popup, near its lower-right corner.
    test::SendMouse(popup, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(318, 156));
    EXPECT_EQ(windowDoubles, 1);

    popup->close();
    // Deletion after close is deferred, so flushing the posted DeferredDelete events carries it
    // out before the guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());  // closing destroys it
}

TEST(WindowTest, StreakAlarmWindowStartsFromItsLayout) {
    auto* alarm = new StreakAlarmWindow();
    QPointer<StreakAlarmWindow> guard(alarm);
    ExpectNamedOnce(alarm, StreakAlarmWindow::Layout());
    EXPECT_EQ(alarm->size(), QSize(350, 450));
    EXPECT_EQ(alarm->minimumSize(), alarm->maximumSize());
    EXPECT_EQ(alarm->windowTitle(), ToQString("Qivra28综合预测软件多功能版【火车报警】"));
    EXPECT_EQ(alarm->palette().color(QPalette::Window), QColor(255, 255, 255));
    // The \r\n pairs are part of the expected text.
    EXPECT_EQ(VisibleText(alarm->Control(ToQString("透明标签1"))),
              ToQString("火车报警：\r\n\r\n首次打开请先刷新一下软件"));
    EXPECT_FALSE(alarm->Control<QCheckBox>(ToQString("选择框34"))->isChecked());
    // The check box's background is read through BackgroundOf and matches the window's white.
    EXPECT_EQ(BackgroundOf(alarm->Control(ToQString("选择框34"))), QColor(255, 255, 255));
    EXPECT_FALSE(alarm->Control<QCheckBox>(ToQString("选择框1"))->isChecked());
    EXPECT_FALSE(alarm->Control<QTimer>(ToQString("时钟1"))->isActive());

    // A close the program asks for is not the user's.
    int userCloses = 0;
    QObject::connect(alarm, &StreakAlarmWindow::closedByUser, [&] { ++userCloses; });
    alarm->show();
    // The close comes from code, not from the user, so closedByUser must stay silent.
    alarm->close();
    // Flushes the deferred deletion, as in the popup test, so the guard can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(userCloses, 0);
    EXPECT_TRUE(guard.isNull());
}

TEST(WindowTest, MainWindowSignalsItsEndOnce) {
    auto window = std::make_unique<MainWindow>();
    int ends = 0;
    // beingDestroyed fires once on close and not again when the closed window is destroyed. A
    // window destroyed without a close still fires it once.
    QObject::connect(window.get(), &MainWindow::beingDestroyed, [&] { ++ends; });
    window->show();
    window->close();
    EXPECT_EQ(ends, 1);
    window.reset();
    EXPECT_EQ(ends, 1);

    auto never = std::make_unique<MainWindow>();
    int destroyedEnds = 0;
    QObject::connect(never.get(), &MainWindow::beingDestroyed, [&] { ++destroyedEnds; });
    never.reset();  // destroyed without a close
    EXPECT_EQ(destroyedEnds, 1);
}

// Every list of games and of play types, and every kind link, shows the catalogue's, in its order.
TEST(WindowViewTest, GameAndKindListsFollowTheCatalogues) {
    MainWindow window;
    const MainWindowView& v = window.View();
    // BuildBacktestPage adds its page to this window's tabs and returns that page's typed view.
    const BacktestPageView backtest = BuildBacktestPage(window, *v.tabs);
    auto items = [](QComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        return out;
    };
    QStringList games;
    for (const GameInfo& g : kGames) games << ToQString(std::string(g.name));
    EXPECT_EQ(items(v.game), games);
    EXPECT_EQ(items(backtest.game), games);
    // Pins the catalogue itself: two games, in this order.
    EXPECT_EQ(games, QStringList({ToQString("PC蛋蛋幸运28"), ToQString("加拿大夜场28")}));

    QStringList kinds;
    for (const PlayType& t : kPlayTypes) kinds << ToQString(std::string(t.caption));
    EXPECT_EQ(items(v.significanceKind), kinds);
    EXPECT_EQ(items(backtest.kind), kinds);

    auto captions = [](const auto& links) {
        QStringList out;
        for (HyperLinker* link : links) out << link->Caption();
        return out;
    };
    auto kindCaptions = [](const auto& kinds) {
        QStringList out;
        for (PredictionKind k : kinds) out << ToQString(KindCaption(k));
        return out;
    };
    // The named-plan kind links show every play type's caption in catalogue order, while the free
    // and custom pages each show their own kind list.
    EXPECT_EQ(captions(v.namedKindLinks), kinds);
    EXPECT_EQ(captions(v.freeKindLinks), kindCaptions(kFreePageKinds));
    EXPECT_EQ(captions(v.customKindLinks), kindCaptions(kCustomPageKinds));
    // Spelled out, so that any change to the custom page's kinds fails here.
    EXPECT_EQ(captions(v.customKindLinks).join(QLatin1Char('|')),
              ToQString("组合|大小|单双|杀组|杀3N|杀4N|杀双组|双项"));
}

// The typed views: every control the program works with is resolved when its window is built,
// and a layout that lost a row, or gives it another kind, fails right there.
TEST(WindowViewTest, ALayoutRowMissingOrOfAnotherKindFailsCreation) {
    {
        MainWindow window;
        const MainWindowView& v = window.View();
        EXPECT_EQ(v.historyDepth, window.Control<IntegerEdit>(ToQString("编辑框1")));
        EXPECT_EQ(v.namedKindLinks.back(), window.Control<HyperLinker>(ToQString("超级链接框88")));
        EXPECT_EQ(window.findChild<HyperLinker*>(ToQString("超级链接框83")), nullptr);  // the layout has none
        // Index 6 of streakFamilies is the box 选择框15.
        EXPECT_EQ(v.streakFamilies[6], window.Control<QCheckBox>(ToQString("选择框15")));
    }
    struct Case {
        const char* row;
        std::function<void(std::vector<ControlRow>&, std::vector<ControlRow>::iterator)> spoil;
    };
    // Each case spoils one row in a fresh copy of the layout, either by removing it, changing its
    // kind, or renaming it so the expected name is gone. Resolving must then throw a LayoutError
    // whose message names the row.
    const Case cases[] = {
        {"编辑框1", [](auto& rows, auto it) { rows.erase(it); }},
        {"超级链接框102", [](auto& rows, auto it) { rows.erase(it); }},
        {"按钮1", [](auto&, auto it) { it->kind = ControlKind::Label; }},
        {"高级表格5", [](auto&, auto it) { it->kind = ControlKind::ListView; }},
        {"选择框16", [](auto&, auto it) { it->name = "选择框160"; }},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags every failure in this iteration with the row being spoiled.
        SCOPED_TRACE(c.row);
        std::vector<ControlRow> rows = MainWindow::Layout();
        auto it =
            std::find_if(rows.begin(), rows.end(), [&](const ControlRow& r) { return r.name == c.row; });
        // The row must exist in the unspoiled layout, or the case would test nothing.
        ASSERT_NE(it, rows.end());
        c.spoil(rows, it);
        // A bare LayoutWindow built from the spoiled rows, so the resolver sees exactly that
        // layout and nothing a MainWindow adds.
        LayoutWindow window;
        BuildControls(&window, rows);
        try {
            ResolveMainWindowView(window);
            // Reached only when resolving did not throw.
            ADD_FAILURE() << "resolved a layout without a usable " << c.row;
        } catch (const LayoutError& e) {
            EXPECT_NE(std::string(e.what()).find(c.row), std::string::npos) << e.what();
        }
    }
    // A window's view does not resolve on another window's layout.
    LayoutWindow popupOnly;
    BuildControls(&popupOnly, DrawPopup::Layout());
    // The popup's own view resolves on the popup's layout.
    EXPECT_NO_THROW(ResolveDrawPopupView(popupOnly));
    EXPECT_THROW(ResolveStreakAlarmView(popupOnly), LayoutError);
    EXPECT_THROW(ResolveMainWindowView(popupOnly), LayoutError);
}

}  // namespace
}  // namespace qivra
