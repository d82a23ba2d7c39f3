#pragma once
// `collect`: follows both games on their own schedules and merges every feed into the archive,
// so the archive has no hole while the window is closed or shows the other game. The same draw
// clock as the window: a feed is fetched when the countdown it gives runs out (20 s after a draw
// is due), every ten seconds while a draw is late, and every ten seconds while a fetch fails.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

#include "net/deployment.hpp"

namespace qivra {
class HttpSession;
}

namespace qivra::cli {

using TimePoint = std::chrono::system_clock::time_point;

struct CollectSetup {
    DeploymentSettings settings;
    std::filesystem::path archivePath;
    std::shared_ptr<HttpSession> http;
    std::function<TimePoint()> now;
    // Waits until the moment or until stop is set, whichever comes first.
    std::function<void(TimePoint until)> waitUntil;
    const std::atomic<bool>* stop = nullptr;
};

struct CollectCounts {
    int64_t fetches = 0;
    int64_t failedFetches = 0;
    int64_t inserted = 0;
    int64_t conflicts = 0;
};

// Runs until stop is set: 0 then, 1 when the archive cannot be opened. A configuration or feed
// that cannot be had is retried; what happens is logged.
int Collect(const CollectSetup& setup, CollectCounts& counts, std::ostream& err);

// The pause before a game's next fetch, from the countdown its feed gave (0 or less: a draw is
// late) or from a failed fetch.
std::chrono::seconds NextFetchIn(std::optional<int32_t> countdown);

}  // namespace qivra::cli
