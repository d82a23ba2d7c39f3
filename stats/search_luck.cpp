#include "stats/search_luck.hpp"

#include <cmath>
#include <string>

#include "stats/judged_runs.hpp"

namespace qivra {

double LuckChance(double expected) {
    if (std::isnan(expected)) return 1;
    if (!(expected > 0)) return 0;
    return -std::expm1(-expected);
}

double SearchLuck(uint64_t tried, PredictionKind kind, int window, int criterion, int threshold) {
    return LuckChance(ByChanceCount(tried, kind, window, criterion, threshold));
}

std::string LuckText(double chance) {
    // Rounded to a whole percent, but never to 0% or 100%: either would read as a certainty.
    const double percent = std::isnan(chance) ? 100 : chance * 100;
    if (percent < 1) return "凭运气找到的可能不到1%";
    if (percent > 99) return "凭运气找到的可能超过99%";
    return "凭运气找到的可能约" + std::to_string(static_cast<int>(std::lround(percent))) + "%";
}

}  // namespace qivra
