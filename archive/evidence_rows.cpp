/*
 * Builds the significance table's rows and attaches each row's evidence and mark from
 * EvidenceFigures. Plan rows map to subjects by position: free plans start at subject 0 and named
 * plans at freePlans.size(). Algorithms map by equality to the figures' algorithms, offset by
 * planCount. With null figures, rows keep no evidence and no mark. EvidenceFor gives null for
 * figures of another game or plan count, so callers can pass its result straight on.
 */
#include "archive/evidence_rows.hpp"

#include <iterator>

namespace qivra {

const EvidenceFigures* EvidenceFor(const EvidenceFigures* figures, int game, size_t planCount) {
    // With another game or plan count, subject indices would point at the wrong hypotheses.
    if (!figures || figures->game != game || figures->planCount != planCount) return nullptr;
    return figures;
}

void FillPlanEvidence(const EvidenceFigures* figures, std::vector<StatsRow>& rows, size_t firstSubject,
                      PredictionKind kind) {
    if (!figures) return;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Entries the figures lack leave the row's defaults untouched.
        if (!figures->Has(firstSubject + i, kind)) continue;
        rows[i].evidence = figures->Value(firstSubject + i, kind);
        rows[i].marked = figures->Marked(firstSubject + i, kind);
    }
}

std::vector<std::optional<size_t>> AlgorithmSubjects(const EvidenceFigures* figures,
                                                     const std::vector<CustomAlgorithm>& algorithms) {
    std::vector<std::optional<size_t>> out(algorithms.size());
    if (!figures) return out;
    // The taken flags pair equal algorithms in order. With algorithms [X, X] and figures [X, Y,
    // X], the subjects are 0 and 2. A third X would get nullopt.
    std::vector<bool> taken(figures->algorithms.size());
    for (size_t a = 0; a < algorithms.size(); ++a)
        for (size_t j = 0; j < figures->algorithms.size(); ++j)
            if (!taken[j] && figures->algorithms[j] == algorithms[a]) {
                taken[j] = true;
                out[a] = j;
                break;
            }
    return out;
}

std::vector<UnseenPeriodTest> UnseenTests(const EvidenceFigures* figures,
                                          const std::vector<CustomAlgorithm>& algorithms) {
    std::vector<UnseenPeriodTest> tests(algorithms.size());
    const std::vector<std::optional<size_t>> subjects = AlgorithmSubjects(figures, algorithms);
    for (size_t a = 0; a < algorithms.size(); ++a)
        if (subjects[a] && *subjects[a] < figures->unseen.size())
            tests[a] = [unseen = figures->unseen[*subjects[a]]](int64_t period) {
                return unseen.Contains(period);
            };
    return tests;
}

std::vector<StatsRow> AlgorithmEvidenceRows(const DrawHistory& history, const EvidenceFigures* figures,
                                            const std::vector<CustomAlgorithm>& algorithms,
                                            PredictionKind kind, int window, int depth) {
    std::vector<StatsRow> rows =
        AlgorithmRows(history, algorithms, kind, window, depth, UnseenTests(figures, algorithms));
    const std::vector<std::optional<size_t>> subjects = AlgorithmSubjects(figures, algorithms);
    for (size_t a = 0; a < rows.size() && a < subjects.size(); ++a) {
        if (!subjects[a]) continue;
        // Algorithm subjects come after all plan subjects in the book, so the index is offset by
        // planCount.
        const size_t subject = figures->planCount + *subjects[a];
        if (!figures->Has(subject, kind)) continue;
        rows[a].evidence = figures->Value(subject, kind);
        rows[a].marked = figures->Marked(subject, kind);
    }
    return rows;
}

std::vector<StatsRow> SignificanceTableRows(const DrawHistory& history, const EvidenceFigures* figures,
                                            const std::vector<PlanDefinition>& freePlans,
                                            const std::vector<PlanDefinition>& namedPlans,
                                            const std::vector<CustomAlgorithm>& algorithms,
                                            PredictionKind kind, int window, int depth) {
    // Free plans fill subjects from 0, and named plans follow at freePlans.size(). The sum of both
    // lists must be the planCount the figures were checked against.
    std::vector<StatsRow> rows = PlanGroupRows(history, freePlans, StatsGroup::FreePlans, kind, window);
    FillPlanEvidence(figures, rows, 0, kind);
    std::vector<StatsRow> named = PlanGroupRows(history, namedPlans, StatsGroup::NamedPlans, kind, window);
    FillPlanEvidence(figures, named, freePlans.size(), kind);
    std::vector<StatsRow> stored = AlgorithmEvidenceRows(history, figures, algorithms, kind, window, depth);
    // Named rows and then stored rows are moved onto the end, so the table keeps list order.
    for (std::vector<StatsRow>* more : {&named, &stored})
        rows.insert(rows.end(), std::make_move_iterator(more->begin()), std::make_move_iterator(more->end()));
    return rows;
}

}  // namespace qivra
