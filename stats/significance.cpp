#include "stats/significance.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>

#include "plans/hit_stats.hpp"

namespace qivra {
namespace {

constexpr double kInvSqrt2 = 0.70710678118654752440;
constexpr double kInvSqrt2Pi = 0.39894228040143267794;
// Direct sums below this may have lost terms to underflow.
constexpr double kDirectTailFloor = 1e-250;

double Clamp01(double p) { return std::isnan(p) ? 1.0 : std::clamp(p, 0.0, 1.0); }

// The distribution of a figure over its values 0..n (正确率 0..100).
std::vector<double> FigureDistribution(std::span<const double> chances, int metricIndex) {
    const size_t n = chances.size();
    switch (metricIndex) {
        case 0:
            return PoissonBinomialDistribution(chances);
        case 1: {
            std::vector<double> d = PoissonBinomialDistribution(chances);
            std::reverse(d.begin(), d.end());
            return d;
        }
        case 2: {
            std::vector<double> out(101, 0.0);
            if (n == 0) {
                out[0] = 1;
                return out;
            }
            const std::vector<double> d = PoissonBinomialDistribution(chances);
            for (size_t x = 0; x <= n; ++x) out[static_cast<size_t>(x * 100 / n)] += d[x];
            return out;
        }
        case 3:
        case 4: {
            // A run of r: the newest r periods go the run's way and period r + 1 (if any) does not.
            std::vector<double> out(n + 1, 0.0);
            double all = 1;
            for (size_t r = 0; r < n; ++r) {
                const double c = metricIndex == 3 ? chances[r] : 1 - chances[r];
                out[r] = all * (1 - c);
                all *= c;
            }
            out[n] = all;
            return out;
        }
        default:
            return {1.0};  // the figure reads 0
    }
}

// Binomial(n, p) probabilities, worked outward from the mode so that nothing underflows
// before it is negligible.
void BinomialDistribution(int n, double p, std::vector<double>& d) {
    d.assign(static_cast<size_t>(n) + 1, 0.0);
    if (p <= 0 || p >= 1) {
        d[p <= 0 ? 0 : static_cast<size_t>(n)] = 1;
        return;
    }
    const double q = 1 - p;
    const int mode = std::min(n, static_cast<int>(std::floor((n + 1) * p)));
    d[static_cast<size_t>(mode)] =
        std::exp(std::lgamma(n + 1.0) - std::lgamma(mode + 1.0) - std::lgamma(n - mode + 1.0) +
                 mode * std::log(p) + (n - mode) * std::log(q));
    const double odds = p / q;
    for (int j = mode; j < n; ++j)
        d[static_cast<size_t>(j) + 1] = d[static_cast<size_t>(j)] * (n - j) / (j + 1.0) * odds;
    for (int j = mode; j > 0; --j)
        d[static_cast<size_t>(j) - 1] = d[static_cast<size_t>(j)] * j / (n - j + 1.0) / odds;
}

// A view's forecasts have a few distinct chances (a kind has two to four), so the count of hits
// is a sum of a few binomials: their convolution, and the tail of the last one, cost far less
// than adding the periods one by one. nullopt when there are too many distinct chances.
std::optional<double> GroupedTail(std::span<const double> chances, int k) {
    constexpr size_t kMaxGroups = 6;
    std::array<double, kMaxGroups> value{};
    std::array<int, kMaxGroups> count{};
    size_t groups = 0;
    for (const double raw : chances) {
        const double c = Clamp01(raw);
        size_t g = 0;
        while (g < groups && value[g] != c) ++g;
        if (g == groups) {
            if (groups == kMaxGroups) return std::nullopt;
            value[groups++] = c;
        }
        ++count[g];
    }
    // Scratch kept per thread: a page of figures asks for hundreds of tails.
    thread_local std::vector<double> head, sum, b, lastTail;
    head.assign(1, 1.0);
    for (size_t g = 0; g + 1 < groups; ++g) {
        BinomialDistribution(count[g], value[g], b);
        sum.assign(head.size() + b.size() - 1, 0.0);
        for (size_t i = 0; i < head.size(); ++i)
            for (size_t j = 0; j < b.size(); ++j) sum[i + j] += head[i] * b[j];
        head.swap(sum);
    }
    // P(head + last >= k) = sum over a of P(head = a) P(last >= k - a).
    BinomialDistribution(count[groups - 1], value[groups - 1], b);
    lastTail.assign(b.size() + 1, 0.0);
    for (size_t j = b.size(); j-- > 0;) lastTail[j] = lastTail[j + 1] + b[j];
    double tail = 0;
    for (size_t a = head.size(); a-- > 0;) {
        const int64_t need = int64_t{k} - static_cast<int64_t>(a);
        if (need >= static_cast<int64_t>(lastTail.size())) break;
        tail += head[a] * lastTail[static_cast<size_t>(std::max<int64_t>(need, 0))];
    }
    return std::min(tail, 1.0);
}

// Far tails of a sum of binomials, exact to far below a double's precision at any length. The
// trials are tilted by e^(theta j) so that the sum's mean sits at the point asked about; there
// every group's distribution is a binomial concentrated within a few hundred values, their
// convolution stays within double range, and the tail is
//   P(S >= t) = M(theta) e^(-theta t) sum_(j >= t) P_theta(S = j) e^(-theta (j - t))
// (the lower tail the same way with theta < 0), with log M(theta) = sum n log(1 - p + p e^theta).
// Mass beyond kTiltSpan standard deviations of a tilted distribution is below 1e-30 of what is
// kept, so it is dropped.
constexpr double kTiltSpan = 12;
constexpr int64_t kTiltSlack = 16;

struct ChanceGroup {
    double chance;
    int64_t count;
};

// Distinct chances and how often each comes: a short list while there are few, sorting beyond.
std::vector<ChanceGroup> GroupChances(std::span<const double> chances) {
    constexpr size_t kListed = 32;
    std::vector<ChanceGroup> groups;
    for (const double raw : chances) {
        const double c = Clamp01(raw);
        auto it =
            std::find_if(groups.begin(), groups.end(), [c](const ChanceGroup& g) { return g.chance == c; });
        if (it != groups.end()) {
            ++it->count;
            continue;
        }
        if (groups.size() == kListed) {
            std::vector<double> sorted(chances.size());
            std::transform(chances.begin(), chances.end(), sorted.begin(), Clamp01);
            std::sort(sorted.begin(), sorted.end());
            groups.clear();
            for (const double v : sorted) {
                if (groups.empty() || groups.back().chance != v) groups.push_back({v, 0});
                ++groups.back().count;
            }
            return groups;
        }
        groups.push_back({c, 1});
    }
    return groups;
}

// The chance of a trial tilted by theta: p e^theta / (1 - p + p e^theta).
double TiltedChance(double p, double theta) { return 1 / (1 + (1 - p) / p * std::exp(-theta)); }

// log(1 - p + p e^theta), written so that neither term overflows.
double LogTilt(double p, double theta) {
    return theta > 0 ? theta + std::log(p + (1 - p) * std::exp(-theta))
                     : std::log(1 - p + p * std::exp(theta));
}

double TiltedMean(const std::vector<ChanceGroup>& groups, double theta) {
    double mean = 0;
    for (const ChanceGroup& g : groups) mean += static_cast<double>(g.count) * TiltedChance(g.chance, theta);
    return mean;
}

// A theta whose tilted mean is near t (0 < t < n). Any theta gives the exact identity; a close
// one only keeps the mass where the tail is read.
double TiltFor(const std::vector<ChanceGroup>& groups, double t) {
    double lo = -1, hi = 1;
    while (TiltedMean(groups, lo) > t && lo > -2000) lo *= 2;
    while (TiltedMean(groups, hi) < t && hi < 2000) hi *= 2;
    double mid = 0.5 * (lo + hi);
    for (int i = 0; i < 200 && hi - lo > 1e-12; ++i, mid = 0.5 * (lo + hi)) {
        const double mean = TiltedMean(groups, mid);
        if (std::fabs(mean - t) < 0.25) break;
        (mean < t ? lo : hi) = mid;
    }
    return mid;
}

// A distribution over first, first + 1, ... (values below first have no mass).
struct Window {
    int64_t first = 0;
    std::vector<double> mass;
};

// Binomial(n, p) over mode -/+ span, scaled to sum to 1 there.
Window BinomialWindow(int64_t n, double p) {
    const double sd = std::sqrt(static_cast<double>(n) * p * (1 - p));
    const auto span = static_cast<int64_t>(std::ceil(kTiltSpan * sd)) + kTiltSlack;
    const int64_t mode =
        std::clamp<int64_t>(static_cast<int64_t>(std::floor(static_cast<double>(n + 1) * p)), 0, n);
    Window w;
    w.first = std::max<int64_t>(0, mode - span);
    const int64_t last = std::min<int64_t>(n, mode + span);
    w.mass.assign(static_cast<size_t>(last - w.first + 1), 0.0);
    const double odds = p / (1 - p);
    const auto at = [&](int64_t j) -> double& { return w.mass[static_cast<size_t>(j - w.first)]; };
    at(mode) = 1;
    for (int64_t j = mode; j < last; ++j)
        at(j + 1) = at(j) * static_cast<double>(n - j) / static_cast<double>(j + 1) * odds;
    for (int64_t j = mode; j > w.first; --j)
        at(j - 1) = at(j) * static_cast<double>(j) / static_cast<double>(n - j + 1) / odds;
    double total = 0;
    for (const double m : w.mass) total += m;
    for (double& m : w.mass) m /= total;
    return w;
}

Window Convolve(const Window& a, const Window& b) {
    Window out;
    out.first = a.first + b.first;
    out.mass.assign(a.mass.size() + b.mass.size() - 1, 0.0);
    for (size_t i = 0; i < a.mass.size(); ++i) {
        const double x = a.mass[i];
        if (x == 0) continue;
        double* __restrict to = out.mass.data() + i;
        const double* __restrict from = b.mass.data();
        for (size_t j = 0; j < b.mass.size(); ++j) to[j] += x * from[j];
    }
    return out;
}

// Drops what lies beyond the span around mean.
void Trim(Window& w, double mean, double sd) {
    const double span = kTiltSpan * sd + static_cast<double>(kTiltSlack);
    const int64_t from = std::max(w.first, static_cast<int64_t>(std::floor(mean - span)));
    const int64_t to = std::min<int64_t>(w.first + static_cast<int64_t>(w.mass.size()) - 1,
                                         static_cast<int64_t>(std::ceil(mean + span)));
    if (from > to) return;
    w.mass.erase(w.mass.begin() + (to - w.first + 1), w.mass.end());
    w.mass.erase(w.mass.begin(), w.mass.begin() + (from - w.first));
    w.first = from;
}

// log P(S >= t) when upper, log P(S <= t) otherwise, for 0 < t < n.
double LogTiltedTail(const std::vector<ChanceGroup>& groups, int64_t t, bool upper) {
    const double theta = TiltFor(groups, static_cast<double>(t));
    Window head;
    head.mass = {1.0};
    Window last;
    last.mass = {1.0};
    double mean = 0, variance = 0, logM = 0;
    for (const ChanceGroup& g : groups) {
        const double p = TiltedChance(g.chance, theta);
        const double n = static_cast<double>(g.count);
        logM += n * LogTilt(g.chance, theta);
        if (p <= 0 || p >= 1) {  // tilted to a certainty: only a shift
            if (p >= 1) head.first += g.count;
            mean += p >= 1 ? n : 0;
            continue;
        }
        // Every group but the last is convolved into the head; the last only meets the tail.
        if (last.mass.size() > 1 || last.first > 0) {
            head = Convolve(head, last);
            Trim(head, mean, std::sqrt(variance));
        }
        mean += n * p;
        variance += n * p * (1 - p);
        last = BinomialWindow(g.count, p);
    }
    // sum over x + y on the tail side of H(x) L(y) e^(-theta (x + y - t)), each weight at most 1:
    // R(m) = sum over y on the tail side of m of L(y) e^(-theta (y - m)), by recurrence over y.
    const int64_t lastFirst = last.first;
    const int64_t lastEnd = last.first + static_cast<int64_t>(last.mass.size()) - 1;
    std::vector<double> r(last.mass.size());
    const double step = std::exp(upper ? -theta : theta);
    if (upper) {
        double running = 0;
        for (size_t i = last.mass.size(); i-- > 0;) r[i] = running = last.mass[i] + step * running;
    } else {
        double running = 0;
        for (size_t i = 0; i < last.mass.size(); ++i) r[i] = running = last.mass[i] + step * running;
    }
    const auto R = [&](int64_t m) {
        if (upper) {
            if (m > lastEnd) return 0.0;
            if (m < lastFirst) return std::exp(-theta * static_cast<double>(lastFirst - m)) * r.front();
        } else {
            if (m < lastFirst) return 0.0;
            if (m > lastEnd) return std::exp(theta * static_cast<double>(m - lastEnd)) * r.back();
        }
        return r[static_cast<size_t>(m - lastFirst)];
    };
    double sum = 0;
    for (size_t i = 0; i < head.mass.size(); ++i)
        if (head.mass[i] != 0) sum += head.mass[i] * R(t - (head.first + static_cast<int64_t>(i)));
    return logM - theta * static_cast<double>(t) + std::log(sum);
}

// P(X >= k) for any number of trials, by tilting; kSmallestTail for an outcome that can happen
// but is rarer than that.
double TiltedTail(std::span<const double> chances, int k) {
    std::vector<ChanceGroup> groups = GroupChances(chances);
    // Certain trials only move k; impossible ones add nothing.
    int64_t need = k;
    int64_t n = 0;
    double logAll = 0, logNone = 0, mean = 0;
    std::erase_if(groups, [&](const ChanceGroup& g) {
        if (g.chance >= 1) need -= g.count;
        if (g.chance <= 0 || g.chance >= 1) return true;
        n += g.count;
        mean += static_cast<double>(g.count) * g.chance;
        logAll += static_cast<double>(g.count) * std::log(g.chance);
        logNone += static_cast<double>(g.count) * std::log1p(-g.chance);
        return false;
    });
    if (need <= 0) return 1;
    if (need > n) return 0;
    double tail;
    if (static_cast<double>(need) > mean) {
        tail = std::exp(need == n ? logAll : LogTiltedTail(groups, need, true));
    } else {
        // P(X >= need) = 1 - P(X <= need - 1); the lower tail is small here.
        tail = 1 - std::exp(need == 1 ? logNone : LogTiltedTail(groups, need - 1, false));
    }
    return std::clamp(tail, kSmallestTail, 1.0);
}
}  // namespace

std::vector<double> PoissonBinomialDistribution(std::span<const double> chances) {
    // Two buffers, so that each step is a plain loop over independent elements.
    std::vector<double> d(chances.size() + 1, 0.0);
    std::vector<double> next(chances.size() + 1, 0.0);
    d[0] = 1;
    size_t top = 0;
    for (const double raw : chances) {
        const double c = Clamp01(raw);
        const double q = 1 - c;
        const double* __restrict from = d.data();
        double* __restrict to = next.data();
        to[0] = from[0] * q;
        for (size_t j = 1; j <= top; ++j) to[j] = from[j] * q + from[j - 1] * c;
        ++top;
        to[top] = from[top - 1] * c;
        d.swap(next);
    }
    return d;
}

double PoissonBinomialTailExact(std::span<const double> chances, int k) {
    if (k <= 0) return 1;
    if (static_cast<size_t>(k) > chances.size()) return 0;
    if (chances.size() > static_cast<size_t>(kExactTailLimit)) return TiltedTail(chances, k);
    double tail = 0;
    if (const auto grouped = GroupedTail(chances, k)) {
        tail = *grouped;
    } else {
        const std::vector<double> d = PoissonBinomialDistribution(chances);
        // From the far end: the small terms are added first.
        for (size_t j = d.size() - 1; j >= static_cast<size_t>(k); --j) tail += d[j];
    }
    // Summed directly, terms below a double's range are lost; the tilted sum keeps them.
    if (tail < kDirectTailFloor) return TiltedTail(chances, k);
    return std::min(tail, 1.0);
}

double PoissonBinomialTailApprox(std::span<const double> chances, int k) {
    if (k <= 0) return 1;
    if (static_cast<size_t>(k) > chances.size()) return 0;
    double mu = 0, variance = 0, third = 0;
    for (const double raw : chances) {
        const double c = Clamp01(raw);
        mu += c;
        variance += c * (1 - c);
        third += c * (1 - c) * (1 - 2 * c);
    }
    if (variance <= 0) return k <= std::lround(mu) ? 1.0 : 0.0;
    const double sigma = std::sqrt(variance);
    const double gamma = third / (variance * sigma);
    // P(X >= k) = 1 - P(X <= k - 1), written with the upper normal tail to keep small values exact.
    const double x = (k - 0.5 - mu) / sigma;
    const double upper = 0.5 * std::erfc(x * kInvSqrt2);
    const double density = kInvSqrt2Pi * std::exp(-0.5 * x * x);
    return Clamp01(upper - gamma * (1 - x * x) * density / 6);
}

double PoissonBinomialTail(std::span<const double> chances, int k) {
    return PoissonBinomialTailExact(chances, k);
}

std::string TailText(double p) {
    if (std::isnan(p)) return "1.0000";
    if (p <= 0) return "0";
    if (p <= kSmallestTail) return "< 1e-300";
    char buf[64];
    std::snprintf(buf, sizeof buf, p < 1e-4 ? "%.2e" : "%.4f", p);
    return buf;
}

std::string FixedTailText(double p, int decimals) {
    decimals = std::clamp(decimals, 1, 12);
    if (std::isnan(p)) p = 1;
    const double smallest = std::pow(10.0, -decimals);
    char buf[64];
    if (p < smallest) {
        std::snprintf(buf, sizeof buf, "<%.*f", decimals, smallest);
    } else {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, p);
    }
    return buf;
}

RateInterval WilsonInterval(int hits, int periods, double z) {
    if (periods <= 0) return {};
    const double n = periods;
    const double p = std::clamp(static_cast<double>(hits) / n, 0.0, 1.0);
    const double z2 = z * z;
    const double denominator = 1 + z2 / n;
    const double centre = (p + z2 / (2 * n)) / denominator;
    const double half = z * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / denominator;
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

RunSignificance AssessRun(std::span<const JudgedPeriod> newestFirst) {
    RunSignificance s;
    s.periods = static_cast<int>(newestFirst.size());
    std::vector<double>& chances = s.chances;
    chances.reserve(newestFirst.size());
    for (const JudgedPeriod& p : newestFirst) {
        chances.push_back(Clamp01(p.chance));
        s.hits += p.hit ? 1 : 0;
        s.expectedHits += chances.back();
    }
    s.pValue = PoissonBinomialTail(chances, s.hits);
    s.rate = WilsonInterval(s.hits, s.periods);
    for (size_t i = 0; i < newestFirst.size() && newestFirst[i].hit; ++i) {
        ++s.hitRun;
        s.hitRunChance *= chances[i];
    }
    for (size_t i = 0; i < newestFirst.size() && !newestFirst[i].hit; ++i) {
        ++s.missRun;
        s.missRunChance *= 1 - chances[i];
    }
    return s;
}

std::vector<double> AdjustBenjaminiHochberg(std::span<const double> pValues) {
    const size_t m = pValues.size();
    std::vector<double> p(m);
    for (size_t i = 0; i < m; ++i) p[i] = Clamp01(pValues[i]);
    std::vector<size_t> order(m);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted(m, 1.0);
    double running = 1;
    for (size_t r = m; r-- > 0;) {
        running = std::min(running, p[order[r]] * static_cast<double>(m) / static_cast<double>(r + 1));
        adjusted[order[r]] = running;
    }
    return adjusted;
}

double ThresholdChance(std::span<const double> chancesNewestFirst, int metricIndex, int comparisonIndex,
                       int threshold) {
    const std::vector<double> d = FigureDistribution(chancesNewestFirst, metricIndex);
    double total = 0;
    for (size_t v = 0; v < d.size(); ++v)
        if (MeetsThreshold(static_cast<int32_t>(v), comparisonIndex, threshold)) total += d[v];
    return std::min(total, 1.0);
}

}  // namespace qivra
