#pragma once
// The typed view of each window: every control the program works with, resolved once when the
// window is created. A layout row that is missing, or of another kind than the view expects,
// fails the window's creation with a LayoutError, so a renamed row breaks a test rather than a
// click. Outside these resolvers no code looks a control up by its layout name.

#include <QWidget>
#include <array>
#include <stdexcept>
#include <string>

#include "plans/plan_definition.hpp"
#include "plans/play_types.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace qivra {

class ClickLabel;
class ColourPicker;
class EGrid;
class HyperLinker;
class IntegerEdit;
class ReportListView;
class SortTable;
class StatusStrip;
class TabBox;

class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one place a control is looked up by its layout name: every view's resolver uses it.
template <class T>
T* Require(const QWidget& window, const std::string& name) {
    QWidget* found =
        window.findChild<QWidget*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    if (!found) throw LayoutError("layout row " + name + " is missing");
    T* typed = dynamic_cast<T*>(found);
    if (!typed)
        throw LayoutError("layout row " + name + " is a " + found->metaObject()->className() +
                          ", not the kind the program works with");
    return typed;
}

// A page knows its tab by its page widget, never by a number. -1: none of the tab control's.
int PageIndexOf(const TabBox& tabs, const QWidget* page);
bool IsCurrentPage(const TabBox& tabs, const QWidget* page);

// The parts of 状态条1, left to right: the archive's conflicts, whether kept choices could be
// written, the connection and version, the search's progress.
enum class StatusPart { Archive, KeptChoices, Connection, Search };

struct MainWindowView {
    void SetStatus(StatusPart part, const QString& text) const;
    QLabel* StatusLabel(StatusPart part) const;

    // Draw panel, notice and option strips.
    ClickLabel* caption = nullptr;        // 标签1 "幸运28 第…期"
    std::array<ClickLabel*, 3> digits{};  // 标签2..标签4
    ClickLabel* sum = nullptr;            // 标签5
    ClickLabel* countdown = nullptr;      // 标签7
    ClickLabel* notice = nullptr;         // 标签8
    QCheckBox* announceDraws = nullptr;   // 选择框1 开奖提示
    QCheckBox* promptSounds = nullptr;    // 选择框4 提示音
    QCheckBox* streakAlarm = nullptr;  // 选择框3 火车报警: ticked and disabled while its window is open
    QPlainTextEdit* updateNotes = nullptr;  // 编辑框2
    QPushButton* enableCustom = nullptr;    // 按钮4 开启自定义算法
    QComboBox* game = nullptr;              // 组合框1 选择开奖
    EGrid* summaryGrid = nullptr;           // 高级表格1
    IntegerEdit* historyDepth = nullptr;    // 编辑框1 期数
    QPushButton* refresh = nullptr;         // 按钮1 刷新
    TabBox* tabs = nullptr;                 // 选择夹1
    StatusStrip* status = nullptr;          // 状态条1

    // 【预测显示】 and 【会员计划】
    EGrid* freeGrid = nullptr;              // 高级表格2
    EGrid* namedGrid = nullptr;             // 高级表格4
    ClickLabel* namedStats = nullptr;       // 标签13
    QComboBox* markMetric = nullptr;        // 组合框2
    QComboBox* markComparison = nullptr;    // 组合框3
    QLineEdit* markThreshold = nullptr;     // 编辑框3
    ColourPicker* markColour = nullptr;     // 颜色选择器1
    QPushButton* mark = nullptr;            // 按钮3 标记
    QCheckBox* autoMark = nullptr;          // 选择框5 开启自动标记
    QComboBox* namedStatsWindow = nullptr;  // 组合框4 统计

    // 【走势统计】
    EGrid* trendGrid = nullptr;              // 高级表格3
    ReportListView* outcomeTable = nullptr;  // 超级列表框1

    // 【火车报警】
    QLineEdit* streakThreshold = nullptr;        // 编辑框4
    QCheckBox* streakSound = nullptr;            // 选择框6
    QCheckBox* streakBalloon = nullptr;          // 选择框8
    QRadioButton* streakByFamily = nullptr;      // 单选框1 统计类型①
    std::array<QCheckBox*, 7> streakFamilies{};  // 选择框9..选择框15
    QCheckBox* streakPairs = nullptr;            // 选择框16 对子

    // 【自定义算法】
    QComboBox* statsWindow = nullptr;      // 组合框5 (hidden; statsWindowLink drops it down)
    QComboBox* generatorMode = nullptr;    // 组合框6
    QComboBox* searchCriterion = nullptr;  // 组合框7
    QLineEdit* searchThreshold = nullptr;  // 编辑框9
    std::array<QLineEdit*, 3> formulas{};  // 编辑框5..编辑框7
    QLineEdit* algorithmName = nullptr;    // 编辑框8
    ReportListView* algorithms = nullptr;  // 超级列表框2
    EGrid* customGrid = nullptr;           // 高级表格5

    // 【统计检验】
    QWidget* significancePage = nullptr;        // its page of 选择夹1
    QComboBox* significanceKind = nullptr;      // 组合框20 玩法
    QComboBox* significanceWindow = nullptr;    // 组合框21 统计
    ClickLabel* significanceSummary = nullptr;  // 标签20
    SortTable* significanceTable = nullptr;     // 统计表格1

    // The link groups, each in the order of what it chooses: plans in their list's order, kinds
    // in the page's kind order (kFreePageKinds, the catalogue, kCustomPageKinds).
    std::array<HyperLinker*, kFreePlanCount> freePlanLinks{};
    std::array<HyperLinker*, kFreePageKinds.size()> freeKindLinks{};
    std::array<HyperLinker*, kNamedPlanCount> namedPlanLinks{};
    std::array<HyperLinker*, kPlayTypeCount> namedKindLinks{};
    std::array<HyperLinker*, kCustomPageKinds.size()> customKindLinks{};

    // 【自定义算法】's action links.
    HyperLinker* randomFormulas = nullptr;   // 随机算法
    HyperLinker* startSearch = nullptr;      // 开始搜索 / 停止搜索
    HyperLinker* showHelp = nullptr;         // 查看说明
    HyperLinker* refreshCustom = nullptr;    // 刷新预测
    HyperLinker* saveAlgorithm = nullptr;    // 保存算法
    HyperLinker* deleteAlgorithm = nullptr;  // 删除选中
    HyperLinker* statsWindowLink = nullptr;  // 统计 N 期, drops 组合框5 down
};

struct DrawPopupView {
    ClickLabel* title = nullptr;        // 标签1, the countdown caption
    ClickLabel* heading = nullptr;      // 透明标签1 "幸运28 第…期"
    ClickLabel* drawLine = nullptr;     // 标签2
    ClickLabel* historyLine = nullptr;  // 透明标签2
};

struct StreakAlarmView {
    ClickLabel* text = nullptr;    // 透明标签1
    QCheckBox* blink = nullptr;    // 选择框34
    QCheckBox* topmost = nullptr;  // 选择框1
    QPushButton* close = nullptr;  // 按钮1
};

// Each throws LayoutError naming the first row that is missing or of another kind.
MainWindowView ResolveMainWindowView(const QWidget& window);
DrawPopupView ResolveDrawPopupView(const QWidget& window);
StreakAlarmView ResolveStreakAlarmView(const QWidget& window);

}  // namespace qivra
