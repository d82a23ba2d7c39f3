#pragma once
// `backtest` and `significance`: the figures of 【历史回测】 and 【统计检验】 from a script, made by
// the same functions the pages call, on the same archive.

#include <optional>
#include <string>
#include <vector>

#include "archive/backtest.hpp"
#include "archive/draw_archive.hpp"
#include "cli/output.hpp"
#include "core/clock.hpp"
#include "custom/algorithm_origin.hpp"
#include "custom/algorithm_store.hpp"
#include "net/deployment.hpp"
#include "plans/plan_definition.hpp"

namespace qivra::cli {

// The built-in plans, free then named, as the window loads them from the build's stored lists.
struct PlanLists {
    std::vector<PlanDefinition> free;
    std::vector<PlanDefinition> named;
};
PlanLists LoadPlanLists(const DeploymentSettings& settings);

// The range of a backtest as the page reads it: the newest N periods, two dates (a date alone
// is its whole day), or the whole archive. Throws std::runtime_error for a date it cannot read.
BacktestRange RangeOf(std::optional<int64_t> last, const std::string& from, const std::string& to);

// A plan by its name (free plans first), or a stored algorithm by its name; nullopt when none
// has it.
std::optional<BacktestSubject> SubjectNamed(const PlanLists& plans,
                                            const std::vector<CustomAlgorithm>& algorithms,
                                            const std::string& planName, const std::string& algorithmName,
                                            PredictionKind kind);

// One row of backtest figures per subject, in their order, from one read of the range: many
// subjects cost one pass over the archive, not one each.
Form BacktestForm(const DrawArchive& archive, int game, const std::vector<BacktestSubject>& subjects,
                  const BacktestRange& range);

// The 【统计检验】 table for the game's newest draws as the window holds them, with the evidence
// of every plan and algorithm over the whole archive and its marks: texts as the page shows them
// for tables and CSV, numbers for JSON. origins: one per algorithm (MatchOrigins).
Form SignificanceForm(const DrawArchive& archive, int game, PredictionKind kind, int window,
                      const PlanLists& plans, const std::vector<CustomAlgorithm>& algorithms,
                      const std::vector<std::optional<AlgorithmOrigin>>& origins, FeedZone zone,
                      Format format);

}  // namespace qivra::cli
