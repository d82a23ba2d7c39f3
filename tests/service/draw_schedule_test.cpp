#include "service/draw_schedule.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/machine_zones.hpp"

namespace qivra {
namespace {

using namespace std::chrono;

constexpr uint64_t kSeed = 28028;

// The service keeps its own clock: the same draws, periods and published times wherever the
// machine running it stands, clock changes included.
TEST(DrawSchedule, GameZeroDrawsNineToMidnightOnTheServicesClockInEveryMachineZone) {
    struct Case {
        zones::ServiceTime now;
        int newestDay;  // days from the service's day
        const char* newestTime;
        int slot;  // the draw's number in its day
    } const cases[] = {
        {{0, 9, 12, 5}, 0, "09:10:00", 2},
        {{0, 9, 0, 7}, -1, "23:55:00", 179},  // published eight seconds after its time
        {{0, 9, 0, 8}, 0, "09:00:00", 0},
        {{0, 0, 40, 0}, -1, "23:55:00", 179},
        {{0, 17, 4, 0}, 0, "17:00:00", 96},
        {{0, 18, 0, 10}, 0, "18:00:00", 108},
        {{0, 23, 59, 59}, 0, "23:55:00", 179},
    };
    zones::InEveryMachineZone([&](local_days day) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.newestTime);
            const std::vector<ScheduledDraw> draws =
                PublishedDraws(0, zones::ServiceInstant(day, c.now), kSeed, 1);
            ASSERT_EQ(draws.size(), 1u);
            const local_days newestDay = day + days{c.newestDay};
            EXPECT_EQ(draws[0].date, FeedDateTimeText(zones::ServiceInstant(newestDay, {})).substr(0, 10));
            EXPECT_EQ(draws[0].time, c.newestTime);
            EXPECT_EQ(draws[0].period,
                      kGame0PeriodBase + newestDay.time_since_epoch().count() * kGame0DrawsPerDay + c.slot);
        }
    });
}

// Game 1's periods count 210-second steps from the epoch; the time each carries is that instant
// on the service's clock.
TEST(DrawSchedule, GameOneTimesAreTheServicesWallTimeInEveryMachineZone) {
    const zones::ServiceTime moments[] = {
        {0, 0, 40, 0}, {0, 9, 0, 30}, {0, 17, 0, 30}, {0, 18, 0, 30}, {0, 23, 59, 59}};
    zones::InEveryMachineZone([&](local_days day) {
        for (const zones::ServiceTime& at : moments) {
            SCOPED_TRACE(at.hour * 100 + at.minute);
            const system_clock::time_point now = zones::ServiceInstant(day, at);
            const std::vector<ScheduledDraw> draws = PublishedDraws(1, now, kSeed, 3);
            ASSERT_EQ(draws.size(), 3u);
            const sys_seconds newest{seconds{draws[0].period * kGame1IntervalSeconds}};
            EXPECT_LE(newest + seconds{kPublishDelaySeconds}, now);
            EXPECT_GT(newest + seconds{kGame1IntervalSeconds + kPublishDelaySeconds}, now);
            for (const ScheduledDraw& d : draws) {
                int y = 0, mo = 0, dd = 0, h = 0, mi = 0, s = 0;
                ASSERT_EQ(std::sscanf((d.date + " " + d.time).c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &dd, &h,
                                      &mi, &s),
                          6);
                const local_days drawDay{year{y} / mo / dd};
                EXPECT_EQ(zones::ServiceInstant(drawDay, {0, h, mi, s}),
                          sys_seconds{seconds{d.period * kGame1IntervalSeconds}})
                    << d.date << " " << d.time;
            }
        }
    });
}

}  // namespace
}  // namespace qivra
