#pragma once
// The evidence of one game's whole family — every built-in plan and every stored algorithm, in
// every play type — kept as the archive grows, and the marks e-BH gives over all of it. A
// stored algorithm counts only the draws its choice never saw: those drawn after it was found,
// typed or first seen, as they arrive, and those older than anything its search read.

#include <cstdint>
#include <optional>
#include <vector>

#include "archive/evidence_book.hpp"
#include "archive/unseen_evidence.hpp"
#include "custom/algorithm_origin.hpp"

namespace qivra {

// What the pages read: one value and one mark per hypothesis, by EvidenceBook::Index.
struct EvidenceFigures {
    int game = -1;
    size_t planCount = 0;                     // the first subjects are the plans, in the order given
    std::vector<CustomAlgorithm> algorithms;  // then the stored algorithms
    std::vector<UnseenPeriods> unseen;        // per algorithm
    std::vector<double> values;
    std::vector<bool> marked;  // e-BH at the false-discovery rate over every value
    int64_t newestPeriod = 0;

    bool Has(size_t subject, PredictionKind kind) const {
        return EvidenceBook::Index(subject, kind) < values.size();
    }
    double Value(size_t subject, PredictionKind kind) const {
        return values[EvidenceBook::Index(subject, kind)];
    }
    bool Marked(size_t subject, PredictionKind kind) const {
        return marked[EvidenceBook::Index(subject, kind)];
    }
};

class GameEvidence {
public:
    // origins: one per algorithm (MatchOrigins); an algorithm without one never counts a period.
    GameEvidence(int game, const std::vector<PlanDefinition>& plans, std::vector<CustomAlgorithm> algorithms,
                 std::vector<std::optional<AlgorithmOrigin>> origins, FeedZone zone = {});

    // The game's archived draws (oldest first) newer than NewestPeriod(); older ones are skipped.
    void Feed(const std::vector<ArchivedDraw>& oldestFirst);
    int64_t NewestPeriod() const { return book_.NewestPeriod(); }

    int Game() const { return game_; }
    const std::vector<CustomAlgorithm>& Algorithms() const { return algorithms_; }
    EvidenceFigures Figures() const;

private:
    int game_;
    size_t planCount_;
    std::vector<CustomAlgorithm> algorithms_;
    std::vector<std::optional<AlgorithmOrigin>> origins_;
    FeedZone zone_;
    EvidenceBook book_;
};

}  // namespace qivra
