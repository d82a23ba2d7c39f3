/*
 * Produces the draws the local service has published at a given moment and their feed text.
 * PublishedDraws moves the moment back by the publishing delay and hands it to a schedule for the
 * game. Game0Draws walks back through the day's numbered slots. Game1Draws counts fixed intervals
 * back from the Unix epoch. Each draw gets its digits from BiasedDrawDigits, keyed on seed, game
 * and period, so the same moment and seed always give the same list. FeedLine formats one draw in
 * its game's time format, and FeedBody joins the lines, newest first.
 */
#include "service/draw_schedule.hpp"

#include <cstdio>
#include <ctime>

namespace qivra {

// The SplitMix64 finaliser: add the golden-ratio increment, then two xor-shift-multiply rounds and
// a last xor-shift. Every digit hash in the service goes through it.
uint64_t SplitMix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    // Rounds toward minus infinity where / truncates: FloorDiv(-7, 2) gives q = -3, the remainder
    // -1 is non-zero and the signs differ, so the result is -4.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of the service's calendar date, and back.
int64_t DayNumber(std::chrono::local_days day) { return day.time_since_epoch().count(); }

std::string DateText(int64_t dayNumber) {
    using namespace std::chrono;
    // Day number 0 converts to 1970-01-01; negative numbers give earlier dates.
    const year_month_day ymd{local_days{days{dayNumber}}};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::string ClockText(int hour, int minute, int second) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

ScheduledDraw WithDigits(ScheduledDraw d, uint64_t seed, int game, const DrawBias& bias) {
    BiasedDrawDigits(seed, game, d.period, bias, d.a, d.b, d.c);
    return d;
}

std::vector<ScheduledDraw> Game0Draws(std::chrono::system_clock::time_point visibleUpTo, uint64_t seed,
                                      int count, const DrawBias& bias, FeedZone zone) {
    int64_t day = DayNumber(FeedDay(visibleUpTo, zone));
    const int second = FeedSecondOfDay(visibleUpTo, zone);
    int slot;
    // Before the day's first draw the newest published draw is the previous day's last slot.
    if (second < kGame0FirstHour * 3600) {
        --day;
        slot = kGame0DrawsPerDay - 1;
    } else {
        // Otherwise the slot is the number of whole intervals since the first draw: a moment 2.5
        // intervals after it gives slot 2, the newest draw whose time has passed.
        slot = (second - kGame0FirstHour * 3600) / kGame0IntervalSeconds;
    }
    std::vector<ScheduledDraw> draws;
    draws.reserve(static_cast<size_t>(count));
    std::string date = DateText(day);
    for (int i = 0; i < count; ++i) {
        ScheduledDraw d;
        // Periods run on across days, so the last slot of one day and slot 0 of the next differ by
        // exactly one.
        d.period = kGame0PeriodBase + day * kGame0DrawsPerDay + slot;
        d.date = date;
        // The draw's clock time in whole minutes from the first hour, so the seconds field is
        // always 00.
        const int minutes = kGame0FirstHour * 60 + slot * kGame0IntervalSeconds / 60;
        d.time = ClockText(minutes / 60, minutes % 60, 0);
        draws.push_back(WithDigits(std::move(d), seed, 0, bias));
        // Stepping back past slot 0 wraps to the previous day's last slot, and only then is the
        // date text recomputed.
        if (--slot < 0) {
            slot = kGame0DrawsPerDay - 1;
            date = DateText(--day);
        }
    }
    return draws;
}

std::vector<ScheduledDraw> Game1Draws(std::chrono::system_clock::time_point visibleUpTo, uint64_t seed,
                                      int count, const DrawBias& bias, FeedZone zone) {
    // The newest interval boundary already passed is the period; flooring keeps this right for
    // moments before 1970 too.
    const int64_t newest = FloorDiv(std::chrono::system_clock::to_time_t(visibleUpTo), kGame1IntervalSeconds);
    std::vector<ScheduledDraw> draws;
    draws.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ScheduledDraw d;
        d.period = newest - i;
        // Period p was drawn at exactly p times the interval in epoch seconds, read back on the
        // service's clock for its date and time.
        const auto drawn = std::chrono::system_clock::from_time_t(
            static_cast<std::time_t>(d.period * kGame1IntervalSeconds));
        d.date = DateText(DayNumber(FeedDay(drawn, zone)));
        const int second = FeedSecondOfDay(drawn, zone);
        d.time = ClockText(second / 3600, second / 60 % 60, second % 60);
        draws.push_back(WithDigits(std::move(d), seed, 1, bias));
    }
    return draws;
}

}  // namespace

void DrawDigits(uint64_t seed, int game, int64_t period, int& a, int& b, int& c) {
    const uint64_t h =
        SplitMix64(SplitMix64(seed ^ (static_cast<uint64_t>(game) << 56)) ^ static_cast<uint64_t>(period));
    // Each digit comes from a different 16-bit window of one hash, reduced modulo 10.
    a = static_cast<int>(h % 10);
    b = static_cast<int>((h >> 16) % 10);
    c = static_cast<int>((h >> 32) % 10);
}

std::vector<ScheduledDraw> PublishedDraws(int game, std::chrono::system_clock::time_point now, uint64_t seed,
                                          int count, const DrawBias& bias, FeedZone zone) {
    if (count <= 0) return {};
    // Whole seconds minus the delay: a draw scheduled at 12:00:00 first appears in the feed at
    // 12:00:08.
    const std::chrono::system_clock::time_point visibleUpTo =
        std::chrono::floor<std::chrono::seconds>(now) - std::chrono::seconds(kPublishDelaySeconds);
    if (game == 0) return Game0Draws(visibleUpTo, seed, count, bias, zone);
    if (game == 1) return Game1Draws(visibleUpTo, seed, count, bias, zone);
    return {};
}

std::string FeedLine(int game, const ScheduledDraw& d) {
    const std::string period = std::to_string(d.period);
    const std::optional<GameIndex> index = GameAt(game);
    // Hours-minutes games write "period-date time-a + b + c = sum"; every other game, and an
    // unknown one, gets "period-time-a+b+c".
    if (index && GameOf(*index).timeFormat == FeedTimeFormat::HoursMinutes) {
        return period + "-" + d.date + " " + d.time + "-" + std::to_string(d.a) + " + " +
               std::to_string(d.b) + " + " + std::to_string(d.c) + " = " + std::to_string(d.a + d.b + d.c) +
               "\r\n";
    }
    return period + "-" + d.time + "-" + std::to_string(d.a) + "+" + std::to_string(d.b) + "+" +
           std::to_string(d.c) + "\r\n";
}

std::string FeedBody(int game, std::chrono::system_clock::time_point now, uint64_t seed, int count,
                     const DrawBias& bias, FeedZone zone) {
    std::string body;
    // A count of zero or less, or an unknown game, gives an empty body.
    for (const ScheduledDraw& d : PublishedDraws(game, now, seed, count, bias, zone))
        body += FeedLine(game, d);
    return body;
}

}  // namespace qivra
