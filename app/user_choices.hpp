#pragma once
// What the user chose in the main window. The program holds the one copy: widgets show it and
// report edits (the event map turns their change signals into Program::ReportChoice), and the
// pages read it from here, never from a widget.

#include <array>
#include <optional>
#include <string>

#include "core/colour.hpp"
#include "core/games.hpp"
#include "plans/prediction.hpp"

namespace qivra {

// 【历史回测】's range: 回测单选框1..3.
enum class BacktestRangeMode { Last, Between, All };

struct UserChoices {
    GameIndex game = GameIndex::Canada28;  // 组合框1 选择开奖
    std::string historyDepth = "100";      // 编辑框1 期数, as typed (only 100 is accepted)
    bool announceDraws = false;            // 选择框1 开奖提示
    bool promptSounds = false;             // 选择框4 提示音

    // 【预测显示】 and 【会员计划】: the chosen plan (1-based, in the page's list) and play type.
    int freePlan = 1;
    PredictionKind freeKind = PredictionKind::Combination;
    int namedPlan = 1;
    PredictionKind namedKind = PredictionKind::Combination;
    int markMetric = 2;                   // 组合框2: 正确 错误 正确率 当前连中 当前连挂
    int markComparison = 0;               // 组合框3: ≥ ≤ ＞ ＜
    std::string markThreshold = "80";     // 编辑框3
    Rgb markColour = colours::kRed;       // 颜色选择器1
    bool autoMark = true;                 // 选择框5
    std::string namedStatsWindow = "20";  // 组合框4, the periods counted

    // 【火车报警】
    std::string streakThreshold = "3";  // 编辑框4
    bool streakSound = true;            // 选择框6
    bool streakBalloon = true;          // 选择框8
    bool streakByFamily = true;         // 单选框1 统计类型①
    std::array<bool, 7> streakFamilies{true, true, true, true, true, true, true};  // 选择框9..15
    bool streakPairs = true;                                                       // 选择框16

    // 【自定义算法】
    std::optional<PredictionKind> customKind;  // none until the page is switched on
    PredictionKind startCustomKind =
        PredictionKind::Combination;     // taken when switched on: the last one chosen
    std::string statsWindow = "20";      // 组合框5
    int generatorMode = 1;               // 组合框6: 混合算法 简易算法
    int searchCriterion = 0;             // 组合框7
    std::string searchThreshold = "15";  // 编辑框9
    std::array<std::string, 3> formulas{"[1]+[8]+[9]+[12]/[8]*[6]", "[9]+[5]+2+[2]",
                                        "[1]*[9]+[5]/[2]+[10]"};  // 编辑框5..7
    std::string algorithmName = "Qivra超神算法";                  // 编辑框8

    // 【统计检验】
    PredictionKind significanceKind = PredictionKind::Size;  // 组合框20
    std::string significanceWindow = "100";                  // 组合框21, the periods counted

    // 【历史回测】
    std::optional<GameIndex> backtestGame;  // 回测组合框1; none: the main window's, until picked here
    int backtestSubject = 0;  // 回测组合框2's row; the page rebuilds the list as plans and algorithms change
    PredictionKind backtestKind = PredictionKind::Combination;  // 回测组合框3
    BacktestRangeMode backtestRange = BacktestRangeMode::Last;  // 回测单选框1..3
    std::string backtestLastCount = "1000";                     // 回测编辑框1
    std::string backtestFrom;                                   // 回测编辑框2
    std::string backtestTo;                                     // 回测编辑框3
    std::string backtestWindow = "100";                         // 回测编辑框4

    friend bool operator==(const UserChoices&, const UserChoices&) = default;
};

}  // namespace qivra
