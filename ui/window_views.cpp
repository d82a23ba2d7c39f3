/*
 * Binds each window's named controls to typed view fields. Every Resolve function looks a control
 * up by its layout name with Require, so a renamed or missing row fails while the window is being
 * built rather than later, when the control is used. Numbered groups are filled from the layout's
 * numbering through Numbered and the links helper. The page helpers tell which tab page holds a
 * control and whether that page is the current one.
 */
#include "ui/window_views.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>

#include "ui/controls.hpp"
#include "ui/egrid.hpp"
#include "ui/hyper_linker.hpp"
#include "ui/integer_edit.hpp"
#include "ui/sort_table.hpp"

namespace qivra {
namespace {

// Numbered("标签", 2) gives "标签2".
std::string Numbered(const char* stem, int n) { return stem + std::to_string(n); }

// The page of tabs that holds control.
QWidget* PageHolding(const TabBox& tabs, const QWidget* control, const std::string& name) {
    // The first page that is an ancestor of control is returned. When none is, LayoutError is
    // thrown, so the caller never gets null.
    for (int i = 0; i < tabs.PageCount(); ++i)
        if (QWidget* page = tabs.Page(i); page && page->isAncestorOf(control)) return page;
    throw LayoutError("layout row " + name + " is on none of the tab control's pages");
}

}  // namespace

// Gives -1 for a null page or for a widget that is not one of the tab pages.
int PageIndexOf(const TabBox& tabs, const QWidget* page) {
    for (int i = 0; i < tabs.PageCount(); ++i)
        if (page && tabs.Page(i) == page) return i;
    return -1;
}

// A page not in tabs is never current, even when CurrentIndex is also -1.
bool IsCurrentPage(const TabBox& tabs, const QWidget* page) {
    const int index = PageIndexOf(tabs, page);
    return index >= 0 && index == tabs.CurrentIndex();
}

void MainWindowView::SetStatus(StatusPart part, const QString& text) const {
    status->SetPartText(static_cast<int>(part), text);
}

QLabel* MainWindowView::StatusLabel(StatusPart part) const { return status->Part(static_cast<int>(part)); }

MainWindowView ResolveMainWindowView(const QWidget& w) {
    MainWindowView v;
    v.caption = Require<ClickLabel>(w, "标签1");
    // digits take 标签2–4. 标签6 holds the '=' sign and is skipped; 标签5 is the sum.
    for (int i = 0; i < 3; ++i)
        v.digits[static_cast<size_t>(i)] = Require<ClickLabel>(w, Numbered("标签", 2 + i));
    v.sum = Require<ClickLabel>(w, "标签5");
    v.countdown = Require<ClickLabel>(w, "标签7");
    v.notice = Require<ClickLabel>(w, "标签8");
    v.announceDraws = Require<QCheckBox>(w, "选择框1");
    v.promptSounds = Require<QCheckBox>(w, "选择框4");
    v.streakAlarm = Require<QCheckBox>(w, "选择框3");
    v.updateNotes = Require<QPlainTextEdit>(w, "编辑框2");
    v.enableCustom = Require<QPushButton>(w, "按钮4");
    v.game = Require<QComboBox>(w, "组合框1");
    v.summaryGrid = Require<EGrid>(w, "高级表格1");
    v.historyDepth = Require<IntegerEdit>(w, "编辑框1");
    v.refresh = Require<QPushButton>(w, "按钮1");
    v.tabs = Require<TabBox>(w, "选择夹1");
    v.status = Require<StatusStrip>(w, "状态条1");

    v.freeGrid = Require<EGrid>(w, "高级表格2");
    v.namedGrid = Require<EGrid>(w, "高级表格4");
    v.namedStats = Require<ClickLabel>(w, "标签13");
    v.markMetric = Require<QComboBox>(w, "组合框2");
    v.markComparison = Require<QComboBox>(w, "组合框3");
    v.markThreshold = Require<QLineEdit>(w, "编辑框3");
    v.markColour = Require<ColourPicker>(w, "颜色选择器1");
    v.mark = Require<QPushButton>(w, "按钮3");
    v.autoMark = Require<QCheckBox>(w, "选择框5");
    v.namedStatsWindow = Require<QComboBox>(w, "组合框4");

    v.trendGrid = Require<EGrid>(w, "高级表格3");
    v.outcomeTable = Require<ReportListView>(w, "超级列表框1");

    v.streakThreshold = Require<QLineEdit>(w, "编辑框4");
    v.streakSound = Require<QCheckBox>(w, "选择框6");
    v.streakBalloon = Require<QCheckBox>(w, "选择框8");
    v.streakByFamily = Require<QRadioButton>(w, "单选框1");
    // The first seven family boxes, 选择框9–15. The eighth, 选择框16 (对子), is bound separately as
    // streakPairs.
    for (int i = 0; i < 7; ++i)
        v.streakFamilies[static_cast<size_t>(i)] = Require<QCheckBox>(w, Numbered("选择框", 9 + i));
    v.streakPairs = Require<QCheckBox>(w, "选择框16");

    v.statsWindow = Require<QComboBox>(w, "组合框5");
    v.generatorMode = Require<QComboBox>(w, "组合框6");
    v.searchCriterion = Require<QComboBox>(w, "组合框7");
    v.searchThreshold = Require<QLineEdit>(w, "编辑框9");
    // formulas[0..2] are 编辑框5–7, in top-to-bottom order.
    for (int i = 0; i < 3; ++i)
        v.formulas[static_cast<size_t>(i)] = Require<QLineEdit>(w, Numbered("编辑框", 5 + i));
    v.algorithmName = Require<QLineEdit>(w, "编辑框8");
    v.algorithms = Require<ReportListView>(w, "超级列表框2");
    v.customGrid = Require<EGrid>(w, "高级表格5");

    v.significanceKind = Require<QComboBox>(w, "组合框20");
    v.significanceWindow = Require<QComboBox>(w, "组合框21");
    v.significanceSummary = Require<ClickLabel>(w, "标签20");
    v.significanceTable = Require<SortTable>(w, "统计表格1");
    // Found by containment rather than by index, so moving the pages keeps significancePage right.
    v.significancePage = PageHolding(*v.tabs, v.significanceTable, "统计表格1");

    // Which 超级链接框n is which: the layout's numbering, known here alone.
    auto links = [&w](auto& group, auto numberAt) {
        // The group's size decides how many links are read. numberAt turns a position into the
        // link number.
        for (size_t i = 0; i < group.size(); ++i)
            group[i] = Require<HyperLinker>(w, Numbered("超级链接框", numberAt(i)));
    };
    // from(90) maps positions 0, 1, 2 to 90, 91, 92.
    auto from = [](int first) { return [first](size_t i) { return first + static_cast<int>(i); }; };
    links(v.freePlanLinks, from(1));
    links(v.freeKindLinks, from(90));
    links(v.namedPlanLinks, from(17));
    // 杀双组 came last, after the numbers of the custom page's links.
    static constexpr std::array kNamedKindNumbers{95, 96, 97, 98, 99, 100, 101, 102, 88};
    // 【会员计划】 offers every play type: a new one needs its link here before anything builds.
    static_assert(kNamedKindNumbers.size() == kPlayTypeCount);
    // The static_assert ties this table to kPlayTypeCount. A position past the table would ask for
    // 超级链接框0, which no layout row creates.
    links(v.namedKindLinks, [](size_t i) { return i < kNamedKindNumbers.size() ? kNamedKindNumbers[i] : 0; });
    links(v.customKindLinks, from(74));
    v.randomFormulas = Require<HyperLinker>(w, "超级链接框73");
    v.startSearch = Require<HyperLinker>(w, "超级链接框82");
    v.showHelp = Require<HyperLinker>(w, "超级链接框84");
    v.refreshCustom = Require<HyperLinker>(w, "超级链接框85");
    v.saveAlgorithm = Require<HyperLinker>(w, "超级链接框86");
    v.deleteAlgorithm = Require<HyperLinker>(w, "超级链接框87");
    v.statsWindowLink = Require<HyperLinker>(w, "超级链接框89");
    return v;
}

DrawPopupView ResolveDrawPopupView(const QWidget& w) {
    DrawPopupView v;
    v.title = Require<ClickLabel>(w, "标签1");
    v.heading = Require<ClickLabel>(w, "透明标签1");
    v.drawLine = Require<ClickLabel>(w, "标签2");
    v.historyLine = Require<ClickLabel>(w, "透明标签2");
    return v;
}

StreakAlarmView ResolveStreakAlarmView(const QWidget& w) {
    StreakAlarmView v;
    v.text = Require<ClickLabel>(w, "透明标签1");
    v.blink = Require<QCheckBox>(w, "选择框34");
    v.topmost = Require<QCheckBox>(w, "选择框1");
    v.close = Require<QPushButton>(w, "按钮1");
    return v;
}

}  // namespace qivra
