#pragma once
// The evidence of every hypothesis of one game — each built-in plan and each stored algorithm,
// in each play type — kept period by period as the archive grows, so a refresh adds only the
// draws it brought. Judged exactly as backtests judge (the same forecasts, the same gaps).

#include <cstdint>
#include <string>
#include <vector>

#include "archive/backtest.hpp"
#include "archive/unseen_evidence.hpp"
#include "plans/play_types.hpp"

namespace qivra {

struct EvidenceSubject {
    BacktestSubject rule;  // its kind is ignored: the book judges every play type
    UnseenPeriods unseen = UnseenPeriods::All();

    static EvidenceSubject ForPlan(const PlanDefinition& plan);
    static EvidenceSubject ForAlgorithm(const CustomAlgorithm& algorithm, UnseenPeriods unseen);
};

class EvidenceBook {
public:
    EvidenceBook() = default;
    explicit EvidenceBook(std::vector<EvidenceSubject> subjects);

    // Feeds the game's archived draws (oldest first) that follow the newest fed so far; the rest
    // are skipped. The first draw ever fed is taken as the archive's first.
    void Feed(const std::vector<ArchivedDraw>& oldestFirst);
    int64_t NewestPeriod() const { return lookback_.empty() ? 0 : lookback_.back().period; }

    size_t SubjectCount() const { return subjects_.size(); }
    const UnseenPeriods& Unseen(size_t subject) const { return subjects_[subject].unseen; }
    // Widens what a subject may count from the draws not fed yet on; the periods fed already
    // stay as they were counted. For an algorithm whose first unseen draw has just arrived.
    void SetUnseen(size_t subject, UnseenPeriods unseen) { subjects_[subject].unseen = unseen; }
    // Hypothesis index of a subject in a play type: subject-major.
    static size_t Index(size_t subject, PredictionKind kind) {
        return subject * kPlayTypeCount + static_cast<size_t>(kind);
    }
    const EvidenceState& State(size_t subject, PredictionKind kind) const {
        return states_[Index(subject, kind)];
    }
    const std::vector<EvidenceState>& States() const { return states_; }
    // Every hypothesis' evidence, by Index: what the e-BH selection reads.
    std::vector<double> Values() const;

private:
    std::vector<EvidenceSubject> subjects_;
    std::vector<BacktestSubject> rules_;  // one per subject: its sum is the same in every play type
    std::vector<EvidenceState> states_;
    std::vector<ArchivedDraw> lookback_;  // the newest draws fed, as many as a forecast reads
    int64_t archiveFirst_ = 0;
};

}  // namespace qivra
