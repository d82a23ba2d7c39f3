#pragma once
// The backtest worker the page owns: one thread at a time running RunBacktestJob, reporting
// progress and its end through callbacks on its own thread, cancelled through an atomic flag,
// and cancelled and joined when it is destroyed.

#include <atomic>
#include <functional>
#include <thread>

#include "archive/backtest_job.hpp"

namespace qivra {

class BacktestWorker {
public:
    using Progress = BacktestProgress;
    using Done = std::function<void(BacktestOutcome)>;

    BacktestWorker() = default;
    ~BacktestWorker();
    BacktestWorker(const BacktestWorker&) = delete;
    BacktestWorker& operator=(const BacktestWorker&) = delete;

    // False while a backtest runs. Both callbacks run on the worker thread; done runs once.
    bool Start(BacktestRequest request, Progress progress, Done done);
    void Cancel() { cancel_.store(true); }
    bool Running() const { return running_.load(); }
    // Cancels and waits for the thread.
    void Stop();

private:
    std::thread thread_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{false};
};

}  // namespace qivra
