/*
 * Precomputes, on first use, every verdict a play type can give. For each play type, predicted sum
 * and pair of base and drawn parities, it stores the chance HitChanceForParity gives the derived
 * forecast, and, for each drawn sum, whether IsHit counts it a hit. Verdict checks its arguments
 * and then only reads the two arrays.
 */
#include "stats/verdicts.hpp"

#include <array>
#include <cstdint>

#include "plans/play_types.hpp"
#include "stats/hit_chance.hpp"

namespace qivra {
namespace {

// Sums run 0..27, so the predicted sum and the drawn sum each index 28 slots.
constexpr int kSums = 28;

class VerdictTable {
public:
    VerdictTable() {
        const char* parityText[2] = {"0", "1"};
        for (size_t k = 0; k < kPlayTypeCount; ++k) {
            const PredictionKind kind = kPlayTypes[k].kind;
            for (int v = 0; v < kSums; ++v)
                for (int baseOdd = 0; baseOdd < 2; ++baseOdd) {
                    const PlanForecast f = DeriveForecast(v, kind, parityText[baseOdd]);
                    for (int drawnOdd = 0; drawnOdd < 2; ++drawnOdd) {
                        chances_[ChanceIndex(k, v, baseOdd, drawnOdd)] =
                            HitChanceForParity(kind, f, drawnOdd == 0);
                        for (int s = 0; s < kSums; ++s)
                            hits_[HitIndex(k, v, baseOdd, s, drawnOdd)] =
                                IsHit(kind, f, s, parityText[drawnOdd]) ? 1 : 0;
                    }
                }
        }
    }
    JudgedPeriod operator()(size_t k, int v, int baseOdd, int s, int drawnOdd) const {
        return {hits_[HitIndex(k, v, baseOdd, s, drawnOdd)] != 0,
                chances_[ChanceIndex(k, v, baseOdd, drawnOdd)]};
    }

private:
    // Row-major in k, v, baseOdd, drawnOdd: k=1, v=10, baseOdd=1, drawnOdd=0 gives
    // ((1*28+10)*2+1)*2+0 = 154.
    static size_t ChanceIndex(size_t k, int v, int baseOdd, int drawnOdd) {
        return ((k * kSums + static_cast<size_t>(v)) * 2 + static_cast<size_t>(baseOdd)) * 2 +
               static_cast<size_t>(drawnOdd);
    }
    // Each chance slot owns 28 hit slots, one per drawn sum: slot 154 with s=5 gives 154*28+5 =
    // 4317.
    static size_t HitIndex(size_t k, int v, int baseOdd, int s, int drawnOdd) {
        return (ChanceIndex(k, v, baseOdd, drawnOdd) * kSums) + static_cast<size_t>(s);
    }
    std::array<double, kPlayTypeCount * kSums * 2 * 2> chances_{};
    std::array<uint8_t, kPlayTypeCount * kSums * 2 * 2 * kSums> hits_{};
};

}  // namespace

JudgedPeriod Verdict(PredictionKind kind, int predictedSum, bool baseOdd, int drawnSum, bool drawnOdd) {
    // Built by a function-local static on the first call, so every later call only reads the
    // arrays.
    static const VerdictTable table;
    const auto k = static_cast<size_t>(kind);
    // A kind cast to size_t at or past kPlayTypeCount, or a sum outside 0..27, gets a
    // default-built JudgedPeriod instead of an out-of-range read.
    if (k >= kPlayTypeCount || predictedSum < 0 || predictedSum >= kSums || drawnSum < 0 || drawnSum >= kSums)
        return {};
    return table(k, predictedSum, baseOdd ? 1 : 0, drawnSum, drawnOdd ? 1 : 0);
}

}  // namespace qivra
