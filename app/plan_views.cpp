/*
 * Draws the free and named plan views and keeps their plan and play-type links in step with the
 * user's choices. Each Select method rejects an out-of-range argument, highlights the matching
 * link, stores the choice through the host, then redraws. The named ones also re-mark the plan
 * links when autoMark is on. A redraw computes forecasts from the host's history and writes them
 * through a per-grid filter, which is reset whenever the grid may have changed under it. It then
 * blanks the rows the new view did not reach.
 */
#include "app/plan_views.hpp"

#include <optional>
#include <string>

#include "app/page_host.hpp"
#include "core/text.hpp"
#include "plans/hit_stats.hpp"
#include "plans/plan_definition.hpp"
#include "ui/controls.hpp"
#include "ui/egrid.hpp"
#include "ui/hyper_linker.hpp"
#include "ui/qt_support.hpp"
#include "ui/window_views.hpp"

namespace qivra {
namespace {

// Plan number n (1-based) of a list, or null when the list has no such line.
const PlanDefinition* PlanAt(const std::vector<PlanDefinition>& plans, int n) {
    // Covers n of 0 or less and n past the list. With three plans, n = 3 gives plans[2] and n = 4
    // gives null.
    if (n < 1 || static_cast<size_t>(n) > plans.size()) return nullptr;
    return &plans[static_cast<size_t>(n) - 1];
}

}  // namespace

PlanViews::PlanViews(const MainWindowView& view, PageHost& host, PlanGrids& grids)
    : view_(view), host_(host), grids_(grids), free_(grids.free), named_(grids.named) {}

// The filter is also reset when the bound grid differs from the one last written, including the
// first call while lastGrid is still null.
CellSink& PlanViews::Writer(FilteredGrid& grid, EGrid* bound) {
    // A refresh pass rewrites the history columns and may resize the grids before the views
    // run, so what the filter remembers no longer describes the grid.
    if (host_.RefreshInFlight() || grid.lastGrid.data() != bound) grid.filter.Forget();
    grid.lastGrid = bound;
    return grid.filter;
}

void PlanViews::ShowFreePlan() {
    const UserChoices& c = host_.Choices();
    const PlanDefinition* plan = PlanAt(host_.FreePlans(), c.freePlan);
    // Only a kind on the free page's links is drawn here; any other leaves the view as it is.
    const std::optional<PredictionKind> kind =
        PositionOf(kFreePageKinds, c.freeKind) ? std::optional(c.freeKind) : std::nullopt;
    // A missing plan, kind or grid leaves every grid untouched.
    if (!plan || !kind || !grids_.free.IsBound()) return;
    const DrawHistory& history = host_.History();
    const std::vector<PlanForecast> forecasts = PlanForecasts(history, *plan, *kind, host_.HistoryDepth());
    if (forecasts.empty()) return;  // too short a history: every grid keeps what it shows
    CellSink& grid = Writer(free_, grids_.free.Grid());
    // Rows past what this history fills would keep an earlier history's verdicts.
    ClearPlanRows(grid, history, WritePlanView(grid, history, forecasts, *kind, host_.HistoryDepth()) + 2,
                  grids_.free.Grid()->RowCount() - 1);
    // Three cells each, and other pages write these grids: not worth filtering.
    WriteComingPeriodCells(grids_.namedComing, history, forecasts.front(), 3);
    // These calls bypass Writer, so they neither use nor reset free_ or named_.
    WriteComingPeriodCells(grids_.custom, history, forecasts.front(), 3);
}

void PlanViews::ShowNamedPlan() {
    const UserChoices& c = host_.Choices();
    const PlanDefinition* plan = PlanAt(host_.NamedPlans(), c.namedPlan);
    // Any catalogued kind is accepted here, a wider set than the free page's.
    const std::optional<PredictionKind> kind =
        IsCatalogued(c.namedKind) ? std::optional(c.namedKind) : std::nullopt;
    if (!plan || !kind || !grids_.named.IsBound()) return;
    const DrawHistory& history = host_.History();
    const std::vector<PlanForecast> forecasts = PlanForecasts(history, *plan, *kind, host_.HistoryDepth());
    if (forecasts.empty()) return;
    CellSink& grid = Writer(named_, grids_.named.Grid());
    // Blanks from two rows past WritePlanView's result through the grid's last row index.
    ClearPlanRows(grid, history, WritePlanView(grid, history, forecasts, *kind, host_.HistoryDepth()) + 2,
                  grids_.named.Grid()->RowCount() - 1);
}

// This checks against the plan count, not the list's size; a number with no definition still
// stores the choice, and ShowFreePlan then draws nothing.
void PlanViews::SelectFreePlan(int plan) {
    if (plan < 1 || plan > kFreePlanCount) return;
    // Links are 0-based: plan 3 lights link 2.
    Highlight(view_.freePlanLinks, static_cast<size_t>(plan) - 1);
    // The choice must be stored first, since ShowFreePlan reads it back from the host.
    host_.Choose([plan](UserChoices& c) { c.freePlan = plan; });
    ShowFreePlan();
}

void PlanViews::SelectFreeKind(PredictionKind kind) {
    // The same position both rejects the kind and picks the link to light.
    const std::optional<int> position = PositionOf(kFreePageKinds, kind);
    if (!position) return;
    Highlight(view_.freeKindLinks, static_cast<size_t>(*position));
    host_.Choose([kind](UserChoices& c) { c.freeKind = kind; });
    ShowFreePlan();
}

void PlanViews::SelectNamedPlan(int plan) {
    if (plan < 1 || plan > kNamedPlanCount) return;
    Highlight(view_.namedPlanLinks, static_cast<size_t>(plan) - 1);
    host_.Choose([plan](UserChoices& c) { c.namedPlan = plan; });
    ShowNamedPlan();
    // Marking runs after the redraw and reads autoMark from the choices just stored.
    if (host_.Choices().autoMark) MarkNamedPlans();
}

void PlanViews::SelectNamedKind(PredictionKind kind) {
    if (!IsCatalogued(kind)) return;
    Highlight(view_.namedKindLinks, PlayTypeRow(kind));
    host_.Choose([kind](UserChoices& c) { c.namedKind = kind; });
    ShowNamedPlan();
    if (host_.Choices().autoMark) MarkNamedPlans();
}

// Null links are skipped. A chosen index past the end leaves every link grey.
void PlanViews::Highlight(std::span<HyperLinker* const> links, size_t chosen) {
    for (size_t i = 0; i < links.size(); ++i)
        if (HyperLinker* link = links[i])
            link->SetBackground(ToQColor(i == chosen ? colours::kLightBlue : colours::kLightGrey));
}

void PlanViews::MarkNamedPlans() {
    const UserChoices& c = host_.Choices();
    if (!IsCatalogued(c.namedKind)) return;
    // namedStatsWindow goes in both as a number and as its text; the threshold text is converted
    // to a number.
    const MarkResult result = qivra::MarkNamedPlans(
        host_.History(), host_.NamedPlans(), c.namedKind, IntegerValue(c.namedStatsWindow),
        c.namedStatsWindow, c.namedPlan, c.markMetric, c.markComparison, IntegerValue(c.markThreshold));
    for (size_t p = 0; p < view_.namedPlanLinks.size(); ++p) {
        // Links past the end of result.marked count as unmarked and turn black.
        const bool marked = p < result.marked.size() && result.marked[p];
        if (HyperLinker* link = view_.namedPlanLinks[p])
            link->SetTextColour(ToQColor(marked ? c.markColour : colours::kBlack));
    }
    // An empty stats line keeps 标签13's previous text.
    if (!result.statsLine.empty()) view_.namedStats->setText(ToQString(result.statsLine));
    // The host is told after the links and 标签13 are updated.
    host_.NamedPlansMarked();
}

}  // namespace qivra
