#pragma once
// The log seen from the layers without Qt: a level, a category name and a one-line message go
// to whatever sink the process installed (the program forwards them to Qt's logging
// categories); without a sink they go nowhere. Any thread may log.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qivra {

enum class LogLevel { Debug, Info, Warning, Error };

// Category names the pure layers log under; the program maps each to a Qt category.
inline constexpr std::string_view kLogNet = "qivra.net";
inline constexpr std::string_view kLogArchive = "qivra.archive";
inline constexpr std::string_view kLogStore = "qivra.store";
inline constexpr std::string_view kLogWorker = "qivra.worker";

class LogSink {
public:
    virtual ~LogSink() = default;
    // Called on the logging thread, possibly on several at once.
    virtual void Write(LogLevel level, std::string_view category, std::string_view message) = 0;
};

// Replaces the process's sink (null: none). A call already inside the old sink finishes with it.
void SetLogSink(std::shared_ptr<LogSink> sink);

void Log(LogLevel level, std::string_view category, std::string_view message);
inline void LogInfo(std::string_view category, std::string_view message) {
    Log(LogLevel::Info, category, message);
}
inline void LogWarning(std::string_view category, std::string_view message) {
    Log(LogLevel::Warning, category, message);
}

// Most characters of outside text a log line carries.
inline constexpr size_t kLogTextCap = 200;

// Outside text made safe for one log line: control characters (C0, DEL, C1), invalid UTF-8
// bytes and the characters that reorder or break lines (bidi controls, U+2028/2029) become
// visible escapes (\n, \r, \t, \x1b, \u202e); after maxChars characters the rest is cut and
// "…" marks the cut. Valid UTF-8 otherwise stays as it is.
std::string LogSafe(std::string_view text, size_t maxChars = kLogTextCap);

// A URL as a log may show it: scheme, host, port and path. User information, the query and
// the fragment go (they can carry passwords, tokens or session ids); the result is LogSafe.
std::string LogSafeUrl(std::string_view url);

}  // namespace qivra
