#pragma once
// Judging a predicted sum in a play type reads only the sum, the drawn sum and the parities of
// the base and drawn periods: every verdict, with the chance its forecast had, worked out once by
// DeriveForecast, IsHit and HitChance. What judges a whole family period after period reads it.

#include "plans/prediction.hpp"
#include "stats/significance.hpp"

namespace qivra {

// predictedSum and drawnSum 0..27; anything else is judged a miss with no chance (it bets nothing).
JudgedPeriod Verdict(PredictionKind kind, int predictedSum, bool baseOdd, int drawnSum, bool drawnOdd);

}  // namespace qivra
