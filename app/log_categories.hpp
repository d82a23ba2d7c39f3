#pragma once
// The program's logging categories. The pure layers log under the same names through
// core/log.hpp; ProgramLog forwards those here.

#include <QLoggingCategory>
#include <QString>
#include <string>
#include <string_view>

#include "core/log.hpp"

namespace qivra {

Q_DECLARE_LOGGING_CATEGORY(lcApp)       // start, exit, start-up
Q_DECLARE_LOGGING_CATEGORY(lcNet)       // every fetch
Q_DECLARE_LOGGING_CATEGORY(lcFeed)      // feeds and the remote configuration as the program read them
Q_DECLARE_LOGGING_CATEGORY(lcArchive)   // archive merges, conflicts and failures
Q_DECLARE_LOGGING_CATEGORY(lcStore)     // the algorithm store
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // the kept choices
Q_DECLARE_LOGGING_CATEGORY(lcWorker)    // workers' start and end

// The category a pure layer's name stands for; qivra.app for a name the program does not know.
const QLoggingCategory& LogCategoryNamed(std::string_view name);

// Outside text (feeds, files, error texts, paths) as a log line may carry it: see LogSafe.
inline QString LogText(std::string_view outside) {
    const std::string safe = LogSafe(outside);
    return QString::fromUtf8(safe.data(), static_cast<qsizetype>(safe.size()));
}
inline QString LogText(const char* outside) { return LogText(std::string_view(outside)); }
inline QString LogText(const QString& outside) { return LogText(outside.toStdString()); }

}  // namespace qivra
