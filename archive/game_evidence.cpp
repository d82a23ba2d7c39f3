#include "archive/game_evidence.hpp"

#include <algorithm>
#include <iterator>

namespace qivra {
namespace {

std::vector<EvidenceSubject> Subjects(const std::vector<PlanDefinition>& plans,
                                      const std::vector<CustomAlgorithm>& algorithms,
                                      const std::vector<std::optional<AlgorithmOrigin>>& origins, int game,
                                      FeedZone zone) {
    std::vector<EvidenceSubject> subjects;
    subjects.reserve(plans.size() + algorithms.size());
    for (const PlanDefinition& plan : plans) subjects.push_back(EvidenceSubject::ForPlan(plan));
    for (size_t a = 0; a < algorithms.size(); ++a) {
        // The draws' side of the unseen periods comes with the draws; what the search never
        // read is known from its origin alone.
        const std::optional<AlgorithmOrigin> origin = a < origins.size() ? origins[a] : std::nullopt;
        subjects.push_back(
            EvidenceSubject::ForAlgorithm(algorithms[a], UnseenPeriodsOf(origin, game, {}, zone)));
    }
    return subjects;
}

}  // namespace

GameEvidence::GameEvidence(int game, const std::vector<PlanDefinition>& plans,
                           std::vector<CustomAlgorithm> algorithms,
                           std::vector<std::optional<AlgorithmOrigin>> origins, FeedZone zone)
    : game_(game),
      planCount_(plans.size()),
      algorithms_(std::move(algorithms)),
      origins_(std::move(origins)),
      zone_(zone),
      book_(Subjects(plans, algorithms_, origins_, game, zone)) {
    origins_.resize(algorithms_.size());
}

void GameEvidence::Feed(const std::vector<ArchivedDraw>& oldestFirst) {
    const int64_t newest = NewestPeriod();
    std::vector<ArchivedDraw> fresh;
    std::copy_if(oldestFirst.begin(), oldestFirst.end(), std::back_inserter(fresh),
                 [&](const ArchivedDraw& d) { return d.period > newest; });
    if (fresh.empty()) return;
    // An algorithm waiting for its first draw after the choice finds it among these. Only these
    // are searched: every draw fed before was drawn no later than the choice, or its first
    // unseen one would have been found already.
    for (size_t a = 0; a < algorithms_.size(); ++a) {
        const size_t subject = planCount_ + a;
        UnseenPeriods unseen = book_.Unseen(subject);
        if (!origins_[a] || unseen.firstAfter != UnseenPeriods{}.firstAfter) continue;
        unseen.firstAfter = UnseenPeriodsOf(origins_[a], game_, fresh, zone_).firstAfter;
        book_.SetUnseen(subject, unseen);
    }
    book_.Feed(fresh);
}

EvidenceFigures GameEvidence::Figures() const {
    EvidenceFigures out;
    out.game = game_;
    out.planCount = planCount_;
    out.algorithms = algorithms_;
    for (size_t a = 0; a < algorithms_.size(); ++a) out.unseen.push_back(book_.Unseen(planCount_ + a));
    out.values = book_.Values();
    out.marked = MarkByEvidence(out.values);
    out.newestPeriod = NewestPeriod();
    return out;
}

}  // namespace qivra
