#pragma once
// qivra28-cli's commands, run in-process: the executable's main and the tests call the same
// function. Exit status 0 for success, 1 for a failure, 2 for a misuse of the command line;
// errors go to err in one line, results alone to out.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "net/deployment.hpp"

namespace qivra::cli {

struct Environment {
    // The archive when --archive is not given; empty: the user's data folder's.
    std::string defaultArchivePath;
    std::function<std::chrono::system_clock::time_point()> now = [] {
        return std::chrono::system_clock::now();
    };
    // The results service; empty: the one the build was made for.
    std::optional<DeploymentSettings> settings;
    // Set to end a running collect (main sets it on SIGINT and SIGTERM).
    const std::atomic<bool>* stop = nullptr;
    // Waits until a moment or until stop is set; empty: the real clock's wait, waking to stop.
    std::function<void(std::chrono::system_clock::time_point)> waitUntil;
    // The folder of the program's log file, which collect writes; empty: the window's
    // ($XDG_STATE_HOME/Qivra28).
    std::filesystem::path logFolder;
    // Standard error is a terminal: long commands show their progress there.
    bool progressOnErr = false;
};

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err, const Environment& env = {});

}  // namespace qivra::cli
