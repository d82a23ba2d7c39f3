// Every control answers the keyboard and assistive technology as it answers the mouse: each
// kind driven each way gives the same result, Tab reaches every link in layout order, the
// grids and the algorithm list move with the arrow keys, and every control has a spoken name.

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "ui/controls.hpp"
#include "ui/draw_popup.hpp"
#include "ui/egrid.hpp"
#include "ui/hyper_linker.hpp"
#include "ui/integer_edit.hpp"
#include "ui/qt_text.hpp"
#include "ui/streak_alarm_window.hpp"

namespace qivra::testing {
namespace {

// The background a selected link box reports, compared exactly with Background().
const QColor kChosen(158, 201, 251);

// The four ways a control is driven; each test loops over the ways that apply to its controls.
enum class Way { Mouse, Space, Enter, Action };
// Gives the label used in SCOPED_TRACE; the trailing return covers a value outside the enum.
const char* WayName(Way w) {
    switch (w) {
        case Way::Mouse:
            return "mouse";
        case Way::Space:
            return "Space";
        case Way::Enter:
            return "Enter";
        case Way::Action:
            return "accessibility action";
    }
    return "";
}

// Returns null when Qt has no accessible interface for the object or the interface has no actions;
// callers check before use.
QAccessibleActionInterface* Actions(QObject* o) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->actionInterface() : nullptr;
}

// Drives w once the given way. Check boxes take the toggle action, the others the press.
void Drive(QWidget* w, Way way) {
    // The ASSERTs return early from this void function, so callers wrap Drive in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(w, nullptr);
    switch (way) {
        case Way::Mouse:
            QTest::mouseClick(w, Qt::LeftButton);
            break;
        case Way::Space:
        case Way::Enter:
            // Key events go to the focused widget, so focus comes first; Space and Enter differ
            // only in the key.
            w->setFocus();
            QTest::keyClick(w, way == Way::Space ? Qt::Key_Space : Qt::Key_Return);
            break;
        case Way::Action: {
            QAccessibleActionInterface* actions = Actions(w);
            ASSERT_NE(actions, nullptr) << w->objectName().toStdString();
            auto* box = qobject_cast<QAbstractButton*>(w);
            // qobject_cast gives null for widgets that are not buttons, so they take the press
            // action; only checkable buttons take toggle.
            const QString action = box && box->isCheckable() ? QAccessibleActionInterface::toggleAction()
                                                             : QAccessibleActionInterface::pressAction();
            // The action must be listed, so a control lacking it fails here instead of silently
            // doing nothing.
            ASSERT_TRUE(actions->actionNames().contains(action)) << w->objectName().toStdString();
            actions->doAction(action);
            break;
        }
    }
}

class KeyboardAccessTest : public ProgramFixture {
protected:
    // Only the algorithm store is moved into keptDir_; unlike the kept-choices fixture, the
    // kept-choices path is left as Services() sets it.
    void Start() {
        ProgramServices s = Services();
        s.algorithmStorePath = keptDir_.filePath(QStringLiteral("QivraData.ini")).toStdString();
        program_ = std::make_unique<Program>(std::move(s));
        program_->CreateMainWindow();
        ConnectEventMap(*program_);
        ASSERT_TRUE(RunStart());
        ASSERT_TRUE(WaitForRefresh());
    }
    const MainWindowView& v() { return window().View(); }
    // Null while the alarm window is not open; the cases test it that way.
    StreakAlarmWindow* alarm() { return program_->Alerts().StreakAlarm(); }
};

// widget is a function so the control is looked up when its case runs, because the alarm controls
// exist only after an earlier case has opened the alarm window.
struct DrivenCase {
    const char* control;
    std::function<QWidget*()> widget;
    std::function<bool()> done;  // the operation's effect shows, and the box shows what was acted on
};

// A fresh program for each way, so the selections made one way cannot satisfy the next way's
// checks.
TEST_F(KeyboardAccessTest, EachKindOfControlActsTheSameWhicheverWayItIsDriven) {
    for (Way way : {Way::Mouse, Way::Space, Way::Enter, Way::Action}) {
        SCOPED_TRACE(WayName(way));
        ASSERT_NO_FATAL_FAILURE(Start());
        int alarmsOpened = 0;
        // Counts every alarm window created during this way's cases.
        QObject::connect(&program_->Alerts(), &AlertViews::streakAlarmCreated, [&] { ++alarmsOpened; });
        // The order matters: 选择框3 opens the alarm window the next four cases use, topmost is
        // ticked and then unticked, and close ends with the alarm gone.
        const DrivenCase cases[] = {
            {"按钮4 push button", [&] { return v().enableCustom; },
             [&] { return program_->Custom().CustomAlgorithmsEnabled(); }},
            {"选择框5 choice box", [&] { return v().autoMark; },
             [&] { return !program_->Choices().autoMark && !v().autoMark->isChecked(); }},
            {"选择框3 opens the alarm", [&] { return v().streakAlarm; },
             [&] { return alarm() && v().streakAlarm->isChecked() && !v().streakAlarm->isEnabled(); }},
            {"选择框34 blink", [&] { return alarm()->View().blink; },
             [&] { return alarm()->Clock()->isActive() && alarm()->View().blink->isChecked(); }},
            {"选择框1 topmost", [&] { return alarm()->View().topmost; },
             [&] {
                 return (alarm()->windowFlags() & Qt::WindowStaysOnTopHint) &&
                        alarm()->View().topmost->isChecked();
             }},
            {"选择框1 topmost off", [&] { return alarm()->View().topmost; },
             [&] {
                 return !(alarm()->windowFlags() & Qt::WindowStaysOnTopHint) &&
                        !alarm()->View().topmost->isChecked();
             }},
            {"alarm 按钮1 close", [&] { return alarm()->View().close; },
             [&] { return !alarm() && !v().streakAlarm->isChecked() && v().streakAlarm->isEnabled(); }},
            {"超级链接框2 (on release)", [&] { return LinkBox(2); },
             [&] { return program_->Choices().freePlan == 2 && LinkBox(2)->Background() == kChosen; }},
            {"超级链接框15 (on press)", [&] { return LinkBox(15); },
             [&] { return program_->Choices().freePlan == 15 && LinkBox(15)->Background() == kChosen; }},
            {"超级链接框76 custom kind", [&] { return LinkBox(76); },
             [&] { return CustomKindCode(program_->Choices()) == 3; }},
            {"超级链接框84 help", [&] { return LinkBox(84); },
             [&] { return messages_->ShownBoxes().size() == 1u; }},
        };
        for (const DrivenCase& c : cases) {
            SCOPED_TRACE(c.control);
            // done must be false beforehand, so a pass proves the drive caused the effect.
            ASSERT_FALSE(c.done());
            QWidget* w = c.widget();
            // Controls in another top-level window, such as the alarm, need that window exposed
            // before they can take events.
            if (w->window() != &window()) {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window()));
            }
            ASSERT_NO_FATAL_FAILURE(Drive(w, way));
            // The press action clicks the way a button animates it: a moment later.
            ASSERT_TRUE(QTest::qWaitFor(c.done, 2000));
        }
        // Opened once, and the program's own untick on close ran no handler.
        EXPECT_EQ(alarmsOpened, 1);
        // The deferred deletes are flushed so the old widgets are gone before the next start, and
        // the shown boxes are cleared so the help case again expects exactly one.
        program_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        messages_->ClearShown();
    }
}

TEST_F(KeyboardAccessTest, TabReachesEveryLinkOfEachPageInLayoutOrder) {
    ASSERT_NO_FATAL_FAILURE(Start());
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    QTabBar* bar = window().Tabs()->Bar();
    for (int page = 0; page < window().Tabs()->PageCount(); ++page) {
        SCOPED_TRACE(page);
        // Focus returns to the bar for each page; Right moves on one page, and page 0 is current
        // at the start.
        bar->setFocus();
        if (page > 0) QTest::keyClick(bar, Qt::Key_Right);
        ASSERT_EQ(window().Tabs()->CurrentIndex(), page);
        // Expected: the layout's link rows whose parent is "选择夹1/<page>", in table order.
        std::vector<QString> expected;
        for (const ControlRow& row : MainWindow::Layout())
            if (row.kind == ControlKind::HyperLinker && row.parent == "选择夹1/" + std::to_string(page))
                expected.push_back(ToQString(row.name));
        std::vector<QString> reached;
        std::set<QWidget*> seen;
        // Tabbing ends when focus comes back to the bar. The seen set catches a cycle that never
        // passes the bar, and 400 steps bound the walk.
        for (int step = 0; step < 400; ++step) {
            QTest::keyClick(window().focusWidget(), Qt::Key_Tab);
            QWidget* now = window().focusWidget();
            if (now == bar) break;
            ASSERT_TRUE(seen.insert(now).second)
                << "Tab went round without coming back: " << now->objectName().toStdString();
            // Widgets in the chain that are not links are passed over; only links are recorded.
            if (auto* link = qobject_cast<HyperLinker*>(now)) {
                reached.push_back(link->objectName());
                EXPECT_TRUE(link->hasFocus());
            }
        }
        EXPECT_EQ(reached, expected);
    }
}

TEST_F(KeyboardAccessTest, AFocusedLinkShowsItsFocus) {
    ASSERT_NO_FATAL_FAILURE(Start());
    HyperLinker* link = LinkBox(3);
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    // The link is grabbed before and after focus, and any pixel difference counts as showing
    // focus.
    const QImage plain = link->grab().toImage();
    link->setFocus();
    ASSERT_TRUE(link->hasFocus());
    EXPECT_NE(link->grab().toImage(), plain);
}

TEST_F(KeyboardAccessTest, TheAlgorithmListMovesWithTheKeysAndShowsTheRowsFormulas) {
    ASSERT_NO_FATAL_FAILURE(Start());
    program_->Custom().EnableCustomAlgorithms();
    const char* const names[] = {"甲", "乙", "丙"};
    const char* const formulas[] = {"[1]", "[2]+[3]", "[4]*[5]"};
    // Three algorithms are saved, each with a name and a first formula.
    for (int i = 0; i < 3; ++i) {
        v().algorithmName->setText(ToQString(names[i]));
        v().formulas[0]->setText(ToQString(formulas[i]));
        program_->Custom().SaveAlgorithm();
    }
    ReportListView* list = v().algorithms;
    ASSERT_EQ(list->RowCount(), 3);
    list->setFocus();
    // The list's current row, the custom page's selected row and both edit fields must all follow
    // the same row.
    auto shows = [&](int row) {
        EXPECT_EQ(list->CurrentRow(), row);
        EXPECT_EQ(program_->Custom().SelectedRow(), row);
        EXPECT_EQ(v().algorithmName->text(), ToQString(names[row]));
        EXPECT_EQ(v().formulas[0]->text(), ToQString(formulas[row]));
    };
    // Home goes to row 0, two Downs to row 2, and Up back to row 1.
    QTest::keyClick(list, Qt::Key_Home);
    shows(0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    shows(2);
    QTest::keyClick(list, Qt::Key_Up);
    shows(1);
    // Assistive technology selects a row; the list makes it the current one.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(iface && iface->tableInterface());
    // Selecting row 2 through the accessible table must move the current row as a key would.
    iface->tableInterface()->selectRow(2);
    shows(2);
    // The menu key opens the row's menu, as the right button does; its items answer the keys
    // and the press action.
    QMenu* menu = window().AlgorithmMenu();
    auto openMenu = [&] {
        // A context-menu event with the Keyboard reason, sent to the viewport, is what the menu
        // key produces.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(list->viewport(), &key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    };
    ASSERT_NO_FATAL_FAILURE(openMenu());
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);  // 删除该算法, the first item: the current row, 丙, goes
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 2000));
    // 丙 is gone, leaving 甲 and 乙, so row 1 is 乙.
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->CellText(1, 0), ToQString("乙"));

    ASSERT_NO_FATAL_FAILURE(openMenu());
    // Clearing the list asks for confirmation; the next answer given is Ok.
    messages_->SetNextAnswers({MessageBoxes::Answer::Ok});
    QAccessibleInterface* menuFace = QAccessible::queryAccessibleInterface(menu);
    // The menu has exactly two items, and child 1 is the second one.
    ASSERT_TRUE(menuFace && menuFace->childCount() == 2);
    ASSERT_TRUE(menuFace->child(1)->actionInterface());
    menuFace->child(1)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());  // 清空算法列表
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->RowCount() == 0; }, 2000));
    EXPECT_TRUE(program_->Custom().Algorithms().empty());
    menu->close();
}

TEST_F(KeyboardAccessTest, GridsMoveWithTheArrowKeysAndTabLeavesThem) {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (EGrid* grid : {v().summaryGrid, v().trendGrid}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        // The trend grid lies on page 2 and the summary grid on page 0.
        window().Tabs()->SetCurrentIndex(grid == v().trendGrid ? 2 : 0);
        grid->setFocus();
        // The first Down gives a valid current cell; the later moves are checked against it.
        QTest::keyClick(grid, Qt::Key_Down);
        const QModelIndex first = grid->currentIndex();
        ASSERT_TRUE(first.isValid());
        QTest::keyClick(grid, Qt::Key_Down);
        EXPECT_EQ(grid->currentIndex().row(), first.row() + 1);
        QTest::keyClick(grid, Qt::Key_Right);
        EXPECT_EQ(grid->currentIndex().column(), first.column() + 1);
        // With Tab navigation off, Tab leaves the grid instead of stepping through its cells.
        EXPECT_FALSE(grid->tabKeyNavigation());
    }
}

TEST_F(KeyboardAccessTest, EveryControlHasASpokenNameAndKeepsItsLayoutNameAsDescription) {
    ASSERT_NO_FATAL_FAILURE(Start());
    program_->Alerts().OpenStreakAlarm();
    // The popup is built on its own and never shown; its children are still checked.
    DrawPopup popup;
    for (QWidget* top : std::initializer_list<QWidget*>{&window(), alarm(), &popup}) {
        int named = 0;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            // Only widgets with a description count. Each description must equal the object name,
            // and the spoken name must be non-blank and differ from it.
            if (w->accessibleDescription().isEmpty()) continue;
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_EQ(w->accessibleDescription(), w->objectName());
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(iface, nullptr);
            const QString name = iface->text(QAccessible::Name);
            EXPECT_FALSE(name.trimmed().isEmpty());
            EXPECT_NE(name, w->objectName());
            ++named;
        }
        // More than three per window, so the check cannot pass vacuously.
        EXPECT_GT(named, 3);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(LinkBox(17))->role(), QAccessible::Link);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(v().summaryGrid)->text(QAccessible::Name),
              ToQString("历史开奖表"));
}

// The rest of the event map, by keyboard and by accessibility action: what the mouse walk does
// with each control, done without the mouse.
TEST_F(KeyboardAccessTest, EveryLinkOfTheEventMapAnswersKeyAndAction) {
    ASSERT_NO_FATAL_FAILURE(Start());
    program_->Custom().EnableCustomAlgorithms();
    // A group of links: how to read the selected code from the choices and which code each link
    // number stands for.
    struct Group {
        std::vector<int> links;
        std::function<int(const UserChoices&)> selected;
        std::function<int(int)> number;
    };
    auto range = [](int a, int b) {
        std::vector<int> out;
        for (int n = a; n <= b; ++n) out.push_back(n);
        return out;
    };
    // Links 95 to 102 give codes 1 to 8 (n − 94), and 88 gives 9.
    std::vector<int> namedKinds = range(95, 102);
    namedKinds.push_back(88);
    const Group groups[] = {
        {range(1, 16), [](const UserChoices& c) { return c.freePlan; }, [](int n) { return n; }},
        {range(90, 94), [](const UserChoices& c) { return FreeKindCode(c); }, [](int n) { return n - 89; }},
        {range(17, 72), [](const UserChoices& c) { return c.namedPlan; }, [](int n) { return n - 16; }},
        {namedKinds, [](const UserChoices& c) { return NamedKindCode(c); },
         [](int n) { return n == 88 ? 9 : n - 94; }},
        {range(74, 81), [](const UserChoices& c) { return CustomKindCode(c); }, [](int n) { return n - 73; }},
    };
    for (Way way : {Way::Space, Way::Enter, Way::Action}) {
        SCOPED_TRACE(WayName(way));
        for (const Group& g : groups) {
            // Walking backwards ends each group on its first link, so the next way starts at the
            // last link while it is not the selection; ASSERT_NE proves every drive changes
            // something.
            for (auto it = g.links.rbegin(); it != g.links.rend(); ++it) {
                SCOPED_TRACE(*it);
                ASSERT_NE(g.selected(program_->Choices()), g.number(*it));
                ASSERT_NO_FATAL_FAILURE(Drive(LinkBox(*it), way));
                EXPECT_EQ(g.selected(program_->Choices()), g.number(*it));
                EXPECT_EQ(LinkBox(*it)->Background(), kChosen);
            }
        }
    }

    // The custom page's operation links, the spin arrows, the game and the stats-window lists.
    for (Way way : {Way::Space, Way::Action}) {
        SCOPED_TRACE(WayName(way));
        const QString before = v().formulas[0]->text() + v().formulas[1]->text();
        // Link 73 must change the text of the two formula fields.
        ASSERT_NO_FATAL_FAILURE(Drive(LinkBox(73), way));
        EXPECT_NE(v().formulas[0]->text() + v().formulas[1]->text(), before);

        // A different name for each way makes each saved row distinct; link 86 saves, and the last
        // row must carry the name.
        v().algorithmName->setText(ToQString(way == Way::Space ? "键" : "读"));
        ASSERT_NO_FATAL_FAILURE(Drive(LinkBox(86), way));
        EXPECT_EQ(v().algorithms->CellText(v().algorithms->RowCount() - 1, 0), v().algorithmName->text());

        // Link 89 opens the stats-window list. Down and Return pick the next item, and the link's
        // caption follows the pick.
        ASSERT_NO_FATAL_FAILURE(Drive(LinkBox(89), way));
        QComboBox* periods = v().statsWindow;
        ASSERT_TRUE(QTest::qWaitFor([&] { return periods->view()->isVisible(); }, 2000));
        QTest::keyClick(periods->view(), Qt::Key_Down);
        QTest::keyClick(periods->view(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !periods->view()->isVisible(); }, 2000));
        EXPECT_EQ(LinkBox(89)->Caption(), ToQString("统计 ") + periods->currentText() + ToQString(" 期"));
    }

    IntegerEdit* depth = v().historyDepth;
    depth->setFocus();
    // Up raises 100 to 101. The down arrow's press action acts a moment later, hence the wait for
    // 100.
    QTest::keyClick(depth, Qt::Key_Up);
    EXPECT_EQ(depth->text(), QStringLiteral("101"));
    Actions(depth->DownArrow())->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return depth->text() == QStringLiteral("100"); }, 2000));

    // The game: an arrow key picks; the press action opens the list, whose keys pick.
    QSignalSpy refreshes(program_.get(), &Program::refreshFinished);
    v().game->setFocus();
    // Up moves the game list from Canada28 to Pc28, which costs a refresh; the wait ends when none
    // is in flight.
    QTest::keyClick(v().game, Qt::Key_Up);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return refreshes.count() > 0 && !program_->RefreshInFlight(); }, 20000));
    EXPECT_EQ(program_->Choices().game, GameIndex::Pc28);
    EXPECT_TRUE(v().caption->text().startsWith(ToQString("幸运28 第")));

    // The spy is cleared so the wait below sees only the refresh caused by the second pick.
    refreshes.clear();
    ASSERT_NE(Actions(v().game), nullptr);
    // The press action opens the list's popup; Down then Return picks Canada28 again.
    Actions(v().game)->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return v().game->view()->isVisible(); }, 2000));
    QTest::keyClick(v().game->view(), Qt::Key_Down);
    QTest::keyClick(v().game->view(), Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return refreshes.count() > 0 && !program_->RefreshInFlight(); }, 20000));
    EXPECT_EQ(program_->Choices().game, GameIndex::Canada28);
    EXPECT_TRUE(v().caption->text().startsWith(ToQString("加拿大28 第")));
}

// The figures a page shows in a label reach assistive technology as they reach the eye.
TEST_F(KeyboardAccessTest, FigureLabelsSpeakTheirFiguresUnderTheirNames) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Page 5 holds 标签20; the wait lets its figures fill in.
    v().tabs->SetCurrentIndex(5);
    auto* summary = Control<ClickLabel>("标签20");
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !summary->Caption().isEmpty(); }, 5000));
    const auto spoken = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    // The spoken name is the prefix plus the caption with its whitespace simplified.
    EXPECT_EQ(spoken(summary), ToQString("检验摘要：") + summary->Caption().simplified());

    auto* results = Control<ClickLabel>("回测标签1");
    ASSERT_NE(results, nullptr);
    // The line break becomes a space in the spoken name, and an empty caption leaves the prefix
    // alone, without its separator.
    results->SetCaption(ToQString("正确：82\n错误：24"));
    EXPECT_EQ(spoken(results), ToQString("回测结果：正确：82 错误：24"));
    results->SetCaption(QString());
    EXPECT_EQ(spoken(results), ToQString("回测结果"));
}

// A new user finds every page: no tab hides behind the header's scroll arrows or is cut, and the
// first five pages keep their captions.
TEST_F(KeyboardAccessTest, EveryTabIsWhollyVisibleWithoutScrolling) {
    ASSERT_NO_FATAL_FAILURE(Start());
    window().show();
    QTabBar* bar = v().tabs->Bar();
    // At least seven pages: the five checked by caption and the two checked by tooltip.
    ASSERT_GE(bar->count(), 7);
    for (int i = 0; i < bar->count(); ++i) {
        SCOPED_TRACE(bar->tabText(i).toStdString());
        const QRect tab = bar->tabRect(i);
        // Each tab's rectangle must lie wholly inside the bar's width.
        EXPECT_GE(tab.left(), 0);
        EXPECT_LE(tab.right(), bar->width() - 1);
        EXPECT_GT(tab.width(), 0);
    }
    // The bar's tool buttons are the scroll arrows; none may be visible.
    for (QToolButton* arrow : bar->findChildren<QToolButton*>()) EXPECT_FALSE(arrow->isVisible());
    const char* partsCaptions[] = {" 【 预测显示 】 ", " 【 会员计划 】 ", " 【 走势统计 】 ",
                                   " 【 火车报警 】 ", " 【 自定义算法 】 "};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bar->tabText(i), ToQString(partsCaptions[i]));
    // The short captions keep the page's whole name within reach.
    EXPECT_EQ(bar->tabToolTip(5), ToQString("统计检验"));
    EXPECT_EQ(bar->tabToolTip(6), ToQString("历史回测"));
}

TEST_F(KeyboardAccessTest, ThePopupTitleClosesFromKeyAndAction) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Turning announcements on makes a draw open the draw popup.
    v().announceDraws->click();
    for (Way way : {Way::Space, Way::Action}) {
        SCOPED_TRACE(WayName(way));
        // Each way needs a new draw, because the previous way closed the popup.
        RefreshAfterTheNextDraw();
        // QPointer goes null if the popup is deleted, so it is safe to hold across the close.
        QPointer<DrawPopup> popup = program_->Alerts().Popup();
        ASSERT_TRUE(popup);
        ASSERT_NO_FATAL_FAILURE(Drive(popup->View().title, way));
        // After the title is driven, the program no longer holds a popup.
        EXPECT_EQ(program_->Alerts().Popup(), nullptr);
    }
}

}  // namespace
}  // namespace qivra::testing
