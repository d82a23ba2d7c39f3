#pragma once
// Evidence from the archive that only the periods a choice never saw may give. A built-in plan
// was fixed before any draw it is judged on, so every archived period counts. A stored
// algorithm was chosen on some draws — by a search, or by a user looking at the history — so it
// counts only the periods drawn after it was found, typed or first seen, and, for one a search
// found in this game, the periods whose forecasts read only draws older than any the search read.

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "archive/backtest.hpp"
#include "archive/draw_archive.hpp"
#include "core/clock.hpp"
#include "custom/algorithm_origin.hpp"
#include "stats/evidence.hpp"
#include "stats/significance.hpp"

namespace qivra {

struct UnseenPeriods {
    // Periods from this one on were drawn after the choice (max: none yet).
    int64_t firstAfter = std::numeric_limits<int64_t>::max();
    // Periods up to this one were never read by the search, neither as a result nor as an input
    // of a forecast it judged (0: none).
    int64_t lastBefore = 0;
    bool Contains(int64_t period) const { return period >= firstAfter || period <= lastBefore; }
    static UnseenPeriods All() { return {std::numeric_limits<int64_t>::min(), 0}; }
};

// For a game's archived draws (oldest first, dates on the feed's clock as the archive keeps
// them). No origin at all (a row no program has recorded yet) leaves nothing unseen.
UnseenPeriods UnseenPeriodsOf(const std::optional<AlgorithmOrigin>& origin, int game,
                              const std::vector<ArchivedDraw>& oldestFirst, FeedZone zone = {});

// The subject's judged periods of the range that lie in `unseen`, oldest first, each with the
// chance its forecast had. Periods the backtest skipped (a draw it reads is missing) are left out.
std::vector<JudgedPeriod> UnseenJudgedPeriods(const BacktestDraws& draws, const BacktestSubject& subject,
                                              const BacktestResult& result, const UnseenPeriods& unseen);

// The evidence of those periods, and the window's description beside it.
struct UnseenEvidence {
    EvidenceState evidence;
    RunSignificance significance;  // over the same periods, newest first; a description only
};
UnseenEvidence EvidenceOfUnseen(const std::vector<JudgedPeriod>& oldestFirst);

}  // namespace qivra
