// 【历史回测】: the page's operations. Its choices are reported with every other choice's
// (event_map_choices.cpp, connected first, so a pick is stored before the page acts on it).

#include <QComboBox>
#include <QPushButton>

#include "app/backtest_page.hpp"
#include "app/program.hpp"
#include "program/event_map.hpp"
#include "ui/controls.hpp"
#include "ui/main_window.hpp"

namespace qivra {

void ConnectBacktestEvents(Program& program) {
    BacktestPage* page = &program.Backtest();
    const BacktestPageView& v = page->View();
    QObject::connect(program.Window()->Tabs(), &TabBox::currentChanged, page, [page] {
        if (page->Shown()) page->ShowPage();
    });
    QObject::connect(v.game, &QComboBox::activated, page, [page] { page->ShowArchiveInfo(); });
    QObject::connect(v.start, &QPushButton::clicked, page, [page] { page->StartBacktest(); });
    QObject::connect(v.cancel, &QPushButton::clicked, page, [page] { page->CancelBacktest(); });
    QObject::connect(v.importCsv, &QPushButton::clicked, page, [page] { page->ChooseImportFile(); });
    QObject::connect(v.exportCsv, &QPushButton::clicked, page, [page] { page->ChooseExportFile(); });
}

}  // namespace qivra
