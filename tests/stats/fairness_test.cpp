#include "stats/fairness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/significance.hpp"
#include "stats_fixture.hpp"

namespace qivra {
namespace {

// Q(a, x) in closed form where a is a whole or half number, in long double:
// e^-x sum_(k<n) x^k / k! for a = n, and erfc(sqrt x) + e^-x sum_(k<n) x^(k+1/2) / Gamma(k+3/2)
// for a = n + 1/2.
double ClosedFormQ(double a, double x) {
    const long double lx = x;
    long double sum = 0;
    if (std::floor(a) == a) {
        long double term = 1;
        for (int k = 0; k < static_cast<int>(a); ++k) {
            sum += term;
            term *= lx / (k + 1);
        }
        return static_cast<double>(std::exp(-lx) * sum);
    }
    long double term = std::sqrt(lx) / std::tgamma(1.5L);
    for (int k = 0; k < static_cast<int>(a); ++k) {
        sum += term;
        term *= lx / (k + 1.5L);
    }
    return static_cast<double>(std::erfc(std::sqrt(lx)) + std::exp(-lx) * sum);
}

TEST(Fairness, UpperIncompleteGammaMatchesClosedForms) {
    for (const double a : {0.5, 1.0, 2.5, 4.5, 13.5, 14.0, 40.0})
        for (const double x : {0.01, 0.5, 1.0, 3.0, 4.5, 10.0, 13.0, 14.5, 20.0, 40.0, 60.0, 200.0}) {
            const double expected = ClosedFormQ(a, x);
            EXPECT_NEAR(UpperRegularizedGamma(a, x), expected, 1e-14 + 1e-11 * expected)
                << "a=" << a << " x=" << x;
        }
    EXPECT_EQ(UpperRegularizedGamma(3, 0), 1.0);
    EXPECT_EQ(UpperRegularizedGamma(3, -1), 1.0);
    EXPECT_TRUE(std::isnan(UpperRegularizedGamma(0, 1)));
    EXPECT_EQ(UpperRegularizedGamma(2, 1e6), kSmallestTail);  // e^-1000000: bounded, not 0
}

// The critical values every chi-square table prints.
TEST(Fairness, ChiSquareTailsAtTabulatedCriticalValues) {
    struct Case {
        int df;
        double statistic, p;
    };
    for (const Case c : {Case{9, 16.919, 0.05}, Case{9, 21.666, 0.01}, Case{27, 40.113, 0.05},
                         Case{27, 46.963, 0.01}, Case{1, 3.841, 0.05}, Case{2, 5.991, 0.05}})
        EXPECT_NEAR(ChiSquareTail(c.statistic, c.df), c.p, 2e-5) << c.df << " " << c.statistic;
}

TEST(Fairness, DigitAndSumCountsAgainstTheirChances) {
    // 100 digits, 20 zeros and no ones: (10^2 + 10^2) / 10 = 20 on 9 degrees of freedom.
    const FitTest skewed = DigitFairness({20, 0, 10, 10, 10, 10, 10, 10, 10, 10});
    EXPECT_DOUBLE_EQ(skewed.statistic, 20);
    EXPECT_EQ(skewed.degreesOfFreedom, 9);
    EXPECT_NEAR(skewed.pValue, ClosedFormQ(4.5, 10), 1e-14);
    EXPECT_EQ(skewed.observations, 100);

    // Counts exactly in proportion to the triples of each sum fit perfectly.
    std::array<int64_t, kSumCount> exact{};
    for (size_t s = 0; s < exact.size(); ++s) exact[s] = SumTripleCounts()[s] * 3;
    const FitTest perfect = SumFairness(exact);
    EXPECT_NEAR(perfect.statistic, 0, 1e-9);
    EXPECT_EQ(perfect.degreesOfFreedom, 27);
    EXPECT_NEAR(perfect.pValue, 1, 1e-12);
    EXPECT_DOUBLE_EQ(perfect.smallestExpected, 3);

    const FitTest none = SumFairness({});
    EXPECT_EQ(none.pValue, 1);
    EXPECT_EQ(none.statistic, 0);

    // A count where a cell has no chance cannot be fair.
    const std::vector<int64_t> observed = {5, 5, 1};
    const std::vector<double> chances = {0.5, 0.5, 0};
    EXPECT_EQ(ChiSquareFit(observed, chances).pValue, 0.0);
}

// The service's fair draws pass; its biased ones (high sums at 0.6) fail the sum test and, as
// the digits of high sums are larger, the digit test.
TEST(Fairness, TellsTheBiasedServiceFromTheFairOne) {
    const DrawHistory fair = testing::ServiceHistory(31, 5000);
    EXPECT_GT(SumFairness(SumCounts(fair)).pValue, 0.001);
    EXPECT_GT(DigitFairness(DigitCounts(fair)).pValue, 0.001);
    EXPECT_EQ(DigitFairness(DigitCounts(fair)).observations, 15000);
    const DrawHistory biased = testing::ServiceHistory(31, 5000, DrawBias{0, 14, 0.6});
    EXPECT_LT(SumFairness(SumCounts(biased)).pValue, 1e-6);
    EXPECT_LT(DigitFairness(DigitCounts(biased)).pValue, 1e-6);
}

}  // namespace
}  // namespace qivra
