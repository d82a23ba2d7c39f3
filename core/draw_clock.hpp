#pragma once
// When the next result of a game is due, and what the one-second clock does about it.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/clock.hpp"
#include "core/games.hpp"

namespace qivra {

// Seconds until the next result of the game is expected, from the newest draw's time text. That
// text is the service's wall time, so now is read on the service's clock (zone), never on ours.
int32_t ComputeCountdown(GameIndex game, std::string_view newestTime,
                         std::chrono::system_clock::time_point now, FeedZone zone = {});

// Whether PC蛋蛋幸运28's day has yet to start at now (before its first draw on the service's clock).
bool BeforePc28Day(std::chrono::system_clock::time_point now, FeedZone zone = {});

struct ClockTickResult {
    bool refresh = false;  // a result is due: start a refresh
    std::string label;     // the text of the countdown label
};

// One tick of the clock: counts down, decides on a refresh and formats the label.
ClockTickResult ClockTick(int32_t& countdown);

std::string CountdownLabel(int32_t countdown);

// The countdown to the next result of the game on screen: reset from the newest draw by every
// refresh, counted down by the one-second tick, which says when to refresh.
class DrawClock {
public:
    void Reset(GameIndex game, std::string_view newestTime, std::chrono::system_clock::time_point now,
               FeedZone zone = {}) {
        countdown_ = ComputeCountdown(game, newestTime, now, zone);
    }
    void Set(int32_t seconds) { countdown_ = seconds; }
    ClockTickResult Tick() { return ClockTick(countdown_); }
    int32_t Countdown() const { return countdown_; }

private:
    int32_t countdown_ = 0;
};

}  // namespace qivra
