// The archive as the program keeps it (feeds dated on the service's days, the draws older than
// the history for out-of-sample checks) and the figures a backtest page draws.

#include "archive/archive_keeper.hpp"

#include <gtest/gtest.h>

#include "archive/backtest_figures.hpp"
#include "archive_fixture.hpp"
#include "core/draw_clock.hpp"
#include "core/games.hpp"
#include "custom/custom_forecast.hpp"
#include "net/results_feed.hpp"
#include "service/draw_schedule.hpp"
#include "tests/support/machine_zones.hpp"

namespace qivra::testing {
namespace {

constexpr uint64_t kServiceSeed = 28028;  // the service's default

// The pure figures the page draws.
TEST(BacktestFigures, ThinnedSeriesKeepTheirEndsAndStayWithinTheCap) {
    struct Case {
        size_t points, cap;
    };
    for (const Case c :
         {Case{10, 2000}, Case{2000, 2000}, Case{2001, 2000}, Case{100000, 2000}, Case{7, 3}}) {
        std::vector<ChartPoint> points;
        for (size_t i = 0; i < c.points; ++i) points.push_back({static_cast<double>(i), 0});
        const std::vector<ChartPoint> thin = ThinPoints(points, c.cap);
        EXPECT_LE(thin.size(), c.cap) << c.points;
        EXPECT_EQ(thin.front(), points.front());
        EXPECT_EQ(thin.back(), points.back());
        if (c.points <= c.cap) {
            EXPECT_EQ(thin.size(), c.points);
        } else {
            EXPECT_GT(thin.size(), c.cap / 2);
        }
    }
}

// The keeper dates every feed by its clock read on the service's clock (the build's, or the one
// given to it), so the rows carry the service's own dates wherever the machine is: 09:12 at UTC+8
// is the evening before in Vancouver, and at UTC+13 the day before that on a UTC+8 reading.
TEST(ArchiveKeeperTest, FeedsAreDatedOnTheServicesDaysInEveryMachineZone) {
    const std::chrono::local_days day{std::chrono::year{2026} / 12 / 10};
    const FeedZone serviceZones[] = {FeedZone{}, FeedZone{std::chrono::minutes{13 * 60}}};
    for (const char* machineZone : zones::kMachineZones) {
        const zones::ProcessZone inZone(machineZone);
        for (const FeedZone serviceZone : serviceZones)
            for (int game : {GameNumber(GameIndex::Pc28), GameNumber(GameIndex::Canada28)}) {
                SCOPED_TRACE(std::string(machineZone) + ", service at " +
                             std::to_string(serviceZone.utcOffset.count()) + " min, game " +
                             std::to_string(game));
                const auto now = zones::ServiceInstant(day, {0, 9, 12, 5}, serviceZone);
                TempFolder dir;
                ArchiveKeeper keeper(
                    dir / "archive.sqlite", [now] { return now; }, serviceZone);
                ASSERT_EQ(keeper.Open(), "");
                const std::optional<DrawHistory> feed = ParseFeed(
                    FeedBody(game, now, kServiceSeed, 130, {}, serviceZone), static_cast<GameIndex>(game));
                ASSERT_TRUE(feed);
                ASSERT_TRUE(keeper.MergeFeed(game, *feed));
                const std::vector<ArchivedDraw> archived = keeper.Archive()->ReadAll(game);
                const std::vector<ScheduledDraw> published = PublishedDraws(
                    game, now, kServiceSeed, static_cast<int>(archived.size()), {}, serviceZone);
                ASSERT_EQ(archived.size(), published.size());
                for (size_t i = 0; i < archived.size(); ++i) {
                    const ScheduledDraw& d = published[published.size() - 1 - i];  // newest first
                    ASSERT_EQ(archived[i].period, d.period);
                    ASSERT_EQ(archived[i].drawnAt, d.date + " " + d.time);
                }
            }
    }
}

TEST(ArchiveKeeperTest, OlderDrawsContinueTheHistoryUpToTheFirstGap) {
    TempFolder dir;
    ArchiveKeeper keeper(dir / "archive.sqlite", {});
    ASSERT_EQ(keeper.Open(), "");
    std::vector<ArchivedDraw> rows;
    for (int64_t p : {90, 91, 93, 94, 95, 96, 97})
        rows.push_back({p, "2026-12-10 10:00:00", int(p % 10), 1, 2});
    ASSERT_TRUE(keeper.Archive()->Merge(0, rows).ok());
    DrawHistory history;
    for (int64_t p = 99; p >= 97; --p)
        history.push_back(DrawRecord::Make(std::to_string(p), "10:00", 1, 2, 3));
    const std::vector<DrawRecord> older = keeper.OlderDraws(0, history, 10);
    ASSERT_EQ(older.size(), 4u);  // 96 down to 93; 92 is missing
    EXPECT_EQ(older[0].period, "96");
    EXPECT_EQ(older[3].period, "93");
    EXPECT_EQ(older[0].digit1, 6);
    EXPECT_TRUE(keeper.OlderDraws(1, history, 10).empty());
}

// A search over all the periods the views show leaves none out of sample; the archive's older
// draws give it some.
TEST(ArchiveKeeperTest, OutOfSampleCheckReadsTheArchiveWhereTheHistoryHasNoOlderPeriods) {
    TempFolder dir;
    ArchiveKeeper keeper(dir / "archive.sqlite", {});
    ASSERT_EQ(keeper.Open(), "");
    std::vector<ArchivedDraw> rows;  // periods 1001..1400, oldest first
    for (int64_t p = 1001; p <= 1400; ++p)
        rows.push_back({p, "2026-12-10 10:00:00", int(p * 7 % 10), int(p * 3 % 10), int(p / 10 % 10)});
    ASSERT_TRUE(keeper.Archive()->Merge(0, rows).ok());
    DrawHistory history;  // the newest 110, as a feed gives them
    for (auto it = rows.rbegin(); it != rows.rbegin() + 110; ++it) history.push_back(RecordFromArchived(*it));
    const FormulaSet formulas = CompileAlgorithmText("[1]+[5]|[9]*2|[13]-[2]");

    const auto alone =
        CheckOutOfSampleWithArchive(nullptr, 0, history, formulas, PredictionKind::Size, 100, 100);
    ASSERT_TRUE(alone.has_value());
    EXPECT_FALSE(alone->HasOutOfSample());
    const auto withArchive =
        CheckOutOfSampleWithArchive(&keeper, 0, history, formulas, PredictionKind::Size, 100, 100);
    ASSERT_TRUE(withArchive.has_value());
    EXPECT_EQ(withArchive->inSample.periods, alone->inSample.periods);
    EXPECT_EQ(withArchive->inSample.hits, alone->inSample.hits);
    // Every archived period past the draws the window's forecasts read, with six draws before it.
    EXPECT_EQ(withArchive->outOfSample.periods, 400 - 100 - 2 * kFormulaDraws);
    // The other game has no draws: the history alone.
    EXPECT_FALSE(CheckOutOfSampleWithArchive(&keeper, 1, history, formulas, PredictionKind::Size, 100, 100)
                     ->HasOutOfSample());
}

}  // namespace
}  // namespace qivra::testing
