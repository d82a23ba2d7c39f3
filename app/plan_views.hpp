#pragma once
// The free-plan and named-plan pages: views, selections, link highlighting and marking.

#include <QPointer>
#include <span>
#include <vector>

#include "app/program_state.hpp"
#include "plans/plan_view.hpp"
#include "plans/play_types.hpp"
#include "ui/plan_grid_helper.hpp"

namespace qivra {

class EGrid;
class HyperLinker;
class PageHost;
struct MainWindowView;

// The handles the plan views write through: the free, named and custom grids, and the named
// grid's coming-period row, which the free plan fills.
struct PlanGrids {
    PlanGridHelper free;         // 高级表格2
    PlanGridHelper namedComing;  // 高级表格4, coming-period cells
    PlanGridHelper named;        // 高级表格4
    PlanGridHelper custom;       // 高级表格5
};

class PlanViews {
public:
    PlanViews(const MainWindowView& view, PageHost& host, PlanGrids& grids);

    void ShowFreePlan();
    void ShowNamedPlan();
    // Plans by their 1-based place in the page's list; kinds the page does not offer are ignored.
    void SelectFreePlan(int plan);
    void SelectFreeKind(PredictionKind kind);
    void SelectNamedPlan(int plan);
    void SelectNamedKind(PredictionKind kind);
    // Tells the host once 标签13 shows the marking's line.
    void MarkNamedPlans();

private:
    // The filter remembers what it wrote; anything else that may have written the grid since
    // (a refresh pass, a rebinding) makes it start afresh.
    struct FilteredGrid {
        explicit FilteredGrid(CellSink& sink) : filter(sink) {}
        ChangedCellsFilter filter;
        QPointer<EGrid> lastGrid;
    };
    CellSink& Writer(FilteredGrid& grid, EGrid* bound);
    // The link at `chosen` of a group in light blue, the rest plain.
    static void Highlight(std::span<HyperLinker* const> links, size_t chosen);

    const MainWindowView& view_;
    PageHost& host_;
    PlanGrids& grids_;
    FilteredGrid free_;
    FilteredGrid named_;
};

}  // namespace qivra
