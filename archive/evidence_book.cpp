#include "archive/evidence_book.hpp"

#include <algorithm>

#include "stats/hit_chance.hpp"

namespace qivra {

EvidenceSubject EvidenceSubject::ForPlan(const PlanDefinition& plan) {
    return {BacktestSubject::ForPlan(plan, PredictionKind::Combination), UnseenPeriods::All()};
}

EvidenceSubject EvidenceSubject::ForAlgorithm(const CustomAlgorithm& algorithm, UnseenPeriods unseen) {
    return {BacktestSubject::ForAlgorithm(algorithm, PredictionKind::Combination), unseen};
}

EvidenceBook::EvidenceBook(std::vector<EvidenceSubject> subjects) : subjects_(std::move(subjects)) {
    hypotheses_.reserve(subjects_.size() * kPlayTypeCount);
    for (const EvidenceSubject& s : subjects_)
        for (size_t k = 0; k < kPlayTypeCount; ++k) {
            BacktestSubject h = s.rule;
            h.kind = static_cast<PredictionKind>(k);
            hypotheses_.push_back(std::move(h));
        }
    states_.resize(hypotheses_.size());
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
    if (!hypotheses_.empty()) {
        const BacktestDraws draws(rows, firstNew, archiveFirst_);
        const BacktestRun run = RunBacktest(draws, hypotheses_);
        for (size_t h = 0; h < hypotheses_.size() && h < run.results.size(); ++h) {
            const UnseenPeriods& unseen = subjects_[h / kPlayTypeCount].unseen;
            const BacktestResult& result = run.results[h];
            for (size_t r = 0; r < draws.size(); ++r) {
                if (!unseen.Contains(draws.Period(r))) continue;
                const std::optional<PlanForecast> forecast =
                    BacktestForecast(draws, hypotheses_[h], result, r);
                if (!forecast) continue;
                states_[h].Add(result.hitFlags[r] != 0,
                               HitChance(hypotheses_[h].kind, *forecast, draws.Draw(r).period));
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
