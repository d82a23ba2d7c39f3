/*
 * Builds the 统计检验 table and the tooltips of the plan links, 标签13 and the algorithm rows. It takes
 * history, plan lists, stored algorithms, evidence and the user's choices from the host, never
 * from widgets. The table is recomputed when Refresh runs with its tab shown, or when the user
 * picks a play type or window. HoverWatch, an event filter on every plan link and on the algorithm
 * list's viewport, computes tooltips only when Qt is about to show one. CurrentEvidence keeps
 * every figure on the evidence for the game on screen, or none.
 */
#include "app/stats_page.hpp"

#include <QComboBox>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <span>

#include "app/page_host.hpp"
#include "archive/evidence_rows.hpp"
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

// The row's own cells come first in order, then the evidence cell last, each with its sort key. A
// row judged better than chance gets the highlight background.
SortTableRow TableRow(const StatsRow& row) {
    SortTableRow out;
    for (StatsCell& cell : StatsRowCells(row)) out.cells.push_back({ToQString(cell.text), cell.sortKey});
    const StatsCell evidence = EvidenceCell(row);
    out.cells.push_back({ToQString(evidence.text), evidence.sortKey});
    if (row.BetterThanChance()) out.background = ToQColor(kBetterThanChance);
    return out;
}

}  // namespace

// Works out a widget's tooltip just before Qt shows it.
class StatsPage::HoverWatch final : public QObject {
public:
    explicit HoverWatch(StatsPage& page) : page_(page) {}

protected:
    // Every watched widget other than the algorithm viewport is a plan link, so the else branch
    // serves both link groups. Returning false lets Qt go on and show the tooltip just set.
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

// The summary is set to plain text so its caption is never read as markup. The list's filter goes
// on its viewport, because item views receive tooltip events there.
StatsPage::StatsPage(const MainWindowView& view, PageHost& host)
    : view_(view), host_(host), hover_(std::make_unique<HoverWatch>(*this)) {
    view_.significanceSummary->setTextFormat(Qt::PlainText);
    for (HyperLinker* link : view_.freePlanLinks) link->installEventFilter(hover_.get());
    for (HyperLinker* link : view_.namedPlanLinks) link->installEventFilter(hover_.get());
    view_.algorithms->viewport()->installEventFilter(hover_.get());
}

// Qt drops a destroyed filter from the widgets it watched.
StatsPage::~StatsPage() = default;

// Passes the game and the combined free and named plan count, so EvidenceFor can match the held
// figures against the lists shown.
const EvidenceFigures* StatsPage::CurrentEvidence() const {
    return EvidenceFor(host_.Evidence(), GameNumber(host_.Choices().game),
                       host_.FreePlans().size() + host_.NamedPlans().size());
}

bool StatsPage::Shown() const { return host_.PageShown(view_.significancePage); }

void StatsPage::Refresh() {
    if (Shown()) RecomputeTable();
}

// An uncatalogued play type leaves both rows_ and the table as they were. rows_ keeps list order
// for Rows(); the table gets a converted copy.
void StatsPage::RecomputeTable() {
    const UserChoices& c = host_.Choices();
    const std::optional<PredictionKind> kind =
        IsCatalogued(c.significanceKind) ? std::optional(c.significanceKind) : std::nullopt;
    if (!kind) return;
    const DrawHistory& history = host_.History();
    const int window = IntegerValue(c.significanceWindow);
    rows_ = SignificanceTableRows(history, CurrentEvidence(), host_.FreePlans(), host_.NamedPlans(),
                                  host_.StoredAlgorithms(), *kind, window, host_.HistoryDepth());

    std::vector<SortTableRow> shown;
    shown.reserve(rows_.size());
    for (const StatsRow& row : rows_) shown.push_back(TableRow(row));
    view_.significanceTable->SetRows(shown);
    view_.significanceSummary->SetCaption(ToQString(SignificanceSummaryText(window, *kind, rows_)));
}

// The rows are taken by value because FillPlanEvidence writes into them. firstSubject is the
// group's offset among all plans: with 10 free plans, the first named plan is subject 10. A
// tooltip is set only when its text differs.
void StatsPage::ShowLinkHints() {
    const UserChoices& c = host_.Choices();
    const DrawHistory& history = host_.History();
    auto show = [&](std::vector<StatsRow> rows, size_t firstSubject, std::span<HyperLinker* const> links,
                    int window, PredictionKind kind) {
        FillPlanEvidence(CurrentEvidence(), rows, firstSubject, kind);
        for (size_t i = 0; i < rows.size() && i < links.size(); ++i) {
            const std::string hint = PlanRowHint(rows[i], window, kind);
            HyperLinker* link = links[i];
            if (const QString text = ToQString(hint); link && link->toolTip() != text) link->setToolTip(text);
        }
    };
    // Free plans are hinted only for play types in kFreePageKinds, over the history depth; named
    // plans use namedStatsWindow. Each group stops at the shorter of its rows and its links.
    if (PositionOf(kFreePageKinds, c.freeKind)) {
        const int window = host_.HistoryDepth();
        show(PlanGroupRows(history, host_.FreePlans(), StatsGroup::FreePlans, c.freeKind, window), 0,
             view_.freePlanLinks, window, c.freeKind);
    }
    if (IsCatalogued(c.namedKind)) {
        const int window = IntegerValue(c.namedStatsWindow);
        show(PlanGroupRows(history, host_.NamedPlans(), StatsGroup::NamedPlans, c.namedKind, window),
             host_.FreePlans().size(), view_.namedPlanLinks, window, c.namedKind);
    }
}

void StatsPage::ShowAlgorithmHints() {
    const std::vector<CustomAlgorithm>& listed = host_.ListedAlgorithms();
    const UserChoices& c = host_.Choices();
    ReportListView* list = view_.algorithms;
    const std::optional<PredictionKind> kind = c.customKind;
    // For example, 12 listed but 10 rows shown gives 10. Only those ten are judged, so the p-value
    // adjustment counts ten.
    const int rows = std::min(list->RowCount(), static_cast<int>(listed.size()));
    // The window's p-values are adjusted across the rows the list shows.
    const std::vector<CustomAlgorithm> shown(listed.begin(), listed.begin() + rows);
    std::vector<std::string> hints(shown.size());
    // With no custom play type, every hint stays empty, which clears each row's tooltip.
    if (kind) {
        const std::vector<StatsRow> judged =
            AlgorithmEvidenceRows(host_.History(), CurrentEvidence(), shown, *kind,
                                  IntegerValue(c.statsWindow), host_.HistoryDepth());
        for (size_t r = 0; r < judged.size(); ++r) hints[r] = AlgorithmRowHint(judged[r]);
    }
    constexpr int kShownColumns = 4;  // 算法名称 正确率 当前连中 当前连挂
    // Only the four visible columns get the hint.
    for (int r = 0; r < rows; ++r) {
        const QString hint = ToQString(hints[static_cast<size_t>(r)]);
        if (QTreeWidgetItem* item = list->topLevelItem(r))
            for (int column = 0; column < kShownColumns; ++column) item->setToolTip(column, hint);
    }
}

// namedPlan is 1-based, so plan 3 reads rows[2]. An index out of range leaves the hint empty and
// clears 标签13's tooltip.
void StatsPage::ShowMarkHint() {
    const UserChoices& c = host_.Choices();
    const std::optional<PredictionKind> kind =
        IsCatalogued(c.namedKind) ? std::optional(c.namedKind) : std::nullopt;
    if (!kind) return;
    const int window = IntegerValue(c.namedStatsWindow);
    std::vector<StatsRow> rows =
        PlanGroupRows(host_.History(), host_.NamedPlans(), StatsGroup::NamedPlans, *kind, window);
    FillPlanEvidence(CurrentEvidence(), rows, host_.FreePlans().size(), *kind);
    std::string hint;
    if (c.namedPlan >= 1 && static_cast<size_t>(c.namedPlan) <= rows.size()) {
        hint = PlanRowHint(rows[static_cast<size_t>(c.namedPlan) - 1], window, *kind);
    }
    view_.namedStats->setToolTip(ToQString(hint));
}

// A row with no play type changes nothing. The choice goes to the host first because
// RecomputeTable reads it back from there.
void StatsPage::ChooseKind(int index) {
    const std::optional<PredictionKind> kind = PlayTypeAt(index);
    if (!kind) return;
    host_.Choose([kind](UserChoices& c) { c.significanceKind = *kind; });
    RecomputeTable();
}

// Rejects -1, which a cleared combo reports. The item text is stored as shown, and RecomputeTable
// parses it with IntegerValue.
void StatsPage::ChooseWindow(int index) {
    QComboBox* combo = view_.significanceWindow;
    if (index < 0 || index >= combo->count()) return;
    const std::string text = ToUtf8(combo->itemText(index));
    host_.Choose([&](UserChoices& c) { c.significanceWindow = text; });
    RecomputeTable();
}

}  // namespace qivra
