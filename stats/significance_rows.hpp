#pragma once
// The rows of 【统计检验】 and the short hints of the other pages: every free plan, named plan
// and stored algorithm judged against chance for one play type and window, with the texts of
// each cell. The window's p-values, adjusted within each group, only describe; whether a row is
// better than chance comes from its anytime-valid evidence, selected over the whole family.

#include <cstdint>
#include <functional>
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

// Whether a stored algorithm's choice never saw a period (by its number); empty: it saw them all.
using UnseenPeriodTest = std::function<bool(int64_t period)>;

struct StatsRow {
    std::string name;
    StatsGroup group = StatsGroup::FreePlans;
    // The window's periods; for a stored algorithm only those its choice never saw. None: the
    // history cannot judge it, or no such period lies in the window.
    std::optional<RunSignificance> run;
    double adjusted = 1;                         // Benjamini-Hochberg within the group
    std::optional<RunSignificance> outOfSample;  // stored algorithms: unseen periods past the window
    std::optional<RunSignificance> selection;    // stored algorithms: the window's periods it was chosen on
    std::optional<double> evidence;              // none: not worked out (yet)
    bool marked = false;                         // e-BH over every plan and algorithm in every play type
    bool BetterThanChance() const { return marked; }
};

// The significance of each plan of a list over the newest `window` periods, adjusted across the
// list; rows in list order.
std::vector<StatsRow> PlanGroupRows(const DrawHistory& history, const std::vector<PlanDefinition>& plans,
                                    StatsGroup group, PredictionKind kind, int window);
// Stored algorithms over the periods of the newest `window` their choice never saw, and out of
// sample on the unseen periods of the rest of the history down to depth; the window's other
// periods are the selection's. unseen: one test per algorithm; without one nothing is unseen.
std::vector<StatsRow> AlgorithmRows(const DrawHistory& history,
                                    const std::vector<CustomAlgorithm>& algorithms, PredictionKind kind,
                                    int window, int depth, const std::vector<UnseenPeriodTest>& unseen = {});

// One cell of the table: its text and, for a figure, the value it sorts by.
struct StatsCell {
    std::string text;
    std::optional<double> sortKey;
    friend bool operator==(const StatsCell&, const StatsCell&) = default;
};
// 名称 类别 正确 期望 正确率 机会 p值 校正p 样本外 样本外期望 样本外p 优于机会; "—" where there
// is no figure.
std::vector<StatsCell> StatsRowCells(const StatsRow& row);
// 证据值, shown after them: the number, sorting by value; "—" before it is worked out.
StatsCell EvidenceCell(const StatsRow& row);

// "近100期 大小："
std::string WindowPrefix(int window, PredictionKind kind);
// The line above the table: what was judged and how many rows stand out.
std::string SignificanceSummaryText(int window, PredictionKind kind, const std::vector<StatsRow>& rows);
// The evidence in words, and "，优于机会" when it is marked; "" before it is worked out.
std::string EvidenceHint(const StatsRow& row);
// A plan link's or 标签13's hint: the window, the play type, the row's figures and its evidence;
// "" for a row the history cannot judge.
std::string PlanRowHint(const StatsRow& row, int window, PredictionKind kind);
// A row of the algorithm list: the figures of the unseen periods, the evidence, the out-of-sample
// line, and apart from them the periods it was chosen on, never tested:
// "选出它的20期：准确率 85%（机会 50%）（选中依据，不作检验）".
std::string AlgorithmRowHint(const StatsRow& row);

}  // namespace qivra
