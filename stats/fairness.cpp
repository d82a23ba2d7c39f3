/*
 * Tests drawn sums and digits for goodness of fit. The count functions tally a history into cells,
 * and SumFairness and DigitFairness give each cell its chance. ChiSquareFit forms Pearson's
 * statistic and turns it into a p-value through ChiSquareTail, which evaluates the regularized
 * upper incomplete gamma function with a power series below x = a + 1 and a Lentz continued
 * fraction at or above it, both scaled by one log-space prefactor.
 */
#include "stats/fairness.hpp"

#include <cmath>
#include <limits>

#include "stats/significance.hpp"

namespace qivra {
namespace {

// Both expansions stop once a step changes the result by less than one rounding unit; kMaxTerms
// caps the loops if that never happens.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr int kMaxTerms = 100000;

// log of x^a e^-x / Gamma(a), the factor both expansions share.
double LogPrefactor(double a, double x) { return a * std::log(x) - x - std::lgamma(a); }

// The series of P(a, x), good for x < a + 1: returns the sum without the prefactor.
double LowerSeries(double a, double x) {
    // Term n is x^n / (a (a+1) ... (a+n)); for a = 1, x = 1 the sum is 1 + 1/2 + 1/6 + ... = e -
    // 1, and 1 - e^-1 (e - 1) gives Q = e^-1.
    double term = 1 / a, sum = term;
    for (int n = 1; n < kMaxTerms; ++n) {
        term *= x / (a + n);
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * kEpsilon) break;
    }
    return sum;
}

// The continued fraction of Q(a, x) by the modified Lentz method, good for x >= a + 1: returns
// the fraction without the prefactor.
double UpperFraction(double a, double x) {
    // kTiny replaces a zero denominator, and c starting at 1/kTiny makes the first c step come out
    // as b.
    constexpr double kTiny = 1e-300;
    double b = x + 1 - a;
    double c = 1 / kTiny;
    double d = 1 / b;
    double h = d;
    for (int i = 1; i < kMaxTerms; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1) < kEpsilon) break;
    }
    return h;
}

}  // namespace

double UpperRegularizedGamma(double a, double x) {
    if (!(a > 0) || std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
    if (x <= 0) return 1;
    if (std::isinf(x)) return 0;
    // Subtracting from 1 can round below 0, hence the floor; at or above a + 1 the fraction gives
    // Q directly without that cancellation.
    if (x < a + 1) return std::max(0.0, 1 - std::exp(LogPrefactor(a, x)) * LowerSeries(a, x));
    // Far out the value leaves a double's range; like a tail it is then bounded, not 0.
    const double logQ = LogPrefactor(a, x) + std::log(UpperFraction(a, x));
    return std::max(std::exp(logQ), kSmallestTail);
}

double ChiSquareTail(double statistic, int degreesOfFreedom) {
    // With fewer than one degree of freedom there is nothing to test. With df = 2 the tail is
    // e^(-statistic/2): a statistic of 2 gives about 0.368.
    if (degreesOfFreedom < 1) return 1;
    return UpperRegularizedGamma(0.5 * degreesOfFreedom, 0.5 * statistic);
}

FitTest ChiSquareFit(std::span<const int64_t> observed, std::span<const double> chances) {
    FitTest fit;
    if (observed.size() != chances.size()) return fit;
    int cells = 0;
    for (size_t i = 0; i < observed.size(); ++i) {
        fit.observations += observed[i];
        cells += chances[i] > 0 ? 1 : 0;
    }
    // A cell whose chance is zero, negative or NaN adds no degree of freedom; ten digit cells give
    // 9.
    fit.degreesOfFreedom = std::max(cells - 1, 0);
    if (fit.observations <= 0) return fit;
    const double total = static_cast<double>(fit.observations);
    fit.smallestExpected = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < observed.size(); ++i) {
        const double o = static_cast<double>(observed[i]);
        if (!(chances[i] > 0)) {
            // The infinite statistic becomes a p-value of 0 only when degreesOfFreedom is at least
            // 1; ChiSquareTail returns 1 otherwise.
            if (o > 0) fit.statistic = std::numeric_limits<double>::infinity();
            continue;
        }
        const double e = total * chances[i];
        fit.smallestExpected = std::min(fit.smallestExpected, e);
        // Example: 30 digits expect 3 per cell, and a digit seen 6 times adds (6 - 3)^2 / 3 = 3.
        fit.statistic += (o - e) * (o - e) / e;
    }
    fit.pValue = ChiSquareTail(fit.statistic, fit.degreesOfFreedom);
    return fit;
}

FitTest SumFairness(const std::array<int64_t, kSumCount>& sumCounts) {
    std::array<double, kSumCount> chances{};
    for (size_t s = 0; s < chances.size(); ++s)
        chances[s] = SumTripleCounts()[s] / static_cast<double>(kDigitTriples);
    return ChiSquareFit(sumCounts, chances);
}

FitTest DigitFairness(const std::array<int64_t, 10>& digitCounts) {
    std::array<double, 10> chances{};
    chances.fill(0.1);
    return ChiSquareFit(digitCounts, chances);
}

std::array<int64_t, kSumCount> SumCounts(const DrawHistory& history) {
    std::array<int64_t, kSumCount> counts{};
    for (const DrawRecord& d : history.records())
        if (d.sum >= 0 && d.sum < kSumCount) ++counts[static_cast<size_t>(d.sum)];
    return counts;
}

std::array<int64_t, 10> DigitCounts(const DrawHistory& history) {
    std::array<int64_t, 10> counts{};
    for (const DrawRecord& d : history.records())
        for (const int32_t digit : {d.digit1, d.digit2, d.digit3})
            if (digit >= 0 && digit <= 9) ++counts[static_cast<size_t>(digit)];
    return counts;
}

}  // namespace qivra
