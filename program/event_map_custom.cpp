/*
 * Connects the custom page's button, hyperlinks, statistics-window combo, algorithm list and the
 * window's algorithm menu actions to CustomPage operations, with the page as the context of every
 * connection.
 */
#include <QAction>
#include <QComboBox>
#include <QPushButton>

#include "app/custom_page.hpp"
#include "app/program.hpp"
#include "plans/play_types.hpp"
#include "program/event_map.hpp"
#include "ui/controls.hpp"
#include "ui/hyper_linker.hpp"
#include "ui/main_window.hpp"

namespace qivra {

void ConnectCustomEvents(Program& program) {
    MainWindow* w = program.Window();
    const MainWindowView& v = w->View();
    CustomPage* page = &program.Custom();
    // Binds a link's left release directly to a CustomPage member that takes no arguments.
    auto onRelease = [page](HyperLinker* link, void (CustomPage::*op)()) {
        QObject::connect(link, &HyperLinker::leftReleased, page, op);
    };

    QObject::connect(v.enableCustom, &QPushButton::clicked, page, [page] { page->EnableCustomAlgorithms(); });
    onRelease(v.randomFormulas, &CustomPage::RandomizeFormulas);
    onRelease(v.startSearch, &CustomPage::StartSearch);
    onRelease(v.showHelp, &CustomPage::ShowHelp);
    onRelease(v.refreshCustom, &CustomPage::RefreshCustomPage);
    onRelease(v.saveAlgorithm, &CustomPage::SaveAlgorithm);
    onRelease(v.statsWindowLink, &CustomPage::OpenStatsWindowList);
    QObject::connect(v.deleteAlgorithm, &HyperLinker::leftReleased, page,
                     [page] { page->DeleteSelectedAlgorithm(true); });
    // Link i selects kCustomPageKinds[i], so the links must follow that list's order, and there
    // must be no more links than its eight kinds.
    for (size_t i = 0; i < v.customKindLinks.size(); ++i) {
        const PredictionKind kind = kCustomPageKinds[i];
        QObject::connect(v.customKindLinks[i], &HyperLinker::leftReleased, page,
                         [page, kind] { page->SelectCustomKind(kind); });
    }

    // Uses activated, so only a user pick reaches ChooseStatsWindow, which stores the window
    // itself because ConnectChoiceReports does not report this combo.
    QObject::connect(v.statsWindow, &QComboBox::activated, page, &CustomPage::ChooseStatsWindow);
    QObject::connect(v.algorithms, &ReportListView::currentRowChanged, page, &CustomPage::SelectAlgorithm);
    QObject::connect(v.algorithms, &ReportListView::rightPressed, page, &CustomPage::ShowContextMenu);
    // A menu action the window does not provide is skipped.
    if (QAction* a = w->DeleteAlgorithmAction())
        QObject::connect(a, &QAction::triggered, page, [page] { page->DeleteSelectedAlgorithm(false); });
    if (QAction* a = w->ClearAlgorithmsAction())
        QObject::connect(a, &QAction::triggered, page, [page] { page->ClearAlgorithms(); });
}

}  // namespace qivra
