#include "stats/significance_rows.hpp"

#include <charconv>
#include <cstdio>

#include "stats/evidence_words.hpp"
#include "stats/judged_runs.hpp"
#include "stats/significance_text.hpp"

namespace qivra {
namespace {

const char kNoFigure[] = "—";

std::string Format(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// The table shows p-values to four places; the tooltips' three would hide what sorting shows.
std::string TablePValue(double p) { return FixedTailText(p, 4); }

StatsCell Text(const std::string& text) { return {text, std::nullopt}; }
StatsCell Number(const std::string& text, double key) { return {text, key}; }
StatsCell None() { return {kNoFigure, std::nullopt}; }

void Adjust(std::vector<StatsRow>& rows) {
    std::vector<double> p;
    p.reserve(rows.size());
    for (const StatsRow& r : rows) p.push_back(r.run ? r.run->pValue : 1.0);
    const std::vector<double> adjusted = AdjustBenjaminiHochberg(p);
    for (size_t i = 0; i < rows.size(); ++i) rows[i].adjusted = adjusted[i];
}

bool Unseen(const UnseenPeriodTest& test, const std::string& period) {
    int64_t number = 0;
    const char* end = period.data() + period.size();
    const auto [at, ec] = std::from_chars(period.data(), end, number);
    return test && ec == std::errc() && at == end && test(number);
}

std::optional<RunSignificance> RunOf(const std::vector<JudgedPeriod>& newestFirst) {
    if (newestFirst.empty()) return std::nullopt;
    return AssessRun(newestFirst);
}

}  // namespace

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
                                    int window, int depth, const std::vector<UnseenPeriodTest>& unseen) {
    std::vector<StatsRow> rows;
    rows.reserve(algorithms.size());
    // Judged as the views judge a window, down to the oldest period with its six base draws.
    const bool judgeable = window >= 1 && history.size() >= kMinimumCustomHistory &&
                           static_cast<int64_t>(window) + kFormulaDraws <= history.size();
    const int last = std::max(window, std::min(history.size() - kFormulaDraws, depth));
    for (size_t a = 0; a < algorithms.size(); ++a) {
        StatsRow row;
        row.name = algorithms[a].name;
        row.group = StatsGroup::Algorithms;
        if (judgeable) {
            const FormulaSet formulas = CompileAlgorithmText(algorithms[a].algorithmText);
            const std::vector<PlanForecast> forecasts = CustomForecasts(history, formulas, kind, last);
            const std::vector<JudgedPeriod> judged = JudgePeriods(history, forecasts, kind, 1, last);
            const UnseenPeriodTest none;
            const UnseenPeriodTest& test = a < unseen.size() ? unseen[a] : none;
            std::vector<JudgedPeriod> inWindow, chosenOn, older;
            for (size_t i = 0; i < judged.size(); ++i) {
                const bool fresh = Unseen(test, history.at(static_cast<int>(i) + 1).period);
                if (static_cast<int>(i) < window)
                    (fresh ? inWindow : chosenOn).push_back(judged[i]);
                else if (fresh)
                    older.push_back(judged[i]);
            }
            row.run = RunOf(inWindow);
            row.selection = RunOf(chosenOn);
            row.outOfSample = RunOf(older);
        }
        rows.push_back(std::move(row));
    }
    Adjust(rows);
    return rows;
}

std::vector<StatsCell> StatsRowCells(const StatsRow& row) {
    std::vector<StatsCell> out = {Text(row.name), Text(StatsGroupName(row.group))};
    if (row.run) {
        const RunSignificance& r = *row.run;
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

StatsCell EvidenceCell(const StatsRow& row) {
    return row.evidence ? Number(EvidenceNumberText(*row.evidence), *row.evidence) : None();
}

std::string WindowPrefix(int window, PredictionKind kind) {
    return "近" + std::to_string(window) + "期 " + KindCaption(kind) + "：";
}

std::string SignificanceSummaryText(int window, PredictionKind kind, const std::vector<StatsRow>& rows) {
    size_t counts[3] = {};
    int better = 0;
    for (const StatsRow& row : rows) {
        ++counts[static_cast<size_t>(row.group)];
        better += row.BetterThanChance() ? 1 : 0;
    }
    return WindowPrefix(window, kind) + "免费计划" + std::to_string(counts[0]) + "个，会员计划" +
           std::to_string(counts[1]) + "个，自定义算法" + std::to_string(counts[2]) + "个；优于机会" +
           std::to_string(better) + "个（依据证据值，全部计划、算法和玩法一并校正）";
}

std::string EvidenceHint(const StatsRow& row) {
    if (!row.evidence) return {};
    return EvidenceText(*row.evidence) + (row.BetterThanChance() ? "，优于机会" : "");
}

std::string PlanRowHint(const StatsRow& row, int window, PredictionKind kind) {
    if (!row.run) return {};
    std::string hint = WindowPrefix(window, kind) + FiguresHint(*row.run, row.adjusted);
    if (row.evidence) hint += "；" + EvidenceHint(row);
    return hint;
}

std::string AlgorithmRowHint(const StatsRow& row) {
    if (!row.run && !row.selection && !row.outOfSample) return {};
    std::string hint = row.run ? FiguresHint(*row.run, row.adjusted) : "未见过的期数：暂无";
    if (row.evidence) hint += "；" + EvidenceHint(row);
    OutOfSampleCheck older;
    if (row.outOfSample) older.outOfSample = *row.outOfSample;
    hint += "；" + OutOfSampleText(older);
    if (row.selection) {
        const RunSignificance& s = *row.selection;
        hint += "\n选出它的" + std::to_string(s.periods) + "期：准确率 " + std::to_string(AccuracyOf(s)) +
                "%（机会 " + PercentText(s.ChanceRate()) + "）（选中依据，不作检验）";
    }
    return hint;
}

}  // namespace qivra
