#pragma once
// The rows of 【统计检验】 and the short hints of the other pages: every free plan, named plan
// and stored algorithm judged against chance for one play type and window, each group adjusted
// on its own, with the texts of each cell.

#include <optional>
#include <string>
#include <vector>

#include "core/draw.hpp"
#include "custom/algorithm_store.hpp"
#include "plans/plan_definition.hpp"
#include "plans/prediction.hpp"
#include "stats/significance.hpp"

namespace qivra {

// The three groups the table shows together; each is adjusted on its own.
enum class StatsGroup { FreePlans, NamedPlans, Algorithms };
std::string StatsGroupName(StatsGroup group);  // "免费计划" "会员计划" "自定义算法"

struct StatsRow {
    std::string name;
    StatsGroup group = StatsGroup::FreePlans;
    std::optional<RunSignificance> run;          // none: the history cannot judge it
    double adjusted = 1;                         // Benjamini-Hochberg within the group
    std::optional<RunSignificance> outOfSample;  // stored algorithms: the periods past the window
    bool BetterThanChance() const { return run && qivra::BetterThanChance(adjusted); }
};

// The significance of each plan of a list over the newest `window` periods, adjusted across the
// list; rows in list order.
std::vector<StatsRow> PlanGroupRows(const DrawHistory& history, const std::vector<PlanDefinition>& plans,
                                    StatsGroup group, PredictionKind kind, int window);
// Stored algorithms over the newest `window` periods, and out of sample on the rest of the
// history down to depth.
std::vector<StatsRow> AlgorithmRows(const DrawHistory& history,
                                    const std::vector<CustomAlgorithm>& algorithms, PredictionKind kind,
                                    int window, int depth);

// One cell of the table: its text and, for a figure, the value it sorts by.
struct StatsCell {
    std::string text;
    std::optional<double> sortKey;
    friend bool operator==(const StatsCell&, const StatsCell&) = default;
};
// 名称 类别 正确 期望 正确率 机会 p值 校正p 样本外 样本外期望 样本外p 优于机会; "—" where there
// is no figure.
std::vector<StatsCell> StatsRowCells(const StatsRow& row);

// "近100期 大小："
std::string WindowPrefix(int window, PredictionKind kind);
// The line above the table: what was judged and how many rows stand out.
std::string SignificanceSummaryText(int window, PredictionKind kind, const std::vector<StatsRow>& rows);
// A plan link's or 标签13's hint: the window, the play type and the row's figures; "" for a
// row the history cannot judge.
std::string PlanRowHint(const StatsRow& row, int window, PredictionKind kind);
// The algorithm list's hints, one per algorithm in list order: in-sample figures adjusted across
// the list and the out-of-sample line; "" where the history cannot judge one.
std::vector<std::string> AlgorithmListHints(const DrawHistory& history,
                                            const std::vector<CustomAlgorithm>& algorithms,
                                            PredictionKind kind, int window, int depth);

}  // namespace qivra
