#pragma once
// The log a user can send: every Qt message (the program's categories, Qt's own, and what the
// pure layers log through core/log.hpp) as one line with local time, level and category in
// $XDG_STATE_HOME/Qivra28/qivra28.log, capped in size with one older file (qivra28.log.1).
// A folder or file that cannot be written means no file log, said once on standard error;
// the program runs on as before.

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "core/log_file.hpp"

namespace qivra {

struct LogOptions {
    bool verbose = false;  // every line to `echo` as well
    // The folder of the file; empty: $XDG_STATE_HOME/Qivra28 (~/.local/state/Qivra28).
    std::filesystem::path folder;
    int64_t capBytes = kLogFileCap;  // the current file stays at or below this
    // Standard error: verbose lines, Qt's own messages as Qt would print them, the notice
    // that there is no file log.
    std::FILE* echo = stderr;
};

// Installs the message handler and the pure layers' sink for its lifetime; one at a time.
// Made first in main and gone last, so that every worker has been joined before it goes.
class ProgramLog {
public:
    explicit ProgramLog(LogOptions options = {});
    ~ProgramLog();
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    // Empty when there is no file log.
    std::filesystem::path FilePath() const;
};

}  // namespace qivra
