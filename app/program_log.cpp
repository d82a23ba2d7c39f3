/*
 * Routes every Qt message through one handler that builds a file line, writes it to the capped log
 * file when one is open, and echoes some lines to a terminal stream. QtForwarder sends the pure
 * layers' log calls into Qt categories, so their lines take the same path. gLock guards the shared
 * globals. The constructor fills them before installing the handler and the sink, and the
 * destructor removes both before clearing them.
 */
#include "app/program_log.hpp"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <mutex>
#include <string>

#include "app/log_categories.hpp"
#include "core/log.hpp"
#include "core/log_file.hpp"

namespace qivra {
namespace {

// Each name is five characters wide so the category column lines up. A type outside the switch
// falls through to the padded question mark.
const char* LevelName(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return "DEBUG";
        case QtInfoMsg:
            return "INFO ";
        case QtWarningMsg:
            return "WARN ";
        case QtCriticalMsg:
            return "ERROR";
        case QtFatalMsg:
            return "FATAL";
    }
    return "?    ";
}

// A null stream means no echo. Each write is flushed at once, not left in the stream's buffer.
void Echo(std::FILE* to, std::string_view text) {
    if (!to) return;
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

// The installed log; the lock also orders installing and removing it against the handler.
std::mutex gLock;
std::unique_ptr<LogFile> gFile;
LogOptions gOptions;
bool gInstalled = false;
QtMessageHandler gPrevious = nullptr;
// Per thread, so one thread's recursion does not send another thread's messages to standard error.
thread_local bool tInHandler = false;

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Something inside the handler logged: straight to standard error, never back in here.
    if (tInHandler) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    tInHandler = true;
    // Qt may pass a null category; "default" keeps the category column filled.
    const char* category = context.category ? context.category : "default";
    const QByteArray utf8 = message.toUtf8();
    // The line is built before the lock is taken, so other threads are not held up while it is
    // formatted.
    const std::string line = LogFileLine(
        LevelName(type), category,
        LogSafe(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), kLogMessageCap));
    {
        std::lock_guard lock(gLock);
        if (gFile) gFile->Write(line);
        // With verbose, every line is echoed in the file format. Without it, lines of the
        // program's own categories go only to the file, and other categories are echoed in Qt's
        // format, to standard error when no log is installed.
        if (gInstalled && gOptions.verbose) {
            Echo(gOptions.echo, line);
        } else if (!std::string_view(category).starts_with("qivra.")) {
            // Qt's own messages reach a terminal as they did before there was a log.
            QByteArray shown = qFormatLogMessage(type, context, message).toLocal8Bit();
            shown.append('\n');
            Echo(gInstalled ? gOptions.echo : stderr,
                 std::string_view(shown.constData(), static_cast<size_t>(shown.size())));
        }
    }
    tInHandler = false;
}

// The pure layers' lines, into the program's categories.
class QtForwarder final : public LogSink {
public:
    void Write(LogLevel level, std::string_view category, std::string_view message) override {
        const QLoggingCategory& into = LogCategoryNamed(category);
        const QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
        switch (level) {
            case LogLevel::Debug:
                qCDebug(into).noquote() << text;
                break;
            case LogLevel::Info:
                qCInfo(into).noquote() << text;
                break;
            case LogLevel::Warning:
                qCWarning(into).noquote() << text;
                break;
            case LogLevel::Error:
                qCCritical(into).noquote() << text;
                break;
        }
    }
};

}  // namespace

ProgramLog::ProgramLog(LogOptions options) {
    auto file = std::make_unique<LogFile>(options.folder.empty() ? DefaultLogFolder() : options.folder,
                                          options.capBytes,
                                          [echo = options.echo](std::string_view text) { Echo(echo, text); });
    // A file that did not open is dropped, so the handler's null check alone decides whether there
    // is a file log.
    if (!file->IsOpen()) file.reset();
    {
        std::lock_guard lock(gLock);
        gOptions = options;
        gFile = std::move(file);
        gInstalled = true;
    }
    // Installed after the globals are set, so the first call already finds the file and options.
    // The previous handler is kept for the destructor to restore.
    gPrevious = qInstallMessageHandler(Handle);
    SetLogSink(std::make_shared<QtForwarder>());
}

// Undoes the constructor in reverse: sink and handler first so no new line arrives, then the file
// is closed under the lock.
ProgramLog::~ProgramLog() {
    SetLogSink(nullptr);
    qInstallMessageHandler(gPrevious);
    std::lock_guard lock(gLock);
    gFile.reset();
    gInstalled = false;
    gOptions = {};
}

std::filesystem::path ProgramLog::FilePath() const {
    std::lock_guard lock(gLock);
    return gFile && gFile->IsOpen() ? gFile->Path() : std::filesystem::path();
}

}  // namespace qivra
