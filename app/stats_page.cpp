#include "app/stats_page.hpp"

#include <QComboBox>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <span>

#include "app/page_host.hpp"
#include "core/text.hpp"
#include "plans/play_types.hpp"
#include "stats/judged_runs.hpp"
#include "ui/controls.hpp"
#include "ui/hyper_linker.hpp"
#include "ui/qt_support.hpp"
#include "ui/sort_table.hpp"
#include "ui/window_views.hpp"

namespace qivra {
namespace {

constexpr Rgb kBetterThanChance{198, 239, 206};

SortTableRow TableRow(const StatsRow& row) {
    SortTableRow out;
    for (StatsCell& cell : StatsRowCells(row)) out.cells.push_back({ToQString(cell.text), cell.sortKey});
    if (row.BetterThanChance()) out.background = ToQColor(kBetterThanChance);
    return out;
}

}  // namespace

// Works out a widget's tooltip just before Qt shows it.
class StatsPage::HoverWatch final : public QObject {
public:
    explicit HoverWatch(StatsPage& page) : page_(page) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            if (watched == page_.view_.algorithms->viewport())
                page_.ShowAlgorithmHints();
            else
                page_.ShowLinkHints();
        }
        return false;  // the widget shows what it now holds
    }

private:
    StatsPage& page_;
};

StatsPage::StatsPage(const MainWindowView& view, PageHost& host)
    : view_(view), host_(host), hover_(std::make_unique<HoverWatch>(*this)) {
    view_.significanceSummary->setTextFormat(Qt::PlainText);
    for (HyperLinker* link : view_.freePlanLinks) link->installEventFilter(hover_.get());
    for (HyperLinker* link : view_.namedPlanLinks) link->installEventFilter(hover_.get());
    view_.algorithms->viewport()->installEventFilter(hover_.get());
}

// Qt drops a destroyed filter from the widgets it watched.
StatsPage::~StatsPage() = default;

void StatsPage::SetSources(const std::vector<PlanDefinition>& freePlans,
                           const std::vector<PlanDefinition>& namedPlans,
                           const std::vector<CustomAlgorithm>& listed,
                           std::function<std::vector<CustomAlgorithm>()> stored) {
    freePlans_ = &freePlans;
    namedPlans_ = &namedPlans;
    algorithms_ = &listed;
    stored_ = std::move(stored);
}

void StatsPage::Refresh() {
    if (view_.tabs->CurrentIndex() == kPageIndex) RecomputeTable();
}

void StatsPage::RecomputeTable() {
    const UserChoices& c = host_.Choices();
    const std::optional<PredictionKind> kind =
        IsCatalogued(c.significanceKind) ? std::optional(c.significanceKind) : std::nullopt;
    if (!kind || !freePlans_ || !namedPlans_ || !stored_) return;
    const DrawHistory& history = host_.History();
    const int window = IntegerValue(c.significanceWindow);
    const std::vector<CustomAlgorithm> stored = stored_();
    rows_ = PlanGroupRows(history, *freePlans_, StatsGroup::FreePlans, *kind, window);
    for (std::vector<StatsRow> more :
         {PlanGroupRows(history, *namedPlans_, StatsGroup::NamedPlans, *kind, window),
          AlgorithmRows(history, stored, *kind, window, host_.HistoryDepth())})
        rows_.insert(rows_.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));

    std::vector<SortTableRow> shown;
    shown.reserve(rows_.size());
    for (const StatsRow& row : rows_) shown.push_back(TableRow(row));
    view_.significanceTable->SetRows(shown);
    view_.significanceSummary->SetCaption(ToQString(SignificanceSummaryText(window, *kind, rows_)));
}

void StatsPage::ShowLinkHints() {
    if (!freePlans_ || !namedPlans_) return;
    const UserChoices& c = host_.Choices();
    const DrawHistory& history = host_.History();
    auto show = [&](const std::vector<StatsRow>& rows, std::span<HyperLinker* const> links, int window,
                    PredictionKind kind) {
        for (size_t i = 0; i < rows.size() && i < links.size(); ++i) {
            const std::string hint = PlanRowHint(rows[i], window, kind);
            HyperLinker* link = links[i];
            if (const QString text = ToQString(hint); link && link->toolTip() != text) link->setToolTip(text);
        }
    };
    if (PositionOf(kFreePageKinds, c.freeKind)) {
        const int window = host_.HistoryDepth();
        show(PlanGroupRows(history, *freePlans_, StatsGroup::FreePlans, c.freeKind, window),
             view_.freePlanLinks, window, c.freeKind);
    }
    if (IsCatalogued(c.namedKind)) {
        const int window = IntegerValue(c.markWindow);
        show(PlanGroupRows(history, *namedPlans_, StatsGroup::NamedPlans, c.namedKind, window),
             view_.namedPlanLinks, window, c.namedKind);
    }
}

void StatsPage::ShowAlgorithmHints() {
    if (!algorithms_) return;
    const UserChoices& c = host_.Choices();
    ReportListView* list = view_.algorithms;
    const std::optional<PredictionKind> kind = c.customKind;
    const int rows = std::min(list->RowCount(), static_cast<int>(algorithms_->size()));
    // Adjusted across the rows the list shows.
    const std::vector<CustomAlgorithm> shown(algorithms_->begin(), algorithms_->begin() + rows);
    const std::vector<std::string> hints =
        kind ? AlgorithmListHints(host_.History(), shown, *kind, IntegerValue(c.statsWindow),
                                  host_.HistoryDepth())
             : std::vector<std::string>(shown.size());
    constexpr int kShownColumns = 4;  // 算法名称 正确率 当前连中 当前连挂
    for (int r = 0; r < rows; ++r) {
        const QString hint = ToQString(hints[static_cast<size_t>(r)]);
        if (QTreeWidgetItem* item = list->topLevelItem(r))
            for (int column = 0; column < kShownColumns; ++column) item->setToolTip(column, hint);
    }
}

void StatsPage::ShowMarkHint() {
    const UserChoices& c = host_.Choices();
    const std::optional<PredictionKind> kind =
        IsCatalogued(c.namedKind) ? std::optional(c.namedKind) : std::nullopt;
    if (!kind || !namedPlans_) return;
    const int window = IntegerValue(c.markWindow);
    const std::vector<StatsRow> rows =
        PlanGroupRows(host_.History(), *namedPlans_, StatsGroup::NamedPlans, *kind, window);
    std::string hint;
    if (c.namedPlan >= 1 && static_cast<size_t>(c.namedPlan) <= rows.size()) {
        hint = PlanRowHint(rows[static_cast<size_t>(c.namedPlan) - 1], window, *kind);
    }
    view_.namedStats->setToolTip(ToQString(hint));
}

void StatsPage::ChooseKind(int index) {
    const std::optional<PredictionKind> kind = PlayTypeAt(index);
    if (!kind) return;
    host_.Choose([kind](UserChoices& c) { c.significanceKind = *kind; });
    RecomputeTable();
}

void StatsPage::ChooseWindow(int index) {
    QComboBox* combo = view_.significanceWindow;
    if (index < 0 || index >= combo->count()) return;
    const std::string text = ToUtf8(combo->itemText(index));
    host_.Choose([&](UserChoices& c) { c.significanceWindow = text; });
    RecomputeTable();
}

}  // namespace qivra
