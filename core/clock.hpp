#pragma once
// The time seam: the program asks its clock, tests move theirs. Feeds give the results
// service's wall time, which is read on that service's clock, never on this machine's zone.

#include <chrono>
#include <string>

#include "core/feed_offset.hpp"

namespace qivra {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point Now() const = 0;
};

class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
};

// The results service's clock: UTC plus a fixed offset, with no daylight saving. The default is
// the build's deployment setting.
struct FeedZone {
    std::chrono::minutes utcOffset{kCompiledFeedUtcOffsetMinutes};
    friend bool operator==(const FeedZone&, const FeedZone&) = default;
};

// An instant as the service's wall clock reads it, and back. local_seconds carries no zone of
// its own: it is only ever the feed's wall time here.
std::chrono::local_seconds FeedWallTime(std::chrono::system_clock::time_point instant, FeedZone zone = {});
std::chrono::system_clock::time_point FeedInstant(std::chrono::local_seconds wall, FeedZone zone = {});

// The feed's calendar day of an instant, and the seconds into it.
std::chrono::local_days FeedDay(std::chrono::system_clock::time_point instant, FeedZone zone = {});
int FeedSecondOfDay(std::chrono::system_clock::time_point instant, FeedZone zone = {});

// "YYYY-MM-DD HH:MM:SS" of an instant on the feed's clock.
std::string FeedDateTimeText(std::chrono::system_clock::time_point instant, FeedZone zone = {});

}  // namespace qivra
