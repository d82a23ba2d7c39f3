/*
 * Builds the significance table's rows and texts. Each plan list or stored-algorithm list is
 * judged over the newest periods into one row per entry, in list order. Adjust then fills each
 * row's Benjamini-Hochberg value within that list alone. StatsRowCells turns a finished row into
 * display text with sort keys, so it must run after Adjust. The summary and hint builders reuse
 * the same rows, or recompute the same checks.
 */
#include "stats/significance_rows.hpp"

#include <cstdio>

#include "stats/judged_runs.hpp"
#include "stats/significance_text.hpp"

namespace qivra {
namespace {

// Placeholder text for every cell that has no figure.
const char kNoFigure[] = "—";

// Formats one number into a 64-byte buffer; snprintf truncates anything longer instead of
// overflowing.
std::string Format(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// The table shows p-values to four places; the tooltips' three would hide what sorting shows.
std::string TablePValue(double p) { return FixedTailText(p, 4); }

// Text cells carry no sort key; Number cells sort by the raw value rather than by their formatted
// text.
StatsCell Text(const std::string& text) { return {text, std::nullopt}; }
StatsCell Number(const std::string& text, double key) { return {text, key}; }
StatsCell None() { return {kNoFigure, std::nullopt}; }

// A row without a run counts as p = 1, so it still adds to the family size m. For example, p =
// {0.01, 0.04, none} gives adjusted values {0.03, 0.06, 1}.
void Adjust(std::vector<StatsRow>& rows) {
    std::vector<double> p;
    p.reserve(rows.size());
    for (const StatsRow& r : rows) p.push_back(r.run ? r.run->pValue : 1.0);
    const std::vector<double> adjusted = AdjustBenjaminiHochberg(p);
    for (size_t i = 0; i < rows.size(); ++i) rows[i].adjusted = adjusted[i];
}

}  // namespace

// The final empty return covers values outside the three enumerators.
std::string StatsGroupName(StatsGroup group) {
    switch (group) {
        case StatsGroup::FreePlans:
            return "免费计划";
        case StatsGroup::NamedPlans:
            return "会员计划";
        case StatsGroup::Algorithms:
            return "自定义算法";
    }
    return {};
}

// One call covers one group, so the adjustment never mixes plan lists.
std::vector<StatsRow> PlanGroupRows(const DrawHistory& history, const std::vector<PlanDefinition>& plans,
                                    StatsGroup group, PredictionKind kind, int window) {
    std::vector<StatsRow> rows;
    rows.reserve(plans.size());
    for (const PlanDefinition& plan : plans) {
        StatsRow row;
        row.name = plan.label;
        row.group = group;
        row.run = PlanSignificance(history, plan, kind, window);
        rows.push_back(std::move(row));
    }
    Adjust(rows);
    return rows;
}

std::vector<StatsRow> AlgorithmRows(const DrawHistory& history,
                                    const std::vector<CustomAlgorithm>& algorithms, PredictionKind kind,
                                    int window, int depth) {
    std::vector<StatsRow> rows;
    rows.reserve(algorithms.size());
    for (const CustomAlgorithm& algorithm : algorithms) {
        StatsRow row;
        row.name = algorithm.name;
        row.group = StatsGroup::Algorithms;
        // When CheckOutOfSample yields nothing, the row keeps no run. It then counts as p = 1 in
        // Adjust and shows dashes.
        if (auto check = CheckOutOfSample(history, CompileAlgorithmText(algorithm.algorithmText), kind,
                                          window, depth)) {
            row.run = std::move(check->inSample);
            row.outOfSample = std::move(check->outOfSample);
        }
        rows.push_back(std::move(row));
    }
    Adjust(rows);
    return rows;
}

// Always yields 12 cells so columns line up: name and group, six run figures or six dashes, three
// out-of-sample figures or dashes, then the flag.
std::vector<StatsCell> StatsRowCells(const StatsRow& row) {
    std::vector<StatsCell> out = {Text(row.name), Text(StatsGroupName(row.group))};
    if (row.run) {
        const RunSignificance& r = *row.run;
        // Accuracy is truncated, not rounded: 2 hits of 3 periods gives 66.
        const int accuracy = AccuracyOf(r);
        out.insert(
            out.end(),
            {Number(std::to_string(r.hits), r.hits), Number(Format("%.1f", r.expectedHits), r.expectedHits),
             Number(std::to_string(accuracy) + "%", accuracy),
             Number(PercentText(r.ChanceRate()), r.ChanceRate()), Number(TablePValue(r.pValue), r.pValue),
             Number(TablePValue(row.adjusted), row.adjusted)});
    } else {
        out.insert(out.end(), 6, None());
    }
    // An out-of-sample run with zero periods shows dashes. Its hit cell reads "hits/periods" but
    // sorts by hit rate.
    if (row.outOfSample && row.outOfSample->periods > 0) {
        const RunSignificance& o = *row.outOfSample;
        out.insert(out.end(), {Number(std::to_string(o.hits) + "/" + std::to_string(o.periods), o.HitRate()),
                               Number(Format("%.1f", o.expectedHits), o.expectedHits),
                               Number(TablePValue(o.pValue), o.pValue)});
    } else {
        out.insert(out.end(), 3, None());
    }
    out.push_back(Text(row.BetterThanChance() ? "是" : ""));
    return out;
}

std::string WindowPrefix(int window, PredictionKind kind) {
    return "近" + std::to_string(window) + "期 " + KindCaption(kind) + "：";
}

std::string SignificanceSummaryText(int window, PredictionKind kind, const std::vector<StatsRow>& rows) {
    // Indexed by the enum's underlying value, which assumes the three groups keep the values 0, 1
    // and 2.
    size_t counts[3] = {};
    int better = 0;
    for (const StatsRow& row : rows) {
        ++counts[static_cast<size_t>(row.group)];
        better += row.BetterThanChance() ? 1 : 0;
    }
    return WindowPrefix(window, kind) + "免费计划" + std::to_string(counts[0]) + "个，会员计划" +
           std::to_string(counts[1]) + "个，自定义算法" + std::to_string(counts[2]) + "个；优于机会" +
           std::to_string(better) + "个（校正后p值＜0.05，三类分别校正）";
}

std::string PlanRowHint(const StatsRow& row, int window, PredictionKind kind) {
    return row.run ? WindowPrefix(window, kind) + FiguresHint(*row.run, row.adjusted) : std::string();
}

// Recomputes each algorithm's check and adjusts across the whole list, with unjudgeable ones at p
// = 1 as in AlgorithmRows. Those algorithms get an empty hint.
std::vector<std::string> AlgorithmListHints(const DrawHistory& history,
                                            const std::vector<CustomAlgorithm>& algorithms,
                                            PredictionKind kind, int window, int depth) {
    std::vector<std::optional<OutOfSampleCheck>> checks(algorithms.size());
    std::vector<double> pValues(algorithms.size(), 1.0);
    for (size_t r = 0; r < algorithms.size(); ++r) {
        checks[r] =
            CheckOutOfSample(history, CompileAlgorithmText(algorithms[r].algorithmText), kind, window, depth);
        if (checks[r]) pValues[r] = checks[r]->inSample.pValue;
    }
    const std::vector<double> adjusted = AdjustBenjaminiHochberg(pValues);
    std::vector<std::string> hints(algorithms.size());
    for (size_t r = 0; r < algorithms.size(); ++r)
        if (checks[r])
            hints[r] = FiguresHint(checks[r]->inSample, adjusted[r]) + "；" + OutOfSampleText(*checks[r]);
    return hints;
}

}  // namespace qivra
