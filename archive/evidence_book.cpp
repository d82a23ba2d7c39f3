/*
 * Keeps per-hypothesis evidence current by backtesting only the draws newer than those already
 * fed. Each feed puts the lookback kept from earlier feeds in front of those draws, so forecasts
 * read the same preceding draws as a full backtest would. Each subject's predicted sum for a
 * period becomes one verdict in every play type, added to the state at Index(subject, kind).
 * Values flattens those states in the same order.
 */
#include "archive/evidence_book.hpp"

#include <algorithm>

#include "stats/verdicts.hpp"

namespace qivra {

EvidenceSubject EvidenceSubject::ForPlan(const PlanDefinition& plan) {
    return {BacktestSubject::ForPlan(plan, PredictionKind::Combination), UnseenPeriods::All()};
}

EvidenceSubject EvidenceSubject::ForAlgorithm(const CustomAlgorithm& algorithm, UnseenPeriods unseen) {
    return {BacktestSubject::ForAlgorithm(algorithm, PredictionKind::Combination), unseen};
}

EvidenceBook::EvidenceBook(std::vector<EvidenceSubject> subjects) : subjects_(std::move(subjects)) {
    rules_.reserve(subjects_.size());
    for (const EvidenceSubject& s : subjects_) rules_.push_back(s.rule);
    // Subject-major, kPlayTypeCount states per subject, matching Index.
    states_.resize(subjects_.size() * kPlayTypeCount);
}

void EvidenceBook::Feed(const std::vector<ArchivedDraw>& oldestFirst) {
    const int64_t newest = NewestPeriod();
    // On the first feed every row counts as fresh, so the first row sets archiveFirst_. The search
    // relies on ascending input: every row from the first newer one on is fed.
    const auto fresh = std::find_if(oldestFirst.begin(), oldestFirst.end(), [&](const ArchivedDraw& d) {
        return lookback_.empty() || d.period > newest;
    });
    if (fresh == oldestFirst.end()) return;
    if (lookback_.empty()) archiveFirst_ = fresh->period;

    std::vector<ArchivedDraw> rows = lookback_;
    // Rows before firstNew are context for forecasts only. With 3 kept rows and 2 new ones,
    // firstNew is 3.
    const size_t firstNew = rows.size();
    rows.insert(rows.end(), fresh, oldestFirst.end());
    if (!rules_.empty()) {
        const BacktestDraws draws(rows, firstNew, archiveFirst_);
        const BacktestRun run = RunBacktest(draws, rules_);
        for (size_t s = 0; s < rules_.size() && s < run.results.size(); ++s) {
            const UnseenPeriods& unseen = subjects_[s].unseen;
            const BacktestResult& result = run.results[s];
            for (size_t r = 0; r < draws.size(); ++r) {
                const uint8_t sum = result.predictedSums[r];
                if (sum == kNotJudged || !unseen.Contains(draws.Period(r))) continue;
                const bool baseOdd = draws.BaseOdd(r) != 0;
                const bool drawnOdd = draws.DrawnOdd(r) != 0;
                const int drawnSum = draws.Draw(r).sum;
                // A subject's sum is the same in every play type: one walk serves all nine.
                for (size_t k = 0; k < kPlayTypeCount; ++k) {
                    const auto kind = static_cast<PredictionKind>(k);
                    states_[Index(s, kind)].Add(Verdict(kind, sum, baseOdd, drawnSum, drawnOdd));
                }
            }
        }
    }
    // Keeps at most kBacktestLookback of the newest rows for the next feed. NewestPeriod reads the
    // last of them.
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
