#include "core/draw_clock.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/machine_zones.hpp"

namespace qivra {
namespace {

using std::chrono::system_clock;

class DrawClockTest : public ::testing::Test {
protected:
    // 2026-12-10 at the given time of the service's clock, plus a day offset.
    static system_clock::time_point At(int h, int m, int s, int day = 0) {
        return zones::ServiceInstant(std::chrono::local_days{std::chrono::year{2026} / 12 / 10},
                                     {day, h, m, s});
    }
};

TEST_F(DrawClockTest, FiveMinuteGameCountsToTwentySecondsAfterTheDraw) {
    struct Case {
        const char* newest;
        int h, m, s;
        int32_t countdown;
        const char* label;
    } cases[] = {
        {"13:10", 13, 12, 30, 169, "02:49"}, {"13:10", 13, 15, 25, -6, "开奖中"},
        {"13:55", 13, 56, 0, 259, "04:19"},  // the next draw is 14:00, not yet due
        {"13:55", 14, 0, 25, -6, "开奖中"},  {"08:55", 8, 55, 0, 319, "05:19"},
        {"13:00", 13, 1, 0, 259, "04:19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newest);
        int32_t cd = ComputeCountdown(GameIndex::Pc28, c.newest, At(c.h, c.m, c.s));
        EXPECT_EQ(cd, c.countdown);
        EXPECT_EQ(CountdownLabel(cd), c.label);
    }
}

TEST_F(DrawClockTest, LastDrawOfTheDayWaitsForTheFirstDrawOfTheNext) {
    // 23:56:00 to 09:00:20 tomorrow.
    int32_t cd = ComputeCountdown(GameIndex::Pc28, "23:55", At(23, 56, 0));
    EXPECT_EQ(cd, 9 * 3600 + 4 * 60 + 20);
    EXPECT_EQ(CountdownLabel(cd), std::to_string(cd));
    // Still the newest draw in the small hours: it counts to this morning, not tomorrow's.
    EXPECT_EQ(ComputeCountdown(GameIndex::Pc28, "23:55", At(8, 0, 0)), 3600 + 20);
}

TEST_F(DrawClockTest, TwoHundredTenSecondGameUsesTheNearestDay) {
    EXPECT_EQ(ComputeCountdown(GameIndex::Canada28, "21:30:00", At(21, 31, 0)), 150);
    // Just after midnight the newest draw is yesterday's: seconds, not a day.
    EXPECT_EQ(ComputeCountdown(GameIndex::Canada28, "23:59:30", At(0, 1, 0)), 120);
    // A results clock a few seconds ahead of ours keeps the draw today.
    EXPECT_EQ(ComputeCountdown(GameIndex::Canada28, "10:00:05", At(10, 0, 2)), 213);
    // Nothing readable: zero, so the clock retries the feed.
    EXPECT_EQ(ComputeCountdown(GameIndex::Canada28, "garbage", At(10, 0, 0)), 0);
    EXPECT_EQ(ComputeCountdown(GameIndex::Canada28, "", At(10, 0, 0)), 0);
}

// What the clock does for a moment of the service's day, in a table the zone tests share.
struct Moment {
    GameIndex game;
    const char* newest;  // the feed's time of its newest draw, on the service's day
    zones::ServiceTime now;
};

// The feed's times are the service's wall time, so neither the machine's zone nor its clock
// changes may move the countdown.
TEST(DrawClockZones, CountdownsAreTheServicesInEveryMachineZone) {
    struct Case {
        Moment at;
        int32_t countdown;
        const char* label;
    } const cases[] = {
        {{GameIndex::Pc28, "13:10", {0, 13, 10, 30}}, 289, "04:49"},  // right after a draw
        {{GameIndex::Pc28, "09:05", {0, 9, 5, 25}}, 294, "04:54"},
        {{GameIndex::Pc28, "17:05", {0, 17, 5, 10}}, 309, "05:09"},
        {{GameIndex::Pc28, "18:00", {0, 18, 0, 9}}, 310, "05:10"},
        {{GameIndex::Pc28, "13:10", {0, 13, 15, 25}}, -6, "开奖中"},  // the next one is due
        {{GameIndex::Pc28, "23:55", {0, 23, 56, 0}},
         9 * 3600 + 4 * 60 + 20,
         "32660"},  // to 09:00:20 tomorrow
        {{GameIndex::Pc28, "23:55", {1, 0, 40, 0}}, 8 * 3600 + 20 * 60 + 20, "30020"},
        {{GameIndex::Pc28, "23:55", {1, 8, 59, 50}}, 30, "00:30"},
        {{GameIndex::Canada28, "21:30:00", {0, 21, 30, 5}}, 205, "03:25"},
        {{GameIndex::Canada28, "00:38:30", {0, 0, 40, 0}}, 120, "02:00"},
        {{GameIndex::Canada28, "09:00:30", {0, 9, 0, 38}}, 202, "03:22"},
        {{GameIndex::Canada28, "17:01:00", {0, 17, 1, 8}}, 202, "03:22"},
        {{GameIndex::Canada28, "18:01:30", {0, 18, 1, 40}}, 200, "03:20"},
        {{GameIndex::Canada28, "23:59:30", {1, 0, 1, 0}}, 120, "02:00"},   // yesterday's draw
        {{GameIndex::Canada28, "10:00:05", {0, 10, 0, 2}}, 213, "03:33"},  // the service a little ahead
    };
    zones::InEveryMachineZone([&](std::chrono::local_days day) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.at.newest);
            const int32_t cd = ComputeCountdown(c.at.game, c.at.newest, zones::ServiceInstant(day, c.at.now));
            EXPECT_EQ(cd, c.countdown);
            EXPECT_EQ(CountdownLabel(cd), c.label);
        }
    });
}

// The one-second clock, started from the countdown of a refresh, asks for the next refresh when
// the service's next draw is out (and every ten seconds while one is late).
TEST(DrawClockZones, RefreshesComeWhenTheServicesNextDrawIsOutInEveryMachineZone) {
    struct Case {
        Moment at;
        zones::ServiceTime refreshAt;
    } const cases[] = {
        {{GameIndex::Pc28, "13:10", {0, 13, 10, 30}}, {0, 13, 15, 19}},
        {{GameIndex::Pc28, "13:10", {0, 13, 15, 25}}, {0, 13, 15, 29}},
        {{GameIndex::Pc28, "23:55", {0, 23, 56, 0}}, {1, 9, 0, 20}},
        {{GameIndex::Pc28, "23:55", {1, 0, 40, 0}}, {1, 9, 0, 20}},
        {{GameIndex::Canada28, "21:30:00", {0, 21, 30, 5}}, {0, 21, 33, 30}},
        {{GameIndex::Canada28, "00:38:30", {0, 0, 40, 0}}, {0, 0, 42, 0}},
        {{GameIndex::Canada28, "23:59:30", {1, 0, 1, 0}}, {1, 0, 3, 0}},
    };
    zones::InEveryMachineZone([&](std::chrono::local_days day) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.at.newest);
            system_clock::time_point now = zones::ServiceInstant(day, c.at.now);
            int32_t countdown = ComputeCountdown(c.at.game, c.at.newest, now);
            const system_clock::time_point giveUp = now + std::chrono::days{1};
            do {
                now += std::chrono::seconds{1};
            } while (!ClockTick(countdown).refresh && now < giveUp);
            EXPECT_EQ(FeedDateTimeText(now), FeedDateTimeText(zones::ServiceInstant(day, c.refreshAt)));
        }
    });
}

TEST(DrawClockZones, TheFiveMinuteGamesDayStartsAtNineOnTheServicesClock) {
    struct Case {
        zones::ServiceTime now;
        bool before;
    } const cases[] = {
        {{0, 0, 0, 0}, true},  {{0, 0, 30, 0}, true},  {{0, 8, 59, 59}, true},
        {{0, 9, 0, 0}, false}, {{0, 17, 0, 0}, false}, {{0, 23, 59, 59}, false},
    };
    zones::InEveryMachineZone([&](std::chrono::local_days day) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.now.hour * 100 + c.now.minute);
            EXPECT_EQ(BeforePc28Day(zones::ServiceInstant(day, c.now)), c.before);
        }
    });
}

TEST(ClockTick, RefreshesEveryTenSecondsWhileDueAndJumpsAhead) {
    int32_t cd = 1;
    EXPECT_TRUE(ClockTick(cd).refresh);  // 0
    EXPECT_EQ(cd, 0);
    int32_t due = 11;
    EXPECT_FALSE(ClockTick(due).refresh);  // 10 is not below 10
    int32_t late = -9;
    ClockTickResult r = ClockTick(late);
    EXPECT_TRUE(r.refresh);
    EXPECT_EQ(r.label, "开奖中");
    int32_t lost = -50;
    r = ClockTick(lost);
    EXPECT_FALSE(r.refresh);
    EXPECT_EQ(lost, 199);
    EXPECT_EQ(r.label, "03:19");
    EXPECT_EQ(CountdownLabel(275), "04:35");
    EXPECT_EQ(CountdownLabel(9), "00:09");
    EXPECT_EQ(CountdownLabel(359), "05:59");
    EXPECT_EQ(CountdownLabel(30000), "30000");
}

}  // namespace
}  // namespace qivra
