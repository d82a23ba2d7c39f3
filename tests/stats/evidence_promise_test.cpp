// The promise behind a mark, measured: on fair draws, with every shipped plan in every play type
// judged at every refresh, the chance that anything is ever marked stays at or below 5 %; on
// draws that favour high sums, a forecast of 大 gets marked.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "custom/custom_forecast.hpp"
#include "plans/plan_definition.hpp"
#include "plans/plan_view.hpp"
#include "plans/play_types.hpp"
#include "service/draw_bias.hpp"
#include "stats/evidence.hpp"
#include "stats/hit_chance.hpp"
#include "stats/judged_runs.hpp"
#include "stats/verdicts.hpp"
#include "tests/support/shipped_plans.hpp"

namespace qivra {
namespace {

constexpr size_t kKindCount = kPlayTypeCount;
constexpr int kNightGame = 1;
constexpr int kNightDrawsPerDay = 411;

using testing::ShippedPlans;

// size draws of the night game drawn by the results service's generator, newest first.
DrawHistory NightHistory(uint64_t seed, int size, const DrawBias& bias = {}) {
    constexpr int64_t kNewest = 3000000;
    std::vector<DrawRecord> draws;
    draws.reserve(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        int a = 0, b = 0, c = 0;
        BiasedDrawDigits(seed, kNightGame, kNewest - i, bias, a, b, c);
        draws.push_back(DrawRecord::Make(std::to_string(kNewest - i), "12:00", a, b, c));
    }
    return DrawHistory(std::move(draws));
}

// A forecast is judged by its predicted sum, the parity of its base period and the drawn sum
// (the drawn period follows the base period), from the table of every verdict.
JudgedPeriod Judge(size_t kind, int predicted, bool baseOdd, int drawnSum) {
    return Verdict(kPlayTypes[kind].kind, predicted, baseOdd, drawnSum, !baseOdd);
}

// The family: every plan and algorithm in every play type, hypothesis subject * 9 + kind.
struct Family {
    std::vector<PlanDefinition> plans;
    std::vector<FormulaSet> algorithms;  // judged from their first period with six base draws
    size_t Size() const { return (plans.size() + algorithms.size()) * kKindCount; }
};

// Every judged period of the subjects, oldest first, as the replay below judges them; for
// checking the shortcut against the views' own judging.
std::vector<std::vector<JudgedPeriod>> ReplayPeriods(const DrawHistory& history, const Family& family,
                                                     size_t kind) {
    const size_t subjects = family.plans.size() + family.algorithms.size();
    std::vector<std::vector<JudgedPeriod>> out(subjects);
    FormulaPositions positions{};
    for (int k = history.size() - 4; k >= 1; --k) {
        const int bases = std::min(kFormulaDraws, history.size() - k);
        LoadFormulaPositions(history, k + 1, bases, positions);
        const bool baseOdd = !PeriodIsEven(history.at(k + 1).period);
        const int drawn = history.at(k).sum;
        for (size_t p = 0; p < family.plans.size(); ++p)
            out[p].push_back(Judge(kind, PlanValue(family.plans[p], positions), baseOdd, drawn));
        if (bases < kFormulaDraws) continue;
        for (size_t a = 0; a < family.algorithms.size(); ++a)
            out[family.plans.size() + a].push_back(
                Judge(kind, PredictedSum(family.algorithms[a], positions), baseOdd, drawn));
    }
    return out;
}

// Replays the history draw by draw, each draw a refresh that adds one period to every
// hypothesis and checks the family with e-BH. Returns the number of refreshes until something is
// first marked (or `watched`, when given, is), 0 when nothing ever is.
int RefreshesUntilMarked(const DrawHistory& history, const Family& family,
                         std::optional<size_t> watched = {}) {
    const size_t size = family.Size();
    std::vector<EvidenceState> states(size);
    std::vector<double> values(size);
    const double logLevel = std::log(kFalseDiscoveryRate);
    FormulaPositions positions{};
    int refreshes = 0;
    for (int k = history.size() - 4; k >= 1; --k) {
        ++refreshes;
        const int bases = std::min(kFormulaDraws, history.size() - k);
        LoadFormulaPositions(history, k + 1, bases, positions);
        const bool baseOdd = !PeriodIsEven(history.at(k + 1).period);
        const int drawn = history.at(k).sum;
        for (size_t p = 0; p < family.plans.size(); ++p) {
            const int v = PlanValue(family.plans[p], positions);
            for (size_t kind = 0; kind < kKindCount; ++kind)
                states[p * kKindCount + kind].Add(Judge(kind, v, baseOdd, drawn));
        }
        if (bases == kFormulaDraws)
            for (size_t a = 0; a < family.algorithms.size(); ++a) {
                const int v = PredictedSum(family.algorithms[a], positions);
                for (size_t kind = 0; kind < kKindCount; ++kind)
                    states[(family.plans.size() + a) * kKindCount + kind].Add(Judge(kind, v, baseOdd, drawn));
            }
        // e-BH marks nothing unless the largest value reaches K / (level c), c the number of
        // values at 1 / level or more; the richest bettor bounds each value, so refreshes where
        // the bounds fail that cannot mark anything.
        size_t atLeastOneOverLevel = 0;
        double largest = -INFINITY;
        for (const EvidenceState& s : states) {
            atLeastOneOverLevel += s.LogUpperBound() >= -logLevel ? 1 : 0;
            largest = std::max(largest, s.LogUpperBound());
        }
        if (atLeastOneOverLevel == 0 || largest < std::log(static_cast<double>(size)) - logLevel -
                                                      std::log(static_cast<double>(atLeastOneOverLevel)))
            continue;
        for (size_t i = 0; i < size; ++i) values[i] = states[i].Value();
        if (!watched) {
            if (AnyMarkedByEvidence(values)) return refreshes;
        } else if (MarkByEvidence(values)[*watched]) {
            return refreshes;
        }
    }
    return 0;
}

// The replay judges exactly as the views do: PlanForecasts and CustomForecasts-style forecasts
// judged by JudgePeriods, for every plan and play type.
TEST(EvidencePromise, ReplayJudgesAsTheViews) {
    Family family{ShippedPlans(),
                  {CompileAlgorithmText("9|9|9"), CompileAlgorithmText("[1]+[13]|[5]*[18]|[9]")}};
    ASSERT_EQ(family.plans.size(), static_cast<size_t>(kFreePlanCount + kNamedPlanCount));
    const DrawHistory history = NightHistory(99, 80);
    for (size_t kind = 0; kind < kKindCount; ++kind) {
        const std::vector<std::vector<JudgedPeriod>> replay = ReplayPeriods(history, family, kind);
        for (size_t p = 0; p < family.plans.size(); ++p) {
            const int periods = history.size() - 4;
            std::vector<JudgedPeriod> views =
                JudgePeriods(history, PlanForecasts(history, family.plans[p], kPlayTypes[kind].kind, periods),
                             kPlayTypes[kind].kind, 1, periods);
            std::reverse(views.begin(), views.end());
            ASSERT_EQ(views.size(), replay[p].size());
            for (size_t s = 0; s < views.size(); ++s) {
                ASSERT_EQ(views[s].hit, replay[p][s].hit) << p << " " << kind << " " << s;
                ASSERT_EQ(views[s].chance, replay[p][s].chance) << p << " " << kind << " " << s;
            }
        }
        for (size_t a = 0; a < family.algorithms.size(); ++a) {
            const int periods = history.size() - kFormulaDraws;
            const std::optional<JudgedFigures> views =
                AlgorithmFigures(history, family.algorithms[a], kPlayTypes[kind].kind, periods);
            ASSERT_TRUE(views);
            const std::vector<JudgedPeriod>& mine = replay[family.plans.size() + a];
            ASSERT_EQ(static_cast<int>(mine.size()), periods);
            int hits = 0;
            double expected = 0;
            for (const JudgedPeriod& s : mine) hits += s.hit ? 1 : 0, expected += s.chance;
            EXPECT_EQ(hits, views->significance.hits);
            EXPECT_NEAR(expected, views->significance.expectedHits, 1e-9);
        }
    }
}

// 200 fair weeks of the night game, every shipped plan in every play type (648 hypotheses),
// checked at each of the 2,873 refreshes of a week.
TEST(EvidencePromise, FairDrawsRarelyEverMarkAnything) {
    const Family family{ShippedPlans(), {}};
    constexpr int kHistories = 200;
    constexpr int kWeek = 7 * kNightDrawsPerDay;
    int marked = 0;
    for (int h = 0; h < kHistories; ++h)
        marked +=
            RefreshesUntilMarked(NightHistory(1000 + static_cast<uint64_t>(h), kWeek), family) > 0 ? 1 : 0;
    const double share = marked / double{kHistories};
    std::printf("fair weeks with any mark: %d of %d (%.1f %%)\n", marked, kHistories, 100 * share);
    EXPECT_LE(share, kFalseDiscoveryRate);
}

// A stored algorithm whose sums are always 27 says 大 every period. With high sums drawn at 0.55
// and 0.60 it joins the family of the shipped plans, and the periods it takes to be marked are
// counted; at 0.60 it is always marked within a few weeks.
TEST(EvidencePromise, ABigForecastIsMarkedWhenHighSumsAreFavoured) {
    Family family{ShippedPlans(), {CompileAlgorithmText("9|9|9")}};
    const size_t bigSize = family.plans.size() * kKindCount + 1;  // the algorithm in 大小
    constexpr int kHistories = 21;
    constexpr int kLongest = 20000;
    for (const double high : {0.60, 0.55}) {
        std::vector<int> periods;
        for (int h = 0; h < kHistories; ++h) {
            const DrawHistory history =
                NightHistory(7000 + static_cast<uint64_t>(h), kLongest, {kNightGame, 14, high});
            const int refreshes = RefreshesUntilMarked(history, family, bigSize);
            // The algorithm's first period is the replay's third.
            periods.push_back(refreshes > 0 ? refreshes - 2 : kLongest);
        }
        std::sort(periods.begin(), periods.end());
        std::printf("high sums at %.2f: marked after %d periods (median; fastest %d, slowest %d)\n", high,
                    periods[kHistories / 2], periods.front(), periods.back());
        if (high == 0.60) {
            EXPECT_LT(periods.back(), kLongest);
        }
    }
}

}  // namespace
}  // namespace qivra
