#include "stats/search_luck.hpp"

#include <cmath>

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

}  // namespace qivra
