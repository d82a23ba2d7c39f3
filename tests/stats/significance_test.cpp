#include "stats/significance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "plans/hit_stats.hpp"

namespace qivra {
namespace {

double BinomialTail(int n, double p, int k) {
    double tail = 0;
    for (int j = std::max(k, 0); j <= n; ++j)
        tail += std::exp(std::lgamma(n + 1.0) - std::lgamma(j + 1.0) - std::lgamma(n - j + 1.0) +
                         j * std::log(p) + (n - j) * std::log1p(-p));
    return tail;
}

std::vector<double> RandomChances(uint64_t seed, int n, double lo, double hi) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> c(static_cast<size_t>(n));
    for (double& x : c) x = u(rng);
    return c;
}

TEST(PoissonBinomial, EqualChancesGiveTheBinomialTail) {
    for (int n : {1, 10, 100, 1000})
        for (double p : {0.5, 0.3, 0.75}) {
            const std::vector<double> chances(static_cast<size_t>(n), p);
            for (int k = -1; k <= n + 1; k += std::max(1, n / 50)) {
                const double exact = BinomialTail(n, p, k);
                EXPECT_NEAR(PoissonBinomialTail(chances, k), exact, 1e-12 + 1e-9 * exact)
                    << n << " " << p << " " << k;
            }
        }
    // Far in the tail the value keeps its relative precision.
    const std::vector<double> half(100, 0.5);
    EXPECT_NEAR(PoissonBinomialTail(half, 90) / BinomialTail(100, 0.5, 90), 1.0, 1e-9);
}

// A view's chances take a few values (two to four per play type); the tail then comes from
// binomials of the groups, which must agree with adding the periods one by one.
TEST(PoissonBinomial, FewDistinctChancesAgreeWithThePeriodByPeriodDistribution) {
    const std::vector<double> values = {0.5, 0.666, 0.75, 0.25, 0.0, 1.0};
    for (size_t distinct = 2; distinct <= values.size(); ++distinct)
        for (int n : {7, 100, 1000}) {
            std::vector<double> chances;
            for (int i = 0; i < n; ++i)
                chances.push_back(values[static_cast<size_t>(i * 7 + i / 3) % distinct]);
            const std::vector<double> d = PoissonBinomialDistribution(chances);
            double tail = 0;
            for (int k = n; k >= 0; --k) {
                tail += d[static_cast<size_t>(k)];
                if (k % 17 != 0 && n - k > 20) continue;  // every tail far out, a sample of the rest
                EXPECT_NEAR(PoissonBinomialTailExact(chances, k), tail, 1e-12 + 1e-9 * tail)
                    << distinct << " values, n=" << n << ", k=" << k;
            }
        }
}

TEST(PoissonBinomial, UnequalChancesAgreeWithSimulation) {
    const std::vector<double> chances = RandomChances(7, 30, 0.05, 0.95);
    std::mt19937_64 rng(28);
    std::uniform_real_distribution<double> u(0, 1);
    constexpr int kRounds = 200000;
    std::vector<int> atLeast(32, 0);
    for (int r = 0; r < kRounds; ++r) {
        int hits = 0;
        for (double c : chances) hits += u(rng) < c ? 1 : 0;
        for (int k = 0; k <= hits; ++k) ++atLeast[static_cast<size_t>(k)];
    }
    for (int k = 0; k <= 31; ++k) {
        const double p = PoissonBinomialTail(chances, k);
        const double observed = atLeast[static_cast<size_t>(k)] / double{kRounds};
        EXPECT_NEAR(observed, p, 5 * std::sqrt(p * (1 - p) / kRounds) + 1e-9) << k;
    }
}

// The approximation used above kExactTailLimit periods, against the exact tail at that size.
TEST(PoissonBinomial, RefinedNormalApproximationIsCloseAtTheExactLimit) {
    struct Case {
        double lo, hi;
    };
    for (const Case c : {Case{0.5, 0.5}, Case{0.2, 0.8}, Case{0.45, 0.75}, Case{0.02, 0.2}}) {
        const std::vector<double> chances = RandomChances(5000, kExactTailLimit, c.lo, c.hi);
        double mu = 0, var = 0;
        for (double x : chances) mu += x, var += x * (1 - x);
        const double sigma = std::sqrt(var);
        // Tails of the exact distribution, from the far end.
        const std::vector<double> d = PoissonBinomialDistribution(chances);
        std::vector<double> tail(d.size() + 1, 0.0);
        for (size_t j = d.size(); j-- > 0;) tail[j] = tail[j + 1] + d[j];
        const int middle = static_cast<int>(mu);
        EXPECT_NEAR(PoissonBinomialTailExact(chances, middle), tail[static_cast<size_t>(middle)], 1e-12);
        double worst = 0;
        for (int k = static_cast<int>(mu - 6 * sigma); k <= static_cast<int>(mu + 6 * sigma); ++k)
            worst = std::max(worst,
                             std::fabs(PoissonBinomialTailApprox(chances, k) - tail[static_cast<size_t>(k)]));
        std::printf("chances %.2f..%.2f: largest error of the approximation %.2e\n", c.lo, c.hi, worst);
        EXPECT_LT(worst, 1e-4) << c.lo << ".." << c.hi;
    }
    // Certain outcomes have no spread.
    const std::vector<double> certain(kExactTailLimit + 1, 1.0);
    EXPECT_EQ(PoissonBinomialTailApprox(certain, kExactTailLimit + 1), 1.0);
    EXPECT_EQ(PoissonBinomialTailApprox(std::vector<double>(10, 0.0), 1), 0.0);
}

// log P(B1 + B2 >= k) for two binomials, in long double and logarithms throughout: the reference
// for the tails far beyond a double's direct sums.
long double LogAdd(long double a, long double b) {
    if (a < b) std::swap(a, b);
    return b == -INFINITY ? a : a + std::log1p(std::exp(b - a));
}

std::vector<long double> LogBinomial(int n, long double p) {
    std::vector<long double> out(static_cast<size_t>(n) + 1);
    for (int j = 0; j <= n; ++j)
        out[static_cast<size_t>(j)] = std::lgamma(n + 1.0L) - std::lgamma(j + 1.0L) -
                                      std::lgamma(n - j + 1.0L) + j * std::log(p) + (n - j) * std::log1p(-p);
    return out;
}

long double LogTwoBinomialTail(int n1, long double p1, int n2, long double p2, int k) {
    const std::vector<long double> first = LogBinomial(n1, p1);
    const std::vector<long double> second = LogBinomial(n2, p2);
    std::vector<long double> secondTail(second.size() + 1, -INFINITY);
    for (size_t j = second.size(); j-- > 0;) secondTail[j] = LogAdd(secondTail[j + 1], second[j]);
    long double total = -INFINITY;
    for (int a = 0; a <= n1; ++a)
        total = LogAdd(total, first[static_cast<size_t>(a)] +
                                  secondTail[static_cast<size_t>(std::clamp(k - a, 0, n2 + 1))]);
    return total;
}

std::vector<double> TwoChances(int n1, double p1, int n2, double p2) {
    std::vector<double> chances;
    for (int i = 0; i < std::max(n1, n2); ++i) {  // interleaved, as a view's periods come
        if (i < n1) chances.push_back(p1);
        if (i < n2) chances.push_back(p2);
    }
    return chances;
}

// Tails at any length and any depth, against logarithmic references: from a few thousand
// periods (where the direct sums stop) to 100,000, from the middle to below 1e-250.
TEST(PoissonBinomial, TailsStayExactAtEveryLengthAndDepth) {
    struct Case {
        int n1;
        double p1;
        int n2;
        double p2;
        int k;
    };
    const Case cases[] = {
        {2500, 0.731, 2501, 0.769, 3996},   // 1.3e-16, where a normal approximation gave 0
        {2500, 0.731, 2501, 0.769, 3750},   // near the middle
        {1000, 0.5, 0, 0.5, 990},           // 2.4e-278: short, but too deep for a direct sum
        {50000, 0.27, 50000, 0.73, 50000},  // the middle of 100,000 periods
        {50000, 0.27, 50000, 0.73, 51000},  // about 1e-12
        {50000, 0.27, 50000, 0.73, 55000},  // far below 1e-100
        {50000, 0.27, 50000, 0.73, 40000},  // nearly 1: the lower tail is tiny
        {60000, 0.5, 40000, 0.999, 70500},  // a chance near certainty
    };
    for (const Case& c : cases) {
        const std::vector<double> chances = TwoChances(c.n1, c.p1, c.n2, c.p2);
        const long double reference = std::exp(LogTwoBinomialTail(c.n1, c.p1, c.n2, c.p2, c.k));
        const double tail = PoissonBinomialTail(chances, c.k);
        EXPECT_NEAR(tail / reference, 1.0L, 1e-10)
            << c.n1 << "x" << c.p1 << " + " << c.n2 << "x" << c.p2 << ", k=" << c.k << ": " << tail
            << " against " << static_cast<double>(reference);
        std::printf("k=%d: %.6e, relative error %.1e\n", c.k, tail,
                    static_cast<double>(tail / reference - 1));
    }
    EXPECT_NEAR(PoissonBinomialTail(TwoChances(2500, 0.731, 2501, 0.769), 3996), 1.3e-16, 0.05e-16);
}

// Many distinct chances above the direct limit: the tilted sum against the period-by-period
// distribution, wherever the latter keeps its precision.
TEST(PoissonBinomial, DistinctChancesAboveTheDirectLimit) {
    const std::vector<double> chances = RandomChances(11, kExactTailLimit + 1000, 0.05, 0.95);
    const std::vector<double> d = PoissonBinomialDistribution(chances);
    std::vector<double> tail(d.size() + 1, 0.0);
    for (size_t j = d.size(); j-- > 0;) tail[j] = tail[j + 1] + d[j];
    for (int k = 2800; k <= 3600; k += 40) {
        const double t = tail[static_cast<size_t>(k)];
        EXPECT_NEAR(PoissonBinomialTail(chances, k), t, 1e-13 + 1e-9 * t) << k;
    }
}

// An outcome that can happen never has a tail of 0, however rare; one that cannot always has.
TEST(PoissonBinomial, OnlyImpossibleOutcomesHaveATailOfZero) {
    std::vector<double> half(100000, 0.5);
    EXPECT_EQ(PoissonBinomialTail(half, 100000), kSmallestTail);  // 2^-100000
    EXPECT_EQ(PoissonBinomialTail(half, 100001), 0.0);
    EXPECT_EQ(PoissonBinomialTail(std::vector<double>(2000, 0.5), 2000), kSmallestTail);
    half[7] = 0.0;  // one period that cannot be right
    EXPECT_EQ(PoissonBinomialTail(half, 100000), 0.0);
    EXPECT_EQ(PoissonBinomialTail(half, 99999), kSmallestTail);
    half[8] = 1.0;  // and one that cannot be wrong
    EXPECT_EQ(PoissonBinomialTail(half, 1), 1.0);
    EXPECT_EQ(PoissonBinomialTail(std::vector<double>(kExactTailLimit + 1, 1.0), kExactTailLimit + 1), 1.0);
    EXPECT_EQ(PoissonBinomialTail(std::vector<double>(kExactTailLimit + 1, 0.0), 1), 0.0);
}

TEST(PoissonBinomial, TailTextNeverShowsZeroForWhatCanHappen) {
    struct Case {
        double p;
        const char* text;
    };
    const Case cases[] = {{0.5, "0.5000"},
                          {1, "1.0000"},
                          {0.00012, "0.0001"},
                          {3.4e-7, "3.40e-07"},
                          {1.3e-16, "1.30e-16"},
                          {kSmallestTail, "< 1e-300"},
                          {0, "0"},
                          {NAN, "1.0000"}};
    for (const Case& c : cases) EXPECT_EQ(TailText(c.p), c.text) << c.p;
}

TEST(PoissonBinomial, FixedTailTextBoundsWhatItsDecimalsCannotShow) {
    struct Case {
        double p;
        int decimals;
        const char* text;
    };
    const Case cases[] = {{0.0123, 3, "0.012"},    {0.001, 3, "0.001"},          {0.00049, 3, "<0.001"},
                          {0.00004, 4, "<0.0001"}, {kSmallestTail, 3, "<0.001"}, {1, 4, "1.0000"},
                          {NAN, 4, "1.0000"}};
    for (const Case& c : cases) EXPECT_EQ(FixedTailText(c.p, c.decimals), c.text) << c.p;
}

TEST(RateInterval, WilsonScoreInterval) {
    const RateInterval a = WilsonInterval(15, 20);
    EXPECT_NEAR(a.low, 0.5313, 1e-4);
    EXPECT_NEAR(a.high, 0.8881, 1e-4);
    const RateInterval none = WilsonInterval(0, 10);
    EXPECT_EQ(none.low, 0.0);
    EXPECT_NEAR(none.high, 0.2775, 1e-4);
    const RateInterval all = WilsonInterval(10, 10);
    EXPECT_NEAR(all.low, 0.7225, 1e-4);
    EXPECT_DOUBLE_EQ(all.high, 1.0);
    const RateInterval empty = WilsonInterval(0, 0);
    EXPECT_EQ(empty.low, 0.0);
    EXPECT_EQ(empty.high, 1.0);
}

TEST(AssessRun, CountsRunsAndTheirChances) {
    // Newest first: right, right, wrong, right.
    const std::vector<JudgedPeriod> run = {{true, 0.5}, {true, 0.25}, {false, 0.75}, {true, 0.5}};
    const RunSignificance s = AssessRun(run);
    EXPECT_EQ(s.periods, 4);
    EXPECT_EQ(s.hits, 3);
    EXPECT_DOUBLE_EQ(s.expectedHits, 2.0);
    EXPECT_EQ(s.hitRun, 2);
    EXPECT_DOUBLE_EQ(s.hitRunChance, 0.125);
    EXPECT_EQ(s.missRun, 0);
    EXPECT_DOUBLE_EQ(s.missRunChance, 1.0);
    const std::vector<double> chances = {0.5, 0.25, 0.75, 0.5};
    EXPECT_DOUBLE_EQ(s.pValue, PoissonBinomialTailExact(chances, 3));
    EXPECT_DOUBLE_EQ(s.HitRate(), 0.75);
    EXPECT_DOUBLE_EQ(s.ChanceRate(), 0.5);

    const RunSignificance misses =
        AssessRun(std::vector<JudgedPeriod>{{false, 0.5}, {false, 0.75}, {true, 1}});
    EXPECT_EQ(misses.missRun, 2);
    EXPECT_DOUBLE_EQ(misses.missRunChance, 0.125);
    EXPECT_EQ(misses.hitRun, 0);

    const RunSignificance nothing = AssessRun({});
    EXPECT_EQ(nothing.periods, 0);
    EXPECT_EQ(nothing.pValue, 1.0);
    EXPECT_EQ(nothing.ChanceRate(), 0.0);
}

TEST(BenjaminiHochberg, AdjustsInTheGivenOrder) {
    const std::vector<double> p = {0.01, 0.04, 0.03, 0.005};
    const std::vector<double> adjusted = AdjustBenjaminiHochberg(p);
    ASSERT_EQ(adjusted.size(), 4u);
    EXPECT_DOUBLE_EQ(adjusted[0], 0.02);
    EXPECT_DOUBLE_EQ(adjusted[1], 0.04);
    EXPECT_DOUBLE_EQ(adjusted[2], 0.04);
    EXPECT_DOUBLE_EQ(adjusted[3], 0.02);
    // Ties, values that are not numbers (taken as 1), and the cap at 1.
    const std::vector<double> odd = AdjustBenjaminiHochberg(std::vector<double>{0.02, NAN, 0.02, 0.03, 2.0});
    EXPECT_DOUBLE_EQ(odd[0], 0.05);
    EXPECT_DOUBLE_EQ(odd[1], 1.0);
    EXPECT_DOUBLE_EQ(odd[2], 0.05);
    EXPECT_DOUBLE_EQ(odd[3], 0.05);
    EXPECT_DOUBLE_EQ(odd[4], 1.0);
    EXPECT_TRUE(AdjustBenjaminiHochberg({}).empty());
    EXPECT_TRUE(BetterThanChance(0.049));
    EXPECT_FALSE(BetterThanChance(0.05));
}

// Every figure, comparison and threshold against all 2^n outcomes walked as the plans count them.
TEST(ThresholdChance, MatchesEveryOutcomeWalkedByThePlanStatistics) {
    for (int n : {0, 1, 7}) {
        const std::vector<double> chances = RandomChances(static_cast<uint64_t>(n) + 3, n, 0.1, 0.9);
        // probability[metric][comparison][threshold]
        std::vector<double> expected(5 * 4 * 102, 0.0);
        for (uint32_t outcome = 0; outcome < (1u << n); ++outcome) {
            double p = 1;
            HitWalk walk;
            for (int k = n - 1; k >= 0; --k) {  // oldest first; bit k is period k + 1
                const bool hit = (outcome >> k) & 1;
                p *= hit ? chances[static_cast<size_t>(k)] : 1 - chances[static_cast<size_t>(k)];
                walk.Add(hit);
            }
            const HitStats stats = walk.Result(n);
            for (int m = 0; m < 5; ++m)
                for (int c = 0; c < 4; ++c)
                    for (int t = 0; t < 102; ++t)
                        if (MeetsThreshold(stats.Field(m), c, t))
                            expected[static_cast<size_t>((m * 4 + c) * 102 + t)] += p;
        }
        for (int m = 0; m < 5; ++m)
            for (int c = 0; c < 4; ++c)
                for (int t = 0; t < 102; ++t)
                    EXPECT_NEAR(ThresholdChance(chances, m, c, t),
                                expected[static_cast<size_t>((m * 4 + c) * 102 + t)], 1e-12)
                        << "n=" << n << " metric=" << m << " comparison=" << c << " threshold=" << t;
    }
    // A comparison outside the table marks nothing.
    EXPECT_EQ(ThresholdChance(std::vector<double>(5, 0.5), 0, 4, 0), 0.0);
}

}  // namespace
}  // namespace qivra
