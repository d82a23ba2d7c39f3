#pragma once
// The rows of 【统计检验】 with the evidence of the whole family beside them: what the page, its
// tooltips and the command line show. The figures apply only when they are of the game shown and
// of the plan lists shown; otherwise the rows carry no evidence and no mark.

#include <cstddef>
#include <optional>
#include <vector>

#include "archive/game_evidence.hpp"
#include "stats/significance_rows.hpp"

namespace qivra {

// The figures when they are of `game` and of plan lists of `planCount` plans; else null.
const EvidenceFigures* EvidenceFor(const EvidenceFigures* figures, int game, size_t planCount);

// Each plan row's evidence and mark in one play type; rows are the subjects from `firstSubject` on.
void FillPlanEvidence(const EvidenceFigures* figures, std::vector<StatsRow>& rows, size_t firstSubject,
                      PredictionKind kind);
// The subject of each algorithm among the figures' (equal rows taken in order); nullopt: not there.
std::vector<std::optional<size_t>> AlgorithmSubjects(const EvidenceFigures* figures,
                                                     const std::vector<CustomAlgorithm>& algorithms);
// Which periods each algorithm's choice never saw; empty tests (nothing unseen) without figures.
std::vector<UnseenPeriodTest> UnseenTests(const EvidenceFigures* figures,
                                          const std::vector<CustomAlgorithm>& algorithms);
// Stored algorithms judged on the periods their choice never saw, with their evidence and mark.
std::vector<StatsRow> AlgorithmEvidenceRows(const DrawHistory& history, const EvidenceFigures* figures,
                                            const std::vector<CustomAlgorithm>& algorithms,
                                            PredictionKind kind, int window, int depth);

// The whole table: free plans, named plans, stored algorithms, in list order.
std::vector<StatsRow> SignificanceTableRows(const DrawHistory& history, const EvidenceFigures* figures,
                                            const std::vector<PlanDefinition>& freePlans,
                                            const std::vector<PlanDefinition>& namedPlans,
                                            const std::vector<CustomAlgorithm>& algorithms,
                                            PredictionKind kind, int window, int depth);

}  // namespace qivra
