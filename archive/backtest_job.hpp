#pragma once
// One backtest as the 【历史回测】 page asks for it: read the range from the archive through a
// connection of the job's own (WAL lets it read while feeds are merged), walk its periods, and
// work out what the page shows. Runs on the calling thread; the page's worker calls it.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/backtest.hpp"
#include "archive/backtest_figures.hpp"

namespace qivra {

struct BacktestRequest {
    std::filesystem::path archivePath;
    int game = 0;
    BacktestSubject subject;
    BacktestRange range;
    int window = 100;
};

struct BacktestOutcome {
    bool cancelled = false;
    std::string error;  // the archive could not be read
    BacktestFigures figures;
};

using BacktestProgress = std::function<void(int64_t done, int64_t total)>;

BacktestOutcome RunBacktestJob(const BacktestRequest& request, const std::atomic<bool>& cancel,
                               const BacktestProgress& progress);

// Each game's FairnessText, by game number; "" for a game without draws. It reads every draw of
// the archive, so the page asks for it off the user-interface thread.
std::vector<std::string> ArchiveFairnessTexts(const DrawArchive& archive);

}  // namespace qivra
