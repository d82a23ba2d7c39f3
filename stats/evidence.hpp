#pragma once
// Evidence that a forecast does better than its chance, valid however long one watches: a test
// martingale per hypothesis (a plan or stored algorithm in one play type), betting period by
// period against the period's exact chance, and the e-BH selection across the whole family.
// Under fair draws the chance that any hypothesis is ever marked stays at or below the level.

#include <array>
#include <span>
#include <vector>

#include "stats/significance.hpp"

namespace qivra {

// The bets: period s is backed to be right with q = p + d (1 - p) for each d, one bettor each,
// and the evidence is the bettors' average wealth. Small d catches a slight edge slowly, large d
// a strong edge quickly; the average pays for not knowing which in advance.
inline constexpr std::array<double, 4> kEvidenceBets = {0.02, 0.05, 0.1, 0.2};

class EvidenceState {
public:
    // One judged period, in time order (oldest first). A chance of 0 or 1, or one that is not a
    // number, bets nothing: the outcome was certain, so it tells nothing.
    void Add(bool hit, double chance);
    void Add(const JudgedPeriod& period) { Add(period.hit, period.chance); }

    // E_t, the average wealth (1 before any period). May be +inf when the logarithm passes the
    // range of a double; LogValue stays exact.
    double Value() const;
    double LogValue() const;
    // log of the richest bettor's wealth: Value() <= exp(LogUpperBound()), at the cost of one
    // comparison, for screening a large family before computing its values.
    double LogUpperBound() const { return largestLog_; }
    int Periods() const { return periods_; }

private:
    std::array<double, kEvidenceBets.size()> logWealth_{};
    double largestLog_ = 0;
    int periods_ = 0;  // periods that bet
};

// The evidence of judged periods given oldest first.
EvidenceState EvidenceOver(std::span<const JudgedPeriod> oldestFirst);

// e-BH at `level`: with the K values sorted descending, k* is the largest k with
// E_(k) >= K / (level k), and the k* largest are marked. Element i tells whether evidence[i] is
// marked. A value that is not a number counts as 1 (no evidence), a negative one as 0. Equal
// values are marked together. Nothing is marked for an empty family.
std::vector<bool> MarkByEvidence(std::span<const double> evidence, double level = kFalseDiscoveryRate);

// Whether MarkByEvidence would mark anything, without sorting: the same answer, for checking a
// family at every refresh.
bool AnyMarkedByEvidence(std::span<const double> evidence, double level = kFalseDiscoveryRate);

}  // namespace qivra
