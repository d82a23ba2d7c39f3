#pragma once
// The draws the local results service publishes: when each game draws, which period numbers
// they carry, which digits come out, and the feed text a results list shows at a given moment.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/games.hpp"
#include "service/draw_bias.hpp"

namespace qivra {

// The service's one mixing step for digits drawn from (seed, game, period).
uint64_t SplitMix64(uint64_t x);

// A draw is published this long after its scheduled time, as a real service's would be.
inline constexpr int kPublishDelaySeconds = 8;

// The games' schedules come from their catalogue, read on the service's clock (FeedZone) whatever
// zone the machine running the service is in. Game 0 draws from its first to its last draw of
// the day; game 1 around the clock, its period epoch seconds / its interval.
inline constexpr const GameInfo& kGame0 = kGames[0];
inline constexpr const GameInfo& kGame1 = kGames[1];
inline constexpr int kGame0DrawsPerDay = kGame0.DrawsPerDay();
inline constexpr int kGame0FirstHour = static_cast<int>(kGame0.firstDraw / std::chrono::hours(1));
inline constexpr int kGame0IntervalSeconds = static_cast<int>(kGame0.interval.count());
inline constexpr int kGame1IntervalSeconds = static_cast<int>(kGame1.interval.count());
// Game-0 periods count draws continuously from this base across days.
inline constexpr int64_t kGame0PeriodBase = 1000000;

struct ScheduledDraw {
    int64_t period = 0;
    std::string date;  // YYYY-MM-DD, on the service's clock
    std::string time;  // HH:MM:SS, on the service's clock
    int a = 0;
    int b = 0;
    int c = 0;
};

// The same (seed, game, period) always gives the same digits, so a restarted service
// publishes the same history.
void DrawDigits(uint64_t seed, int game, int64_t period, int& a, int& b, int& c);

// The newest `count` draws of a game already published at `now`, newest first, with the bias's
// digits (fair unless it names the game). An unknown game gives none.
std::vector<ScheduledDraw> PublishedDraws(int game, std::chrono::system_clock::time_point now, uint64_t seed,
                                          int count, const DrawBias& bias = {}, FeedZone zone = {});

// One feed line in the game's format, CR LF included.
std::string FeedLine(int game, const ScheduledDraw& draw);

// The feed body: every published draw's line, newest first.
std::string FeedBody(int game, std::chrono::system_clock::time_point now, uint64_t seed, int count,
                     const DrawBias& bias = {}, FeedZone zone = {});

}  // namespace qivra
