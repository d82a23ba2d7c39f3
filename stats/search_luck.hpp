#pragma once
// How likely a search is to find a formula meeting its threshold by luck alone.

#include <cstdint>
#include <string>

#include "plans/prediction.hpp"

namespace qivra {

// 1 - e^(-expected), the chance that at least one of many tries meets the threshold when
// `expected` of them would in expectation (Poisson). Exact in its last digits for tiny
// expectations; 0 for an expectation that is not positive, 1 for one that is not a number.
double LuckChance(double expected);

// For a search of `tried` candidates over `window` periods with a criterion and threshold
// (as ByChanceCount): LuckChance(ByChanceCount(...)).
double SearchLuck(uint64_t tried, PredictionKind kind, int window, int criterion, int threshold);

// "凭运气找到的可能约50%": a LuckChance in words, whole percents, "不到1%" and "超过99%" at the ends.
std::string LuckText(double chance);

}  // namespace qivra
