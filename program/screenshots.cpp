// qivra28-screenshots: runs the program against the results service it is built for, opens the
// popup and the streak alarm as a user would, and saves a picture of each window and of every
// page of the main window. An archive CSV given after the folder is imported first, so the
// backtest page has history enough to draw both its charts.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/backtest_page.hpp"
#include "app/custom_page.hpp"
#include "app/program.hpp"
#include "custom/algorithm_store.hpp"
#include "deploy/stored_texts.hpp"
#include "program/event_map.hpp"
#include "ui/backtest_page_view.hpp"
#include "ui/controls.hpp"
#include "ui/draw_popup.hpp"
#include "ui/message_boxes.hpp"
#include "ui/qt_support.hpp"
#include "ui/sort_table.hpp"
#include "ui/streak_alarm_window.hpp"

namespace {

template <class T>
T* FindTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

bool Save(QWidget* w, const QDir& dir, const char* file) {
    if (!w) {
        std::fprintf(stderr, "qivra28-screenshots: no window for %s\n", file);
        return false;
    }
    const QString path = dir.filePath(qivra::ToQString(file));
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
    return ok;
}

}  // namespace

// One picture a step; each step may start something and says when its picture can be taken.
struct Shot {
    const char* file;
    std::function<QWidget*()> prepare;  // returns the window to picture
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    qivra::InstallFontSubstitutions();
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    QDir().mkpath(dir.path());
    const std::string archiveCsv = argc > 2 ? argv[2] : "";

    qivra::ProgramServices services;
    services.settings = qivra::CompiledInSettings();
    services.freePlansStored = qivra::FreePlanDefinitionsStored();
    services.namedPlansStored = qivra::NamedPlanDefinitionsStored();
    // The pictures show the layout's states, and the boxes ticked below are not the user's.
    const QTemporaryDir kept;
    services.keptChoicesPath = kept.filePath(QStringLiteral("Qivra28.conf")).toStdString();
    services.algorithmStorePath = kept.filePath(QStringLiteral("QivraData.ini")).toStdString();
    // One stored algorithm that always says 大: against the service's favoured big sums it is
    // what 【统计检验】 marks.
    qivra::SaveAlgorithmStore(services.algorithmStorePath, {{"守大", "9|9|9"}});
    // The service's draws are not the user's: they go into an archive of their own.
    const QTemporaryDir archiveDir;
    services.archivePath = archiveDir.filePath(QStringLiteral("archive.sqlite")).toStdString();
    // Nothing waits for a click: the import's confirmation is recorded, not shown.
    services.messages = std::make_shared<qivra::MessageBoxes>();
    services.messages->SetNextAnswers({});
    qivra::Program program(std::move(services));
    qivra::MainWindow* window = program.CreateMainWindow();
    qivra::ConnectEventMap(program);
    // Ticked before the first refresh: it announces its draw, and the alarm window gets its report.
    window->View().announceDraws->setChecked(true);
    window->View().streakAlarm->click();

    qivra::TabBox* tabs = window->View().tabs;
    const auto page = [&](int index) {
        return [&, index]() -> QWidget* {
            tabs->SetCurrentIndex(index);
            return window;
        };
    };
    const int backtestIndex = qivra::PageIndexOf(*tabs, program.Backtest().View().page);
    const std::vector<Shot> shots = {
        {"main-window.png", page(0)},
        {"draw-popup.png", [] { return FindTopLevel<qivra::DrawPopup>(); }},
        {"streak-alarm.png", [] { return FindTopLevel<qivra::StreakAlarmWindow>(); }},
        {"page-named-plans.png", page(1)},
        {"page-trend.png", page(2)},
        {"page-streak-alarm.png", page(3)},
        {"page-custom.png",
         [&]() -> QWidget* {
             tabs->SetCurrentIndex(4);
             if (!program.Custom().CustomAlgorithmsEnabled()) window->View().enableCustom->click();
             return window;
         }},
        {"page-significance.png",
         [&]() -> QWidget* {
             tabs->SetCurrentIndex(5);
             // The stored algorithms close the table: the marked one is in sight.
             window->View().significanceTable->scrollToBottom();
             return window;
         }},
        {"page-backtest.png", page(backtestIndex)},
    };

    int status = 0;
    size_t next = 0;
    std::function<void()> takeNext;
    // Let the window paint once before it is pictured.
    const auto after = [&](int ms) { QTimer::singleShot(ms, &app, [&] { takeNext(); }); };
    std::function<void()> pictureAndGoOn;
    QWidget* target = nullptr;
    pictureAndGoOn = [&] {
        if (!Save(target, dir, shots[next].file)) status = 1;
        ++next;
        if (next == shots.size()) {
            app.exit(status);
            return;
        }
        takeNext();
    };
    takeNext = [&] {
        target = shots[next].prepare();
        if (next + 1 == shots.size()) {
            // The backtest's charts come from the worker: picture them once it has finished.
            qivra::BacktestPage& backtest = program.Backtest();
            if (!archiveCsv.empty()) backtest.ImportFile(archiveCsv);
            backtest.View().rangeAll->click();
            QObject::connect(
                &backtest, &qivra::BacktestPage::backtestFinished, &app,
                [&] { QTimer::singleShot(500, &app, pictureAndGoOn); }, Qt::SingleShotConnection);
            backtest.View().start->click();
            return;
        }
        QTimer::singleShot(500, &app, pictureAndGoOn);
    };

    QObject::connect(
        &program, &qivra::Program::refreshFinished, &app, [&] { after(500); }, Qt::SingleShotConnection);
    QObject::connect(
        &program, &qivra::Program::startFinished, &app,
        [](bool running) {
            if (!running) QApplication::exit(1);
        },
        Qt::QueuedConnection);
    program.Start();
    QTimer::singleShot(120000, &app, [&] {
        std::fprintf(stderr, "qivra28-screenshots: not done within two minutes\n");
        app.exit(1);
    });
    return QApplication::exec();
}
