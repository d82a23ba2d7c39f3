#pragma once
// The program's log file, written alike by the window and by qivra28-cli: one line per message
// with local time, level and category in $XDG_STATE_HOME/Qivra28/qivra28.log, capped in size with
// one older file (qivra28.log.1). A folder or file that cannot be written means no file log,
// said once; the program runs on as before.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "core/log.hpp"

namespace qivra {

inline constexpr int64_t kLogFileCap = 1024 * 1024;
// Most characters of one message in the file; longer ones are cut (LogSafe marks the cut).
inline constexpr size_t kLogMessageCap = 2000;

// $XDG_STATE_HOME/Qivra28 (~/.local/state/Qivra28), or the temporary folder's without a home.
std::filesystem::path DefaultLogFolder();

// "DEBUG", "INFO ", "WARN ", "ERROR": padded, so that the categories line up.
std::string_view LogLevelName(LogLevel level);
// One line of the file: "2026-12-12 08:00:00.123 +0800 INFO  qivra.net: message\n", in local time.
// The message is written as given: callers make outside text LogSafe.
std::string LogFileLine(std::string_view levelName, std::string_view category, std::string_view message);

// The file and its rotation. One writer at a time: callers hold their own lock around Write.
class LogFile {
public:
    // The notice that there is no file log, "<program>: no log file: ...\n", goes once to
    // `notice` (may be empty).
    using Notice = std::function<void(std::string_view text)>;
    LogFile(const std::filesystem::path& folder, int64_t capBytes, Notice notice,
            std::string program = "qivra28");
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& Path() const { return path_; }
    void Write(std::string_view line);

private:
    bool Open();
    void Rotate();
    void Close();
    void GiveUp(const std::string& reason);

    std::filesystem::path path_;
    int64_t capBytes_;
    Notice notice_;
    std::string program_;
    int fd_ = -1;
    bool told_ = false;
};

// The pure layers' lines into the log file, for a program without Qt; any thread may log.
class LogFileSink final : public LogSink {
public:
    // No file when `folder` is empty; `echo` (may be null) gets every line as well.
    LogFileSink(const std::filesystem::path& folder, int64_t capBytes, LogFile::Notice notice,
                std::string program, std::ostream* echo = nullptr);
    void Write(LogLevel level, std::string_view category, std::string_view message) override;
    // Empty when there is no file log.
    std::filesystem::path FilePath() const;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<LogFile> file_;
    std::ostream* echo_;
};

}  // namespace qivra
