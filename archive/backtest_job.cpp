/*
 * Runs one requested backtest from start to finish on the calling thread. It opens the archive at
 * the request's path, loads the range's draws, runs the single subject with the shared cancel flag
 * and progress callback, and then works out the page's figures. It also collects each game's
 * fairness line.
 */
#include "archive/backtest_job.hpp"

#include "core/games.hpp"

namespace qivra {

BacktestOutcome RunBacktestJob(const BacktestRequest& request, const std::atomic<bool>& cancel,
                               const BacktestProgress& progress) {
    BacktestOutcome outcome;
    // The file was checked when the program opened it.
    DrawArchive::Opening opening = DrawArchive::Open(request.archivePath);
    if (!opening.archive) {
        outcome.error = opening.report.Message();
        return outcome;
    }
    const BacktestDraws draws = LoadBacktestDraws(*opening.archive, request.game, request.range);
    if (cancel.load()) {
        outcome.cancelled = true;
        return outcome;
    }
    BacktestControl control;
    control.cancel = &cancel;
    control.progress = progress;
    BacktestRun run = RunBacktest(draws, {request.subject}, control);
    // An empty result list is treated as a cancel, so the page never gets figures without a result
    // behind them.
    if (run.cancelled || run.results.empty()) {
        outcome.cancelled = true;
        return outcome;
    }
    outcome.figures = ComputeBacktestFigures(draws, request.subject, std::move(run.results.front()),
                                             request.window, kMaxChartPoints, &cancel);
    // The band alone can take seconds on a long range; a cancel during it ends the run too.
    if (cancel.load()) {
        // Figures worked out under a raised cancel have an empty band, so they are dropped instead
        // of being shown half done.
        outcome.figures = {};
        outcome.cancelled = true;
    }
    return outcome;
}

std::vector<std::string> ArchiveFairnessTexts(const DrawArchive& archive) {
    std::vector<std::string> texts;
    for (const GameInfo& g : kGames) {
        const DrawTally tally = archive.Tally(GameNumber(g.index));
        texts.push_back(tally.draws > 0 ? FairnessText(tally) : std::string());
    }
    return texts;
}

}  // namespace qivra
