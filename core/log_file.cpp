/*
 * Writes formatted lines to one append-only file, moving it to a single .1 copy when a line would
 * pass the cap. It wraps this in a LogSink for programs without Qt. LogFileSink::Write builds the
 * line (timestamp, padded level, category, LogSafe message) outside its mutex, then writes to the
 * file and the optional echo stream under it. A failed open, file-type check or write calls
 * GiveUp, which closes the descriptor and gives the notice once. Every later Write then returns at
 * once, because fd_ stays -1.
 */
#include "core/log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>

#include "core/user_dirs.hpp"

namespace qivra {
namespace {

std::string Timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The milliseconds come from the same now as the seconds, so the fraction belongs to the
    // printed second. strftime's length n marks where ".123 +0800" is appended.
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

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        // A write cut off by a signal is retried, and a partial write loops on the rest. A return
        // of 0 or any other error, EAGAIN from the non-blocking descriptor included, counts as
        // failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::filesystem::path DefaultLogFolder() { return OrTemporaryFolder(UserStateFolder()); }

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "DEBUG";
        case LogLevel::Info:
            return "INFO ";
        case LogLevel::Warning:
            return "WARN ";
        case LogLevel::Error:
            return "ERROR";
    }
    return "?    ";
}

std::string LogFileLine(std::string_view levelName, std::string_view category, std::string_view message) {
    std::string line = Timestamp();
    line += ' ';
    line += levelName;
    line += ' ';
    line += category;
    line += ": ";
    line += message;
    line += '\n';
    return line;
}

LogFile::LogFile(const std::filesystem::path& folder, int64_t capBytes, Notice notice, std::string program)
    : path_(folder / "qivra28.log"),
      capBytes_(capBytes),
      notice_(std::move(notice)),
      program_(std::move(program)) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        GiveUp(error.message());
        return;
    }
    Open();
}

LogFile::~LogFile() { Close(); }

void LogFile::Write(std::string_view line) {
    if (fd_ < 0) return;
    // Another run of the program may have moved the file on: follow the name.
    struct stat byName {};
    struct stat byHandle {};
    // Reopens when the name is gone or names another file (the inode or device differ). byHandle
    // is then refreshed so the size check reads the new file.
    if (::stat(path_.c_str(), &byName) != 0 || ::fstat(fd_, &byHandle) != 0 ||
        byName.st_ino != byHandle.st_ino || byName.st_dev != byHandle.st_dev) {
        Close();
        if (!Open()) return;
        ::fstat(fd_, &byHandle);
    }
    // A non-empty file that this line would push past the cap is moved first. An empty file takes
    // the line even if it alone exceeds the cap, so one long line cannot trigger a move on every
    // write. With a 1 MiB cap (1,048,576 bytes), a 1,048,500-byte file and a 100-byte line give
    // 1,048,600, so the file is moved.
    if (byHandle.st_size > 0 && byHandle.st_size + static_cast<int64_t>(line.size()) > capBytes_) {
        Rotate();
        if (fd_ < 0) return;
    }
    if (!WriteAll(fd_, line)) GiveUp(std::strerror(errno));
}

bool LogFile::Open() {
    // Non-blocking and no symbolic link: a FIFO or a planted link in its place must not hang the
    // program or send its lines elsewhere.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ < 0) {
        GiveUp(std::strerror(errno));
        return false;
    }
    struct stat info {};
    // Anything but a regular file at the path is refused, even when open succeeded.
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        GiveUp("not a regular file");
        return false;
    }
    return true;
}

void LogFile::Rotate() {
    Close();
    std::filesystem::path older = path_;
    older += ".1";
    std::error_code error;
    // The rename replaces any earlier .1. Its failure lands in error instead of throwing, and is
    // handled once the file is reopened.
    std::filesystem::rename(path_, older, error);
    if (!Open()) return;
    // Could not move it: start it again rather than let it grow without end.
    if (error && ::ftruncate(fd_, 0) != 0) GiveUp(std::strerror(errno));
}

void LogFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void LogFile::GiveUp(const std::string& reason) {
    Close();
    // told_ limits the notice to one per LogFile, though each failure still closes the file.
    if (told_) return;
    told_ = true;
    if (notice_) notice_(program_ + ": no log file: cannot write " + path_.string() + " (" + reason + ")\n");
}

LogFileSink::LogFileSink(const std::filesystem::path& folder, int64_t capBytes, LogFile::Notice notice,
                         std::string program, std::ostream* echo)
    : echo_(echo) {
    // With an empty folder, lines go only to echo, if one is given.
    if (folder.empty()) return;
    file_ = std::make_unique<LogFile>(folder, capBytes, std::move(notice), std::move(program));
    // A file that failed to open is dropped, so Write skips it and FilePath returns empty instead
    // of reporting a dead file.
    if (!file_->IsOpen()) file_.reset();
}

void LogFileSink::Write(LogLevel level, std::string_view category, std::string_view message) {
    // The line is built before the lock is taken, so only the file and echo writes are serialised.
    // A message longer than kLogMessageCap characters is cut, with "…" marking the cut.
    const std::string line = LogFileLine(LogLevelName(level), category, LogSafe(message, kLogMessageCap));
    const std::lock_guard hold(mutex_);
    if (file_) file_->Write(line);
    if (echo_ != nullptr) *echo_ << line << std::flush;
}

std::filesystem::path LogFileSink::FilePath() const {
    const std::lock_guard hold(mutex_);
    return file_ && file_->IsOpen() ? file_->Path() : std::filesystem::path();
}

}  // namespace qivra
