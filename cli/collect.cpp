/*
 * Follows every game's results feed and merges each feed it reads into the archive until stop is
 * set. It opens the archive first and returns 1 if that fails. It then fetches the remote
 * configuration, retrying every ten seconds until the first two games both have a feed endpoint.
 * After that it keeps one due time per game, always serving the earliest. Each fetch's countdown
 * sets that game's next due time. Tallies accumulate in the caller's counts, which are never reset
 * here.
 */
#include "cli/collect.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <string>

#include "archive/draw_archive.hpp"
#include "core/clock.hpp"
#include "core/draw_clock.hpp"
#include "core/games.hpp"
#include "core/log.hpp"
#include "net/http_session.hpp"
#include "net/remote_config.hpp"
#include "net/results_feed.hpp"
#include "net/stored_text.hpp"

namespace qivra::cli {
namespace {

constexpr int kGames = static_cast<int>(kGameCount);
constexpr std::chrono::seconds kRetry{10};
constexpr std::string_view kLogCollect = "qivra.collect";

bool Stopped(const CollectSetup& s) { return s.stop && s.stop->load(); }

}  // namespace

std::chrono::seconds NextFetchIn(std::optional<int32_t> countdown) {
    // A missing countdown (failed or empty feed) or one of 0 or less (draw late) both give the 10
    // s retry; a countdown of 45 gives 45 s.
    if (!countdown || *countdown <= 0) return kRetry;
    return std::chrono::seconds(*countdown);
}

int Collect(const CollectSetup& setup, CollectCounts& counts, std::ostream& err) {
    DrawArchive::Opening opening = DrawArchive::Open(setup.archivePath, setup.now, setup.settings.feedZone);
    if (!opening.archive) {
        err << "qivra28-cli: 存档无法打开：" << opening.report.Message() << "\n";
        Log(LogLevel::Error, kLogCollect,
            "archive cannot be opened: " + LogSafe(setup.archivePath.string()) + ": " +
                LogSafe(opening.report.Message()));
        return 1;
    }
    // An archive that opened can still report something. That message goes to err and the log as a
    // warning, and collecting goes on.
    if (const std::string told = opening.report.Message(); !told.empty()) {
        err << "qivra28-cli: " << told << "\n";
        LogWarning(kLogCollect, LogSafe(told));
    }
    DrawArchive& archive = *opening.archive;
    LogInfo(kLogCollect, "collecting into " + LogSafe(archive.path().string()));

    const std::string configUrl = DecodeStoredText(setup.settings.configUrlStored, setup.settings);
    std::array<ResultsFeed, kGames> feeds;
    // If stop is set before a usable configuration arrives, the second loop is skipped too, and
    // the result is 0.
    while (!Stopped(setup)) {
        ++counts.fetches;
        const RemoteConfig config = ParseRemoteConfig(setup.http->FetchText(configUrl, setup.stop));
        for (int g = 0; g < kGames; ++g)
            feeds[static_cast<size_t>(g)] = ResultsFeed(config, static_cast<GameIndex>(g), setup.settings);
        // Each retry rebuilds all feeds from a freshly fetched configuration, so a later fetch
        // replaces any endpoints from an earlier, incomplete one.
        if (!feeds[0].endpoint.empty() && !feeds[1].endpoint.empty()) break;
        ++counts.failedFetches;
        LogWarning(kLogCollect, "configuration without both feeds; retrying");
        setup.waitUntil(setup.now() + kRetry);
    }

    std::array<TimePoint, kGames> due;
    // Every game starts due now, so each is fetched at once. min_element returns the first of
    // equal times, so ties go to the lowest game index.
    due.fill(setup.now());
    while (!Stopped(setup)) {
        const auto next = std::min_element(due.begin(), due.end());
        const int game = static_cast<int>(next - due.begin());
        setup.waitUntil(*next);
        // Stop is checked after the wait and again after the fetch, so an interrupted wait or
        // download neither counts as a failure nor merges a partial body.
        if (Stopped(setup)) break;
        ++counts.fetches;
        const ResultsFeed& source = feeds[static_cast<size_t>(game)];
        const std::string body = setup.http->FetchText(source.endpoint, setup.stop);
        if (Stopped(setup)) break;
        // The next due time is measured from when the fetch finished, not from when it was due.
        const TimePoint now = setup.now();
        // An empty body is counted as a failed fetch without being parsed.
        const std::optional<DrawHistory> feed = body.empty() ? std::nullopt : source.Read(body);
        std::optional<int32_t> countdown;
        if (!feed) {
            ++counts.failedFetches;
            LogWarning(kLogCollect, "game " + std::to_string(game) + ": no readable feed; retrying");
        } else {
            // The merge is stamped with the fetch time as text in the feed's zone.
            const MergeResult merged =
                archive.Merge(game, *feed, FeedDateTimeText(now, setup.settings.feedZone));
            counts.inserted += merged.inserted;
            counts.conflicts += merged.newConflicts;
            LogInfo(kLogCollect, "game " + std::to_string(game) + ": " + std::to_string(merged.inserted) +
                                     " new, " + std::to_string(merged.newConflicts) + " new conflicts" +
                                     (merged.error.empty() ? "" : ", error: " + LogSafe(merged.error)));
            // A feed that was read but holds no draws gives no countdown, so that game is retried
            // in 10 s. A merge error is only logged and still lets the countdown be used.
            if (!feed->empty())
                countdown = ComputeCountdown(static_cast<GameIndex>(game), feed->newest().time, now,
                                             setup.settings.feedZone);
        }
        *next = now + NextFetchIn(countdown);
    }
    LogInfo(kLogCollect, "collecting ended");
    return 0;
}

}  // namespace qivra::cli
