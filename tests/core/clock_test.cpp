#include "core/clock.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/machine_zones.hpp"

namespace qivra {
namespace {

using namespace std::chrono;

// The service's clock is a fixed offset from UTC: the machine's zone and its clock changes never
// enter, and an offset other than the build's can be passed.
TEST(FeedClock, ReadsInstantsOnTheServicesOffsetOnly) {
    const FeedZone beijing{minutes{480}};
    const FeedZone newfoundland{minutes{-210}};
    struct Case {
        sys_seconds instant;
        FeedZone zone;
        const char* text;
        int secondOfDay;
    } const cases[] = {
        {sys_days{year{2026} / 3 / 29} + hours{1}, beijing, "2026-03-29 09:00:00", 9 * 3600},
        {sys_days{year{2026} / 4 / 4} + hours{16} + minutes{30}, beijing, "2026-04-05 00:30:00", 1800},
        {sys_days{year{2026} / 12 / 31} + hours{15} + minutes{59} + seconds{59}, beijing,
         "2026-12-31 23:59:59", 86399},
        {sys_days{year{2027} / 1 / 1} + hours{2}, newfoundland, "2026-12-31 22:30:00", 22 * 3600 + 1800},
        {sys_days{year{1969} / 12 / 31} + hours{20}, beijing, "1970-01-01 04:00:00", 4 * 3600},
    };
    for (const char* machineZone : zones::kMachineZones) {
        const zones::ProcessZone inZone(machineZone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(machineZone) + " " + c.text);
            EXPECT_EQ(FeedDateTimeText(c.instant, c.zone), c.text);
            EXPECT_EQ(FeedSecondOfDay(c.instant, c.zone), c.secondOfDay);
            EXPECT_EQ(FeedInstant(FeedWallTime(c.instant, c.zone), c.zone), c.instant);
            EXPECT_EQ(FeedInstant(FeedDay(c.instant, c.zone), c.zone) + seconds{c.secondOfDay}, c.instant);
        }
    }
    // A moment between two seconds reads as the second it is in.
    EXPECT_EQ(FeedDateTimeText(sys_days{year{2026} / 12 / 10} + milliseconds{-1}, beijing),
              "2026-12-10 07:59:59");
}

}  // namespace
}  // namespace qivra
