/*
 * Tests the evidence figure and its e-BH marking. EvidenceState is checked three ways: against a
 * plain product of bet factors, for mean one over every outcome of eight periods, and for staying
 * finite in logarithms over long runs. MarkByEvidence and AnyMarkedByEvidence are checked on
 * hand-made cases and against a sort-based e-BH on random families, and EvidenceText on its
 * rounding and wording.
 */
#include "stats/evidence.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "stats/evidence_words.hpp"

namespace qivra {
namespace {

// The average over the bets of the product of the factors, written out plainly.
double PlainEvidence(const std::vector<JudgedPeriod>& oldestFirst) {
    double total = 0;
    for (const double d : kEvidenceBets) {
        double wealth = 1;
        for (const JudgedPeriod& p : oldestFirst) {
            // Chances of 0, 1 or NaN bet nothing; NaN fails both comparisons, so it is skipped
            // too.
            if (!(p.chance > 0 && p.chance < 1)) continue;
            // Each bet moves the chance a fraction d toward certainty, and pays q/chance on a hit
            // or (1-q)/(1-chance) on a miss, a factor whose mean under the chance is one.
            const double q = p.chance + d * (1 - p.chance);
            wealth *= p.hit ? q / p.chance : (1 - q) / (1 - p.chance);
        }
        total += wealth;
    }
    return total / static_cast<double>(kEvidenceBets.size());
}

TEST(Evidence, IsTheAverageWealthOfTheBetsAndSkipsCertainPeriods) {
    const std::vector<JudgedPeriod> periods = {{true, 0.5},  {false, 0.75}, {true, 0.25}, {true, 0.0},
                                               {false, 1.0}, {true, NAN},   {true, 0.9},  {false, 0.1}};
    EvidenceState incremental;
    for (size_t i = 0; i < periods.size(); ++i) {
        incremental.Add(periods[i]);
        // The prefix periods[0..i] checks the incremental state after every Add, not just at the
        // end.
        const std::vector<JudgedPeriod> head(periods.begin(), periods.begin() + static_cast<long>(i) + 1);
        EXPECT_NEAR(incremental.Value(), PlainEvidence(head), 1e-13) << i;
    }
    // Of the eight periods, the chances 0.0, 1.0 and NaN are skipped, leaving five.
    EXPECT_EQ(incremental.Periods(), 5);  // the certain and the unknown chances bet nothing
    EXPECT_NEAR(EvidenceOver(periods).Value(), PlainEvidence(periods), 1e-13);
    // With no periods every bet still holds its starting wealth of 1.
    EXPECT_EQ(EvidenceState{}.Value(), 1.0);
    // RefreshesUntilMarked skips refreshes using this bound, so it must never fall below the
    // value.
    EXPECT_LE(incremental.LogValue(), incremental.LogUpperBound());
}

// Under fair draws the evidence has mean 1 after any number of periods: summed over every
// outcome of eight periods with their probabilities.
TEST(Evidence, HasMeanOneUnderTheChances) {
    const std::vector<double> chances = {0.5, 0.27, 0.73, 0.9, 0.1, 0.5, 0.666, 0.05};
    const size_t n = chances.size();
    double mean = 0;
    // All 2^8 = 256 outcomes are enumerated; bit s says whether period s hit.
    for (uint32_t outcome = 0; outcome < (1u << n); ++outcome) {
        double probability = 1;
        EvidenceState e;
        for (size_t s = 0; s < n; ++s) {
            const bool hit = (outcome >> s) & 1;
            probability *= hit ? chances[s] : 1 - chances[s];
            e.Add(hit, chances[s]);
        }
        mean += probability * e.Value();
    }
    EXPECT_NEAR(mean, 1.0, 1e-12);
}

// Long runs stay exact in logarithms where the value itself leaves the range of a double.
TEST(Evidence, LongRunsKeepTheirLogarithm) {
    EvidenceState right, wrong;
    constexpr int kPeriods = 100000;
    for (int i = 0; i < kPeriods; ++i) {
        right.Add(true, 0.5);
        wrong.Add(false, 0.5);
    }
    // The boldest bet leads a winning run, the most timid one a losing run.
    EXPECT_NEAR(right.LogValue(), kPeriods * std::log(1.2) - std::log(4.0), 1e-6);
    // 1.2^100000 overflows a double, so Value saturates at infinity (and 0.98^100000 at zero)
    // while LogValue stays exact; the subtracted log 4 is the averaging over the bets once one bet
    // dominates.
    EXPECT_EQ(right.Value(), std::numeric_limits<double>::infinity());
    EXPECT_NEAR(wrong.LogValue(), kPeriods * std::log(0.98) - std::log(4.0), 1e-6);
    EXPECT_EQ(wrong.Value(), 0.0);
    EXPECT_TRUE(std::isfinite(wrong.LogValue()));
}

// e-BH as written: sort descending and find the largest k with E_(k) >= K / (level k).
std::vector<bool> SortedEbh(std::vector<double> e, double level) {
    // NaN counts as 1 and negatives as 0, as the NAN and -3 cases below expect.
    for (double& v : e) v = std::isnan(v) ? 1 : std::max(v, 0.0);
    std::vector<double> sorted = e;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    const double family = static_cast<double>(e.size());
    size_t k = 0;
    // The loop keeps the largest i that meets its threshold, not the first failure: with {25, 25,
    // 25, 25} at level 0.05 the thresholds are 80, 40, 26.7 and 20, and only i = 4 passes, so all
    // four are marked.
    for (size_t i = 1; i <= sorted.size(); ++i)
        if (sorted[i - 1] >= family / (level * static_cast<double>(i))) k = i;
    std::vector<bool> marked(e.size(), false);
    // Every value at least the k-th largest is marked, so tied values are marked together.
    for (size_t i = 0; i < e.size() && k > 0; ++i) marked[i] = e[i] >= sorted[k - 1];
    return marked;
}

TEST(EvidenceBh, MarksTheLargestValuesThatMeetTheirThresholds) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> evidence;
        std::vector<bool> marked;
    };
    // At the default level, 0.05, threshold k is K / (0.05 k). For {1, 39, 81, 5}, sorted 81, 39,
    // 5, 1: 81 reaches 80, 39 misses 40, and 5 and 1 miss 26.7 and 20, so only 81 is marked.
    const std::vector<Case> cases = {
        {{}, {}},
        {{20}, {true}},  // K / level exactly
        {{19.9}, {false}},
        {{100, 50, 30, 1}, {true, true, true, false}},  // thresholds 80, 40, 26.7, 20
        {{25, 25, 25, 25}, {true, true, true, true}},   // none reaches 80, all reach 20
        {{30, 30, 1, 1}, {false, false, false, false}},
        {{1, 39, 81, 5}, {false, false, true, false}},  // 39 misses 40
        {{NAN, 50}, {false, true}},
        {{kInf, -3, 1}, {true, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarkByEvidence(c.evidence), c.marked) << ::testing::PrintToString(c.evidence);
        EXPECT_EQ(AnyMarkedByEvidence(c.evidence),
                  std::find(c.marked.begin(), c.marked.end(), true) != c.marked.end());
    }
}

TEST(EvidenceBh, AgreesWithSortingOnRandomFamilies) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> logValue(-3, 9);
    for (int trial = 0; trial < 2000; ++trial) {
        const size_t family = 1 + rng() % 60;
        std::vector<double> e(family);
        for (double& v : e) v = std::exp(logValue(rng));
        // Copies one entry over another to force a tie; the two indices may coincide.
        if (trial % 3 == 0) e[rng() % family] = e[rng() % family];  // a tie
        for (const double level : {0.05, 0.2}) {
            const std::vector<bool> expected = SortedEbh(e, level);
            ASSERT_EQ(MarkByEvidence(e, level), expected) << trial;
            ASSERT_EQ(AnyMarkedByEvidence(e, level),
                      std::find(expected.begin(), expected.end(), true) != expected.end());
        }
    }
}

TEST(EvidenceWords, SayWhatLuckCouldDo) {
    struct Case {
        double evidence;
        const char* text;
    };
    // Values show two significant figures, so 99999 becomes 1.0e+05; values up to 1 get the
    // no-evidence wording, and NaN is shown as 1.
    const Case cases[] = {
        {40, "证据值 40：若只是运气，出现这样的证据的可能不超过 1/40"},
        {4.46, "证据值 4.5：若只是运气，出现这样的证据的可能不超过 1/4.5"},
        {1234, "证据值 1200：若只是运气，出现这样的证据的可能不超过 1/1200"},
        {123456, "证据值 1.2e+05：若只是运气，出现这样的证据的可能不超过 1/1.2e+05"},
        {99999, "证据值 1.0e+05：若只是运气，出现这样的证据的可能不超过 1/1.0e+05"},
        {0.34, "证据值 0.3：没有超出运气的证据"},
        {1, "证据值 1：没有超出运气的证据"},
        {0, "证据值 0：没有超出运气的证据"},
        {-2, "证据值 0：没有超出运气的证据"},
        {NAN, "证据值 1：没有超出运气的证据"},
        {std::numeric_limits<double>::infinity(), "证据值 极大：若只是运气，几乎不可能出现这样的证据"},
    };
    for (const Case& c : cases) EXPECT_EQ(EvidenceText(c.evidence), c.text) << c.evidence;
}

}  // namespace
}  // namespace qivra
