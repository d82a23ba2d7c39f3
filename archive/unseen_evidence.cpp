#include "archive/unseen_evidence.hpp"

#include <algorithm>

#include "custom/custom_forecast.hpp"
#include "stats/hit_chance.hpp"

namespace qivra {

UnseenPeriods UnseenPeriodsOf(const std::optional<AlgorithmOrigin>& origin, int game,
                              const std::vector<ArchivedDraw>& oldestFirst, FeedZone zone) {
    UnseenPeriods unseen;
    if (!origin) return unseen;
    // Both texts are "YYYY-MM-DD HH:MM:SS" on the feed's clock, so they compare as texts. A draw
    // at the very second of the choice may have been seen.
    const std::string chosenAt = FeedDateTimeText(origin->at, zone);
    const auto after = std::find_if(oldestFirst.begin(), oldestFirst.end(),
                                    [&](const ArchivedDraw& d) { return d.drawnAt > chosenAt; });
    if (after != oldestFirst.end()) unseen.firstAfter = after->period;
    if (origin->source == AlgorithmOrigin::Source::Searched && origin->search &&
        origin->search->game == game) {
        // The oldest judged period read the kFormulaDraws draws before it.
        const int64_t oldestRead = origin->search->oldestPeriod - kFormulaDraws;
        unseen.lastBefore = std::max<int64_t>(0, oldestRead - 1);
    }
    return unseen;
}

std::vector<JudgedPeriod> UnseenJudgedPeriods(const BacktestDraws& draws, const BacktestSubject& subject,
                                              const BacktestResult& result, const UnseenPeriods& unseen) {
    std::vector<JudgedPeriod> out;
    for (size_t r = 0; r < draws.size() && r < result.hitFlags.size(); ++r) {
        if (!unseen.Contains(draws.Period(r))) continue;
        const std::optional<PlanForecast> forecast = BacktestForecast(draws, subject, result, r);
        if (!forecast) continue;
        out.push_back({result.hitFlags[r] != 0, HitChance(subject.kind, *forecast, draws.Draw(r).period)});
    }
    return out;
}

UnseenEvidence EvidenceOfUnseen(const std::vector<JudgedPeriod>& oldestFirst) {
    UnseenEvidence out;
    out.evidence = EvidenceOver(oldestFirst);
    std::vector<JudgedPeriod> newestFirst(oldestFirst.rbegin(), oldestFirst.rend());
    out.significance = AssessRun(newestFirst);
    return out;
}

}  // namespace qivra
