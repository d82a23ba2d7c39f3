#include "app/program_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "app/log_categories.hpp"
#include "core/log.hpp"
#include "core/user_dirs.hpp"

namespace qivra {
namespace {

// Qt's own messages can be long; every line stays one line and bounded all the same.
constexpr size_t kMessageCap = 2000;

std::string Timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    char zone[16];
    std::strftime(zone, sizeof zone, "%z", &local);
    std::snprintf(text + n, sizeof text - n, ".%03d %s", static_cast<int>(millis), zone);
    return text;
}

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

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void Echo(std::FILE* to, std::string_view text) {
    if (!to) return;
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

// The file and its rotation; used only under the handler's lock.
class LogFile {
public:
    explicit LogFile(const LogOptions& options) : options_(options) {
        const std::filesystem::path folder = options.folder.empty() ? DefaultLogFolder() : options.folder;
        path_ = folder / "qivra28.log";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            GiveUp(error.message());
            return;
        }
        Open();
    }
    ~LogFile() { Close(); }

    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& Path() const { return path_; }

    void Write(std::string_view line) {
        if (fd_ < 0) return;
        // Another run of the program may have moved the file on: follow the name.
        struct stat byName {};
        struct stat byHandle {};
        if (::stat(path_.c_str(), &byName) != 0 || ::fstat(fd_, &byHandle) != 0 ||
            byName.st_ino != byHandle.st_ino || byName.st_dev != byHandle.st_dev) {
            Close();
            if (!Open()) return;
            ::fstat(fd_, &byHandle);
        }
        if (byHandle.st_size > 0 &&
            byHandle.st_size + static_cast<int64_t>(line.size()) > options_.capBytes) {
            Rotate();
            if (fd_ < 0) return;
        }
        if (!WriteAll(fd_, line)) GiveUp(std::strerror(errno));
    }

private:
    bool Open() {
        // Non-blocking and no symbolic link: a FIFO or a planted link in its place must not
        // hang the program or send its lines elsewhere.
        fd_ =
            ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd_ < 0) {
            GiveUp(std::strerror(errno));
            return false;
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            GiveUp("not a regular file");
            return false;
        }
        return true;
    }

    void Rotate() {
        Close();
        std::filesystem::path older = path_;
        older += ".1";
        std::error_code error;
        std::filesystem::rename(path_, older, error);
        if (!Open()) return;
        // Could not move it: start it again rather than let it grow without end.
        if (error && ::ftruncate(fd_, 0) != 0) GiveUp(std::strerror(errno));
    }

    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    void GiveUp(const std::string& reason) {
        Close();
        if (told_) return;
        told_ = true;
        Echo(options_.echo, "qivra28: no log file: cannot write " + path_.string() + " (" + reason + ")\n");
    }

    LogOptions options_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool told_ = false;
};

// The installed log; the lock also orders installing and removing it against the handler.
std::mutex gLock;
std::unique_ptr<LogFile> gFile;
LogOptions gOptions;
bool gInstalled = false;
QtMessageHandler gPrevious = nullptr;
thread_local bool tInHandler = false;

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Something inside the handler logged: straight to standard error, never back in here.
    if (tInHandler) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    tInHandler = true;
    const char* category = context.category ? context.category : "default";
    const QByteArray utf8 = message.toUtf8();
    const std::string line =
        Timestamp() + ' ' + LevelName(type) + ' ' + category + ": " +
        LogSafe(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), kMessageCap) + '\n';
    {
        std::lock_guard lock(gLock);
        if (gFile) gFile->Write(line);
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

std::filesystem::path DefaultLogFolder() { return OrTemporaryFolder(UserStateFolder()); }

ProgramLog::ProgramLog(LogOptions options) {
    auto file = std::make_unique<LogFile>(options);
    if (!file->IsOpen()) file.reset();
    {
        std::lock_guard lock(gLock);
        gOptions = options;
        gFile = std::move(file);
        gInstalled = true;
    }
    gPrevious = qInstallMessageHandler(Handle);
    SetLogSink(std::make_shared<QtForwarder>());
}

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
