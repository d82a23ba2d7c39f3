#pragma once
// Is the game fair? Goodness-of-fit of the drawn sums against their exact chances and of the
// drawn digits against uniform ones.

#include <array>
#include <cstdint>
#include <span>

#include "core/draw.hpp"
#include "stats/hit_chance.hpp"

namespace qivra {

struct FitTest {
    double statistic = 0;      // Pearson's chi-square
    int degreesOfFreedom = 0;  // cells with a chance, less one
    // P(chi-square >= statistic) on fair draws; 1 without draws. Like the tails, a value that is
    // positive but below kSmallestTail is returned as kSmallestTail.
    double pValue = 1;
    int64_t observations = 0;  // draws, or digits (three a draw)
    // The smallest expected count of a cell: below about 5 the p-value is only approximate (the
    // sums 0 and 27 have a chance of 1/1000 each).
    double smallestExpected = 0;
};

// Observed counts against each cell's chance (the chances sum to 1). A count in a cell without
// a chance makes the statistic infinite and the p-value 0. Cells and chances must be as many.
FitTest ChiSquareFit(std::span<const int64_t> observed, std::span<const double> chances);

// Sums 0..27 against SumTripleCounts() / 1000, and digits 0..9 (three per draw) against 1/10.
FitTest SumFairness(const std::array<int64_t, kSumCount>& sumCounts);
FitTest DigitFairness(const std::array<int64_t, 10>& digitCounts);

// The counts of a history's sums and of its digits.
std::array<int64_t, kSumCount> SumCounts(const DrawHistory& history);
std::array<int64_t, 10> DigitCounts(const DrawHistory& history);

// Q(a, x) = Gamma(a, x) / Gamma(a), the regularized upper incomplete gamma function, for a > 0
// (NaN otherwise); 1 for x <= 0.
double UpperRegularizedGamma(double a, double x);

// P(chi-square with df degrees of freedom >= statistic) = Q(df / 2, statistic / 2).
double ChiSquareTail(double statistic, int degreesOfFreedom);

}  // namespace qivra
