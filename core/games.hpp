#pragma once
// The catalogue of games: one row per game the program follows, in the order of 选择开奖. Every
// place that lists, names or schedules games reads it here: the windows' game lists and draw
// caption, the countdown, the feed reader, the archive's page and the local results service.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.hpp"

namespace qivra {

// A game, by its place in the catalogue (and in 选择开奖, in the feed addresses, in the archive).
enum class GameIndex : int {
    Pc28 = 0,      // PC蛋蛋幸运28
    Canada28 = 1,  // 加拿大夜场28
};

// How a feed line gives the time of a draw.
enum class FeedTimeFormat {
    HoursMinutes,         // "HH:MM" (after the date)
    HoursMinutesSeconds,  // "HH:MM:SS" (no date)
};

struct GameInfo {
    GameIndex index;
    std::string_view name;       // 选择开奖's item, the archive page's
    std::string_view shortName;  // the draw caption's: "幸运28 第…期"
    std::chrono::seconds interval;
    FeedTimeFormat timeFormat;
    // Draws from firstDraw to lastDraw of the feed's day; a game without a day draws
    // around the clock.
    bool daily;
    std::chrono::seconds firstDraw;
    std::chrono::seconds lastDraw;
    // The clock its feed's times are read on: the results service's (the deployment's setting,
    // DeploymentSettings::feedZone, stands in for this build-time default at run time).
    FeedZone zone;

    // Draws in one day of a daily game.
    constexpr int DrawsPerDay() const { return static_cast<int>((lastDraw - firstDraw) / interval) + 1; }
};

inline constexpr std::array kGames{
    GameInfo{GameIndex::Pc28, "PC蛋蛋幸运28", "幸运28", std::chrono::seconds(300),
             FeedTimeFormat::HoursMinutes, true, std::chrono::hours(9),
             std::chrono::hours(23) + std::chrono::minutes(55), FeedZone{}},
    GameInfo{GameIndex::Canada28,
             "加拿大夜场28",
             "加拿大28",
             std::chrono::seconds(210),
             FeedTimeFormat::HoursMinutesSeconds,
             false,
             {},
             {},
             FeedZone{}},
};
inline constexpr size_t kGameCount = kGames.size();

consteval bool GamesInIndexOrder() {
    for (size_t i = 0; i < kGameCount; ++i)
        if (static_cast<size_t>(kGames[i].index) != i) return false;
    return true;
}
static_assert(GamesInIndexOrder(), "kGames lists the games in the order of GameIndex");

// The row of a game; an index outside the catalogue throws std::logic_error.
const GameInfo& GameOf(GameIndex game);

// A game from a number read from outside (a combo's index, a kept choice, an address); nullopt
// outside the catalogue.
std::optional<GameIndex> GameAt(int number);
constexpr int GameNumber(GameIndex game) { return static_cast<int>(game); }

// The games' names, "|"-separated, for a list that offers them all.
std::string GameNames();

}  // namespace qivra
