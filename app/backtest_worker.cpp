#include "app/backtest_worker.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/log.hpp"

namespace qivra {

BacktestWorker::~BacktestWorker() { Stop(); }

void BacktestWorker::Stop() {
    cancel_.store(true);
    if (thread_.joinable()) thread_.join();
}

bool BacktestWorker::Start(BacktestRequest request, Progress progress, Done done) {
    if (running_.load()) return false;
    if (thread_.joinable()) thread_.join();  // the last one has finished; only its thread is left
    cancel_.store(false);
    running_.store(true);
    thread_ = std::thread(
        [this, request = std::move(request), progress = std::move(progress), done = std::move(done)] {
            LogInfo(kLogWorker, "backtest worker started: game " + std::to_string(request.game));
            BacktestOutcome outcome = RunBacktestJob(request, cancel_, progress);
#if defined(__GLIBC__)
            // The job's draws, histories and band were freed on this thread, whose arena keeps
            // them otherwise: tens of MiB after a long range, more with each run.
            malloc_trim(0);
#endif
            LogInfo(kLogWorker,
                    "backtest worker ended: " + (!outcome.error.empty() ? "failed, " + LogSafe(outcome.error)
                                                 : outcome.cancelled    ? "cancelled"
                                                                        : "done"));
            running_.store(false);
            done(std::move(outcome));
        });
    return true;
}

}  // namespace qivra
