#include "core/draw_clock.hpp"

#include <cmath>
#include <cstdio>
#include <optional>

#include "core/clock.hpp"
#include "core/text.hpp"

namespace qivra {
namespace {

using std::chrono::system_clock;

// Reads "H:MM" / "HH:MM:SS" into seconds of the day; nullopt when it is not a time.
std::optional<int> SecondsOfDay(std::string_view text) {
    int part[3] = {0, 0, 0};
    int count = 0;
    size_t i = 0;
    while (count < 3) {
        size_t start = i;
        int v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 2)
            v = v * 10 + (text[i++] - '0');
        if (i == start) return std::nullopt;
        part[count++] = v;
        if (i == text.size()) break;
        if (text[i] != ':') return std::nullopt;
        ++i;
    }
    if (i != text.size() || count < 2) return std::nullopt;
    if (part[0] > 23 || part[1] > 59 || part[2] > 59) return std::nullopt;
    return part[0] * 3600 + part[1] * 60 + part[2];
}

// Midnight of the feed's day, dayOffset days from now's: the service's days are all 24 hours long.
system_clock::time_point FeedMidnight(system_clock::time_point now, int dayOffset, FeedZone zone) {
    return FeedInstant(FeedDay(now, zone) + std::chrono::days{dayOffset}, zone);
}

int32_t SecondsUntil(system_clock::time_point target, system_clock::time_point now) {
    return static_cast<int32_t>(std::chrono::floor<std::chrono::seconds>(target - now).count());
}

// A daily game: its draws from the feed's "HH:MM", the next day's first after its last.
int32_t CountdownDaily(const GameInfo& game, std::string_view newestTime, system_clock::time_point now,
                       FeedZone zone) {
    std::string t(newestTime.substr(0, 5));
    if (t.size() < 5) return 0;
    const int step =
        static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(game.interval).count());
    int m = IntegerValue(t.substr(3, 2));
    std::string next;
    if (m + step == 60) {
        next = std::to_string(IntegerValue(t.substr(0, 2)) + 1) + ":00";
    } else if (m + step < 10) {
        next = t.substr(0, 3) + "0" + std::to_string(m + step);
    } else {
        next = t.substr(0, 3) + std::to_string(m + step);
    }
    if (next == "24:00") {
        // The last draw of the day: the next one is the day's first. A fixed long wait would
        // sleep past the morning's draws, so count to the first draw (20 s after it, as usual).
        const auto firstDraw = game.firstDraw + std::chrono::seconds(20);
        system_clock::time_point first = FeedMidnight(now, 0, zone) + firstDraw;
        if (first <= now) first = FeedMidnight(now, 1, zone) + firstDraw;
        return SecondsUntil(first, now);
    }
    // Seconds of the day rather than minutes alone, so a draw at the top of the hour is not
    // taken for one that is already due.
    std::optional<int> nextSecs = SecondsOfDay(next);
    if (!nextSecs) return 0;
    double r = *nextSecs - static_cast<double>(FeedSecondOfDay(now, zone)) - 1.0;
    return static_cast<int32_t>(std::fmod(r, static_cast<double>(game.interval.count())) + 20.0);
}

// A game around the clock: its draws from the feed's "HH:MM:SS".
int32_t CountdownContinuous(const GameInfo& game, std::string_view newestTime, system_clock::time_point now,
                            FeedZone zone) {
    std::optional<int> secs = SecondsOfDay(newestTime);
    if (!secs) return 0;  // unreadable time: retry the feed every ten seconds
    // The feed gives no date: take the day that puts the draw nearest to now, so a draw just
    // before midnight is yesterday's and a results clock slightly ahead of ours stays today.
    system_clock::time_point best{};
    bool have = false;
    for (int day = -1; day <= 1; ++day) {
        system_clock::time_point t = FeedMidnight(now, day, zone) + std::chrono::seconds(*secs);
        if (!have || std::chrono::abs(t - now) < std::chrono::abs(best - now)) {
            best = t;
            have = true;
        }
    }
    return SecondsUntil(best + game.interval, now);
}

}  // namespace

int32_t ComputeCountdown(GameIndex game, std::string_view newestTime, system_clock::time_point now,
                         FeedZone zone) {
    if (newestTime.empty()) return 0;
    const GameInfo& info = GameOf(game);
    return info.daily ? CountdownDaily(info, newestTime, now, zone)
                      : CountdownContinuous(info, newestTime, now, zone);
}

bool BeforePc28Day(system_clock::time_point now, FeedZone zone) {
    return FeedSecondOfDay(now, zone) < GameOf(GameIndex::Pc28).firstDraw.count();
}

std::string CountdownLabel(int32_t countdown) {
    if (countdown < 0) return "开奖中";
    if (countdown < 360) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d", countdown / 60, countdown % 60);
        return buf;
    }
    return std::to_string(countdown);
}

ClockTickResult ClockTick(int32_t& countdown) {
    ClockTickResult result;
    countdown -= 1;
    result.refresh = countdown < 10 && countdown % 10 == 0;
    if (countdown < -50) countdown += 250;
    result.label = CountdownLabel(countdown);
    return result;
}

}  // namespace qivra
