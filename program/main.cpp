// qivra28: the program's entry.
#include <QApplication>

#include "app/log_categories.hpp"
#include "app/program.hpp"
#include "app/program_log.hpp"
#include "core/command_line.hpp"
#include "core/version.hpp"
#include "deploy/stored_texts.hpp"
#include "program/event_map.hpp"
#include "ui/qt_support.hpp"
#include "ui/qt_text.hpp"

namespace {

int ProgramMain(int argc, char** argv) {
    QApplication app(argc, argv);
    // Closing the main window ends the program, whatever else is open; nothing else does.
    QApplication::setQuitOnLastWindowClosed(false);
    qivra::InstallFontSubstitutions();

    qivra::ProgramServices services;
    services.settings = qivra::CompiledInSettings();
    services.freePlansStored = qivra::FreePlanDefinitionsStored();
    services.namedPlansStored = qivra::NamedPlanDefinitionsStored();
    qivra::Program program(std::move(services));
    // Closing the main window or the connecting window ends the program, and so does a start-up
    // that cannot go on; the program's destructor then cancels and joins its worker.
    QObject::connect(&program, &qivra::Program::quitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(
        &program, &qivra::Program::startFinished, &app,
        [](bool running) {
            if (!running) QApplication::quit();
        },
        Qt::QueuedConnection);
    program.CreateMainWindow();
    qivra::ConnectEventMap(program);
    program.Start();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version answer before Qt starts, so they need no display.
    const qivra::CommandLine line = qivra::ProgramCommandLine(argc, argv);
    if (line.exitStatus) return *line.exitStatus;
    // Outlives the program, so the workers' last lines and the exit line are written too.
    qivra::LogOptions logOptions;
    logOptions.verbose = line.Has("verbose");
    qivra::ProgramLog log(logOptions);
    const QString version = qivra::ToQString(qivra::kProgramVersion);
    qCInfo(qivra::lcApp).noquote() << "qivra28" << version << "starting";
    const int status = ProgramMain(argc, argv);
    qCInfo(qivra::lcApp).noquote() << "qivra28" << version << "exiting with status" << status;
    return status;
}
