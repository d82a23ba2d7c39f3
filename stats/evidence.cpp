#include "stats/evidence.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace qivra {
namespace {

constexpr size_t kBets = kEvidenceBets.size();
using LogFactors = std::array<double, kBets>;

// With q = p + d (1 - p): a hit multiplies by q / p = 1 + d (1 - p) / p, a miss by
// (1 - q) / (1 - p) = 1 - d whatever the chance.
LogFactors HitLogFactors(double chance) {
    LogFactors f{};
    for (size_t b = 0; b < kBets; ++b) f[b] = std::log1p(kEvidenceBets[b] * (1 - chance) / chance);
    return f;
}

const LogFactors& MissLogFactors() {
    static const LogFactors f = [] {
        LogFactors m{};
        for (size_t b = 0; b < kBets; ++b) m[b] = std::log1p(-kEvidenceBets[b]);
        return m;
    }();
    return f;
}

// A family is judged period after period with the few chances its play types have, so the
// logarithms of the chances seen are kept per thread, one slot per chance by its bits.
const LogFactors& CachedHitLogFactors(double chance) {
    struct Entry {
        double chance = -1;
        LogFactors factors{};
    };
    constexpr size_t kSlots = 128;
    thread_local std::array<Entry, kSlots> cache;
    const uint64_t bits = std::bit_cast<uint64_t>(chance);
    Entry& e = cache[static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 57)];
    if (e.chance != chance) {
        e.chance = chance;
        e.factors = HitLogFactors(chance);
    }
    return e.factors;
}

double Threshold(size_t family, size_t k, double level) {
    return static_cast<double>(family) / (level * static_cast<double>(k));
}

double Sanitised(double e) {
    if (std::isnan(e)) return 1;
    return std::max(e, 0.0);
}

// k* of e-BH, in linear time: each value stands for every k from the smallest whose threshold it
// meets, and k* is the largest k that at least k values stand for.
size_t LargestMarkedCount(std::span<const double> evidence, double level) {
    const size_t family = evidence.size();
    if (family == 0 || !(level > 0)) return 0;
    std::vector<size_t> from(family + 1, 0);  // from[k]: values whose smallest k is k
    for (const double raw : evidence) {
        const double e = Sanitised(raw);
        if (!(e >= Threshold(family, family, level))) continue;
        double guess = std::ceil(static_cast<double>(family) / (level * e));
        size_t k = static_cast<size_t>(std::clamp(guess, 1.0, static_cast<double>(family)));
        // The guess may be one off by rounding; the thresholds themselves decide.
        while (k > 1 && e >= Threshold(family, k - 1, level)) --k;
        while (k < family && e < Threshold(family, k, level)) ++k;
        ++from[k];
    }
    size_t best = 0, count = 0;
    for (size_t k = 1; k <= family; ++k) {
        count += from[k];
        if (count >= k) best = k;
    }
    return best;
}

}  // namespace

void EvidenceState::Add(bool hit, double chance) {
    if (!(chance > 0 && chance < 1)) return;
    const LogFactors& f = hit ? CachedHitLogFactors(chance) : MissLogFactors();
    double largest = -std::numeric_limits<double>::infinity();
    for (size_t b = 0; b < kBets; ++b) {
        logWealth_[b] += f[b];
        largest = std::max(largest, logWealth_[b]);
    }
    largestLog_ = largest;
    ++periods_;
}

double EvidenceState::LogValue() const {
    // log of the mean of exp(logWealth), led by the largest so nothing overflows.
    double sum = 0;
    for (const double l : logWealth_) sum += std::exp(l - largestLog_);
    return largestLog_ + std::log(sum / static_cast<double>(kBets));
}

double EvidenceState::Value() const { return std::exp(LogValue()); }

EvidenceState EvidenceOver(std::span<const JudgedPeriod> oldestFirst) {
    EvidenceState state;
    for (const JudgedPeriod& p : oldestFirst) state.Add(p);
    return state;
}

std::vector<bool> MarkByEvidence(std::span<const double> evidence, double level) {
    std::vector<bool> marked(evidence.size(), false);
    const size_t k = LargestMarkedCount(evidence, level);
    if (k == 0) return marked;
    const double threshold = Threshold(evidence.size(), k, level);
    for (size_t i = 0; i < evidence.size(); ++i) marked[i] = Sanitised(evidence[i]) >= threshold;
    return marked;
}

bool AnyMarkedByEvidence(std::span<const double> evidence, double level) {
    return LargestMarkedCount(evidence, level) > 0;
}

}  // namespace qivra
