#include "core/games.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qivra {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(Games, EachGameKeepsItsNamesScheduleAndFeedFormat) {
    const GameInfo& pc = GameOf(GameIndex::Pc28);
    EXPECT_EQ(pc.name, "PC蛋蛋幸运28");
    EXPECT_EQ(pc.shortName, "幸运28");
    EXPECT_EQ(pc.timeFormat, FeedTimeFormat::HoursMinutes);
    EXPECT_TRUE(pc.daily);
    EXPECT_EQ(pc.firstDraw, hours(9));
    EXPECT_EQ(pc.lastDraw, hours(23) + minutes(55));
    EXPECT_EQ(pc.interval, seconds(300));
    EXPECT_EQ(pc.DrawsPerDay(), 180);

    const GameInfo& ca = GameOf(GameIndex::Canada28);
    EXPECT_EQ(ca.name, "加拿大夜场28");
    EXPECT_EQ(ca.shortName, "加拿大28");
    EXPECT_EQ(ca.timeFormat, FeedTimeFormat::HoursMinutesSeconds);
    EXPECT_FALSE(ca.daily);
    EXPECT_EQ(ca.interval, seconds(210));

    EXPECT_EQ(GameNames(), "PC蛋蛋幸运28|加拿大夜场28");
    for (const GameInfo& g : kGames) EXPECT_EQ(g.zone, FeedZone{}) << g.name;
}

TEST(Games, NumbersFromOutsideAreCheckedAgainstTheCatalogue) {
    for (const GameInfo& g : kGames) EXPECT_EQ(GameAt(GameNumber(g.index)), g.index);
    for (int n : {-1, static_cast<int>(kGameCount), 1000}) EXPECT_EQ(GameAt(n), std::nullopt) << n;
    EXPECT_THROW(GameOf(static_cast<GameIndex>(kGameCount)), std::logic_error);
}

}  // namespace
}  // namespace qivra
