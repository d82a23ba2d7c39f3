#include "archive/evidence_book.hpp"

#include <algorithm>
#include <array>

#include "stats/hit_chance.hpp"

namespace qivra {
namespace {

constexpr int kSums = 28;

// Judging a predicted sum in one play type reads only the sum, the drawn sum and the parities
// of the base and drawn periods: every verdict and every chance, worked out once. A subject's
// sum is the same in every play type, so one walk through the draws serves all nine.
struct PlayTypeJudge {
    std::array<uint8_t, kSums * 2 * kSums * 2> hits{};
    std::array<double, kSums * 2 * 2> chances{};

    static size_t HitIndex(int sum, int baseOdd, int drawnSum, int drawnOdd) {
        return static_cast<size_t>(((sum * 2 + baseOdd) * kSums + drawnSum) * 2 + drawnOdd);
    }
    static size_t ChanceIndex(int sum, int baseOdd, int drawnOdd) {
        return static_cast<size_t>((sum * 2 + baseOdd) * 2 + drawnOdd);
    }
};

const std::array<PlayTypeJudge, kPlayTypeCount>& Judges() {
    static const std::array<PlayTypeJudge, kPlayTypeCount> judges = [] {
        std::array<PlayTypeJudge, kPlayTypeCount> out{};
        const char* parityText[2] = {"0", "1"};
        for (size_t k = 0; k < kPlayTypeCount; ++k) {
            const auto kind = static_cast<PredictionKind>(k);
            for (int v = 0; v < kSums; ++v)
                for (int baseOdd = 0; baseOdd < 2; ++baseOdd) {
                    const PlanForecast f = DeriveForecast(v, kind, parityText[baseOdd]);
                    for (int drawnOdd = 0; drawnOdd < 2; ++drawnOdd) {
                        out[k].chances[PlayTypeJudge::ChanceIndex(v, baseOdd, drawnOdd)] =
                            HitChanceForParity(kind, f, drawnOdd == 0);
                        for (int s = 0; s < kSums; ++s)
                            out[k].hits[PlayTypeJudge::HitIndex(v, baseOdd, s, drawnOdd)] =
                                IsHit(kind, f, s, parityText[drawnOdd]) ? 1 : 0;
                    }
                }
        }
        return out;
    }();
    return judges;
}

}  // namespace

EvidenceSubject EvidenceSubject::ForPlan(const PlanDefinition& plan) {
    return {BacktestSubject::ForPlan(plan, PredictionKind::Combination), UnseenPeriods::All()};
}

EvidenceSubject EvidenceSubject::ForAlgorithm(const CustomAlgorithm& algorithm, UnseenPeriods unseen) {
    return {BacktestSubject::ForAlgorithm(algorithm, PredictionKind::Combination), unseen};
}

EvidenceBook::EvidenceBook(std::vector<EvidenceSubject> subjects) : subjects_(std::move(subjects)) {
    rules_.reserve(subjects_.size());
    for (const EvidenceSubject& s : subjects_) rules_.push_back(s.rule);
    states_.resize(subjects_.size() * kPlayTypeCount);
}

void EvidenceBook::Feed(const std::vector<ArchivedDraw>& oldestFirst) {
    const int64_t newest = NewestPeriod();
    const auto fresh = std::find_if(oldestFirst.begin(), oldestFirst.end(), [&](const ArchivedDraw& d) {
        return lookback_.empty() || d.period > newest;
    });
    if (fresh == oldestFirst.end()) return;
    if (lookback_.empty()) archiveFirst_ = fresh->period;

    std::vector<ArchivedDraw> rows = lookback_;
    const size_t firstNew = rows.size();
    rows.insert(rows.end(), fresh, oldestFirst.end());
    if (!rules_.empty()) {
        const BacktestDraws draws(rows, firstNew, archiveFirst_);
        const BacktestRun run = RunBacktest(draws, rules_);
        const std::array<PlayTypeJudge, kPlayTypeCount>& judges = Judges();
        for (size_t s = 0; s < rules_.size() && s < run.results.size(); ++s) {
            const UnseenPeriods& unseen = subjects_[s].unseen;
            const BacktestResult& result = run.results[s];
            for (size_t r = 0; r < draws.size(); ++r) {
                const uint8_t sum = result.predictedSums[r];
                if (sum == kNotJudged || !unseen.Contains(draws.Period(r))) continue;
                const int baseOdd = draws.BaseOdd(r);
                const int drawnOdd = draws.DrawnOdd(r);
                const int drawnSum = draws.Draw(r).sum;
                if (drawnSum < 0 || drawnSum >= kSums) continue;  // the archive keeps none such
                for (size_t k = 0; k < kPlayTypeCount; ++k) {
                    const PlayTypeJudge& judge = judges[k];
                    states_[Index(s, static_cast<PredictionKind>(k))].Add(
                        judge.hits[PlayTypeJudge::HitIndex(sum, baseOdd, drawnSum, drawnOdd)] != 0,
                        judge.chances[PlayTypeJudge::ChanceIndex(sum, baseOdd, drawnOdd)]);
                }
            }
        }
    }
    const size_t keep = std::min<size_t>(rows.size(), kBacktestLookback);
    lookback_.assign(rows.end() - static_cast<std::ptrdiff_t>(keep), rows.end());
}

std::vector<double> EvidenceBook::Values() const {
    std::vector<double> out;
    out.reserve(states_.size());
    for (const EvidenceState& s : states_) out.push_back(s.Value());
    return out;
}

}  // namespace qivra
