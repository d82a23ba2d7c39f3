#include "stats/significance_text.hpp"

#include <cmath>
#include <cstdio>

#include "stats/search_luck.hpp"

namespace qivra {
namespace {

std::string Format(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

std::string PercentText(double fraction) {
    const double tenths = std::round(fraction * 1000.0);
    if (std::fmod(tenths, 10.0) == 0) return Format("%.0f%%", tenths / 10.0);
    return Format("%.1f%%", tenths / 10.0);
}

std::string PValueText(double p) { return FixedTailText(p, 3); }

int AccuracyOf(const RunSignificance& run) {
    return run.periods > 0 ? static_cast<int>(int64_t{run.hits} * 100 / run.periods) : 0;
}

std::string FiguresHint(const RunSignificance& run, double adjusted) {
    if (run.periods <= 0) return "暂无可统计的期数";
    std::string text = "准确率 " + std::to_string(AccuracyOf(run)) + "%（机会 " +
                       PercentText(run.ChanceRate()) + "）p=" + PValueText(run.pValue) + "，校正后 " +
                       PValueText(adjusted);
    return text;
}

std::string SearchFiguresText(const OutOfSampleCheck& check, double byChance) {
    return InSampleText(check) + "，" + OutOfSampleText(check) + "，" + ByChanceText(byChance);
}

std::string ByChanceHint(double byChance, uint64_t tried) {
    return "随机达到阈值的期望个数：约" + Format("%.1f", byChance) + "个（共试" + std::to_string(tried) +
           "个）";
}

SearchFoundTexts FoundSearchTexts(uint64_t tried, const std::optional<OutOfSampleCheck>& check,
                                  double byChance, int window) {
    SearchFoundTexts texts;
    texts.line = "搜索完成：已找到算法（共试 " + std::to_string(tried) + " 个）";
    if (!check) return texts;
    // Found on the newest periods, so its figure there is high by construction: read it beside
    // the periods it never saw and what chance alone finds among as many tries.
    texts.line += "　" + SearchFiguresText(*check, byChance) + "，" + LuckText(LuckChance(byChance));
    // The search chose the formula for its figures on its own periods; a high figure there is
    // what it looked for, not evidence.
    texts.hint = ByChanceHint(byChance, tried) + "\n样本内的" + std::to_string(window) +
                 "期是选出它的期数，成绩是挑选出来的，不作优于机会的判断；样本外只计搜索未读过的期数";
    return texts;
}

}  // namespace qivra
