/*
 * Converts between system instants and the results feed's wall time by shifting with the zone's
 * fixed UTC offset. The feed's day, the seconds into that day and the date-time text are all
 * derived from that wall time. Every function goes through FeedWallTime, so all of them agree on
 * one offset.
 */
#include "core/clock.hpp"

#include <cstdio>

namespace qivra {

using std::chrono::local_days;
using std::chrono::local_seconds;
using std::chrono::system_clock;

local_seconds FeedWallTime(system_clock::time_point instant, FeedZone zone) {
    // floor rounds toward earlier times even before the epoch, so sub-second parts are dropped
    // consistently.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(instant);
    return local_seconds{seconds.time_since_epoch() + zone.utcOffset};
}

system_clock::time_point FeedInstant(local_seconds wall, FeedZone zone) {
    return system_clock::time_point{wall.time_since_epoch() - zone.utcOffset};
}

local_days FeedDay(system_clock::time_point instant, FeedZone zone) {
    return std::chrono::floor<std::chrono::days>(FeedWallTime(instant, zone));
}

int FeedSecondOfDay(system_clock::time_point instant, FeedZone zone) {
    const local_seconds wall = FeedWallTime(instant, zone);
    // Flooring to days rather than truncating keeps the result within 0..86399, even for instants
    // before the epoch.
    return static_cast<int>((wall - std::chrono::floor<std::chrono::days>(wall)).count());
}

std::string FeedDateTimeText(system_clock::time_point instant, FeedZone zone) {
    const std::chrono::year_month_day ymd{FeedDay(instant, zone)};
    const int s = FeedSecondOfDay(instant, zone);
    char buf[64];
    // With an offset of +480 minutes, 00:30 UTC gives second 30600, which prints as 08:30:00 on
    // the same day.
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), s / 3600, s / 60 % 60,
                  s % 60);
    return buf;
}

}  // namespace qivra
