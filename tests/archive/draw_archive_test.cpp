/*
 * Exercises DrawArchive, the SQLite-backed per-game store of draws. It covers merging feeds by
 * period without overwriting, counting and keeping conflicts, reporting gaps, and reading rows
 * back oldest first. It also covers dating feed rows from the fetch moment on the service's days,
 * reopening a file, moving a damaged file aside under a dated name, and leaving a later version's
 * file untouched. The date-time normalizer is tested too. Each test opens its own archive in a
 * TempFolder, so no state passes between tests.
 */
#include "archive/draw_archive.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "archive/date_time.hpp"
#include "archive_fixture.hpp"
#include "net/results_feed.hpp"
#include "service/draw_schedule.hpp"
#include "tests/support/machine_zones.hpp"

namespace qivra {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::OpenArchive;
using testing::Row;
using testing::Rows;
using testing::TempFolder;
using testing::WriteBytes;

TEST(DrawArchive, MergeInsertsNewPeriodsAndNeverOverwrites) {
    TempFolder dir;
    auto archive = OpenArchive(dir / "archive.sqlite");
    ASSERT_TRUE(archive);

    // Rows bounds are inclusive: 100..209 is 110 rows.
    MergeResult first = archive->Merge(0, Rows(100, 209));
    EXPECT_TRUE(first.ok());
    EXPECT_EQ(first.inserted, 110);

    // The next refresh: mostly the same lines, ten new ones, two periods with other digits.
    std::vector<ArchivedDraw> feed = Rows(120, 219);
    // Index is period minus the feed's first period; the second Row argument gives other digits
    // for the same period.
    feed[205 - 120] = Row(205, 1);
    feed[206 - 120] = Row(206, 2);
    MergeResult second = archive->Merge(0, feed);
    EXPECT_TRUE(second.ok());
    // Feed 120..219 is 100 rows: 210..219 are new (10), 205 and 206 differ (2), and the other 88
    // match what is stored.
    EXPECT_EQ(second.inserted, 10);
    EXPECT_EQ(second.unchanged, 88);
    EXPECT_EQ(second.conflicts, 2);
    EXPECT_EQ(second.newConflicts, 2);
    EXPECT_EQ(archive->Find(0, 205), Row(205)) << "the archived digits stay";

    // The same conflicting feed again: still counted per merge, but nothing new to keep.
    MergeResult third = archive->Merge(0, feed);
    EXPECT_EQ(third.conflicts, 2);
    EXPECT_EQ(third.newConflicts, 0);
    EXPECT_EQ(third.inserted, 0);

    // Each conflict keeps the stored row and the differing row seen; here the first one listed is
    // period 205.
    const std::vector<ArchivedConflict> conflicts = archive->Conflicts(0);
    ASSERT_EQ(conflicts.size(), 2u);
    EXPECT_EQ(conflicts[0].archived, Row(205));
    EXPECT_EQ(conflicts[0].seen, Row(205, 1));

    const GameSummary s = archive->Summary(0);
    // Periods 100..219 with nothing absent: 120 draws and no missing periods.
    EXPECT_EQ(s.draws, 120);
    EXPECT_EQ(s.firstPeriod, 100);
    EXPECT_EQ(s.lastPeriod, 219);
    EXPECT_EQ(s.firstDrawnAt, Row(100).drawnAt);
    EXPECT_EQ(s.conflicts, 2);
    EXPECT_EQ(s.missing, 0);
}

TEST(DrawArchive, OlderFeedsFillInAndGapsAreReported) {
    TempFolder dir;
    auto archive = OpenArchive(dir / "archive.sqlite");
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->Merge(0, Rows(300, 409)).ok());
    // A feed older than the newest archived period (the program was closed for a while, then a
    // saved feed is merged), and a repeat inside one feed.
    std::vector<ArchivedDraw> older = Rows(150, 259);
    older.push_back(Row(200));
    MergeResult m = archive->Merge(0, older);
    // All 110 distinct periods are new; the repeated 200 matches the row just inserted, so it
    // counts as unchanged rather than as a conflict.
    EXPECT_EQ(m.inserted, 110);
    EXPECT_EQ(m.unchanged, 1);
    // 260..299 lie between the two stored runs: 40 missing periods, reported as one inclusive gap.
    EXPECT_EQ(archive->Summary(0).missing, 40);
    EXPECT_EQ(archive->Gaps(0), (std::vector<PeriodGap>{{260, 299}}));

    ASSERT_TRUE(archive->Merge(0, {Row(270), Row(280), Row(281)}).ok());
    // Single inserted periods split the gap, and the adjacent 280 and 281 leave no gap between
    // them.
    EXPECT_EQ(archive->Gaps(0), (std::vector<PeriodGap>{{260, 269}, {271, 279}, {282, 299}}));
    // The second argument limits how many gaps are returned.
    EXPECT_EQ(archive->Gaps(0, 1).size(), 1u);

    // Reads come oldest first whatever order the merges came in.
    const std::vector<ArchivedDraw> all = archive->ReadAll(0);
    // 110 + 110 + 3 = 223 rows.
    ASSERT_EQ(all.size(), 223u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& a, auto& b) { return a.period < b.period; }));
    EXPECT_EQ(archive->ReadLast(0, 3), Rows(407, 409));
    // The upper bound 261 is past the gap's start, so only the stored 258 and 259 come back.
    EXPECT_EQ(archive->ReadPeriods(0, 258, 261), Rows(258, 259));
    // Both date-time bounds are inclusive, giving three rows.
    EXPECT_EQ(archive->ReadBetween(0, Row(401).drawnAt, Row(403).drawnAt), Rows(401, 403));
}

TEST(DrawArchive, GamesAreSeparateAndBadRowsAreLeftOut) {
    TempFolder dir;
    auto archive = OpenArchive(dir / "archive.sqlite");
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->Merge(0, Rows(1, 20)).ok());
    // The same periods with other digits in the other game are no conflict.
    MergeResult other = archive->Merge(1, Rows(1, 20, 3));
    EXPECT_EQ(other.inserted, 20);
    EXPECT_EQ(other.conflicts, 0);
    EXPECT_EQ(archive->Find(1, 7), Row(7, 3));
    EXPECT_EQ(archive->Find(0, 7), Row(7));

    ArchivedDraw badDigit = Row(30);
    // A digit of 10 is outside 0..9 and period 0 is not a valid period; both are counted as
    // invalid and not stored, while Row(32) goes in.
    badDigit.digit2 = 10;
    ArchivedDraw badPeriod = Row(31);
    badPeriod.period = 0;
    MergeResult m = archive->Merge(0, {badDigit, badPeriod, Row(32)});
    EXPECT_EQ(m.invalid, 2);
    EXPECT_EQ(m.inserted, 1);
    EXPECT_FALSE(archive->Find(0, 30));
}

TEST(DrawArchive, ImportModeRefusesAConflictAndMergesNothing) {
    TempFolder dir;
    auto archive = OpenArchive(dir / "archive.sqlite");
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->Merge(0, Rows(50, 60)).ok());
    std::vector<ArchivedDraw> rows = Rows(40, 70);
    // Index 15 is period 55 (40 + 15), already stored with other digits.
    rows[15] = Row(55, 4);
    MergeResult m = archive->Merge(0, rows, MergeMode::RefuseConflicts);
    // refusedAt is the feed index of the first conflict, and the whole merge is dropped: still the
    // 11 draws 50..60 and no conflict recorded.
    ASSERT_TRUE(m.refusedAt);
    EXPECT_EQ(*m.refusedAt, 15u);
    EXPECT_EQ(archive->Summary(0).draws, 11);
    EXPECT_EQ(archive->Summary(0).conflicts, 0);
}

// A feed gives times of day; the dates come from the moment it was fetched.
TEST(DrawArchive, FeedRowsTakeTheirDatesFromTheFetchMoment) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> periodsAndTimes;  // newest first
        const char* now;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        {"game 0 over night",
         {{"1002", "09:05"}, {"1001", "09:00"}, {"1000", "23:55"}},
         "2026-12-11 09:07:40",
         {"2026-12-11 09:05:00", "2026-12-11 09:00:00", "2026-12-10 23:55:00"}},
        {"game 1 past midnight, its clock a little ahead",
         {{"8", "00:01:30"}, {"7", "23:58:00"}, {"6", "23:54:30"}},
         "2026-12-11 00:01:10",
         {"2026-12-11 00:01:30", "2026-12-10 23:58:00", "2026-12-10 23:54:30"}},
        {"fetched just after midnight, newest draw before it",
         {{"5", "23:59:30"}, {"4", "23:56:00"}},
         "2027-01-01 00:00:20",
         {"2026-12-31 23:59:30", "2026-12-31 23:56:00"}},
        {"times with a date, and one that cannot be read",
         {{"12", "2026-12-01 10:00:00"}, {"11", "??"}, {"10", "09:50:00"}},
         "2026-12-11 12:00:00",
         {"2026-12-01 10:00:00", "2026-12-01 10:00:00", "2026-12-01 09:50:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawHistory h;
        for (auto [period, time] : c.periodsAndTimes) h.push_back(DrawRecord::Make(period, time, 1, 2, 3));
        const FeedRows rows = ArchiveRowsFromFeed(h, c.now);
        ASSERT_EQ(rows.rows.size(), c.expected.size());
        for (size_t i = 0; i < rows.rows.size(); ++i) EXPECT_EQ(rows.rows[i].drawnAt, c.expected[i]) << i;
    }

    DrawHistory bad;
    // "12a" is not a number, so its row is counted invalid and only period 11 is kept.
    bad.push_back(DrawRecord::Make("12a", "10:00", 1, 2, 3));
    bad.push_back(DrawRecord::Make("11", "09:55", 1, 2, 3));
    const FeedRows rows = ArchiveRowsFromFeed(bad, "2026-12-11 10:01:00");
    EXPECT_EQ(rows.invalid, 1);
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0].period, 11);

    TempFolder dir;
    auto archive = OpenArchive(dir / "archive.sqlite");
    ASSERT_TRUE(archive);
    // This Merge overload dates a history from the fetch text and merges it in one step, with the
    // same counts.
    MergeResult m = archive->Merge(0, bad, "2026-12-11 10:01:00");
    EXPECT_EQ(m.inserted, 1);
    EXPECT_EQ(m.invalid, 1);
}

// A feed fetched at any moment is dated on the service's days, as the service itself dates its
// draws, whatever zone the machine is in and whether its clock has just changed.
TEST(DrawArchive, FeedRowsAreDatedOnTheServicesDaysInEveryMachineZone) {
    struct Case {
        int game;
        zones::ServiceTime fetched;
    } const cases[] = {
        {0, {0, 9, 12, 5}},  // today's first draws, then yesterday's
        {0, {0, 8, 0, 0}},  {1, {0, 0, 5, 0}},  {1, {0, 0, 40, 0}},
        {1, {0, 9, 0, 30}}, {1, {0, 16, 0, 0}}, {1, {0, 18, 0, 30}},
    };
    constexpr uint64_t kSeed = 28028;
    // Runs the body once per machine zone in tests/support, each time with the day to fetch on.
    zones::InEveryMachineZone([&](std::chrono::local_days day) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.game) + " at " +
                         std::to_string(c.fetched.hour * 100 + c.fetched.minute));
            const auto now = zones::ServiceInstant(day, c.fetched);
            // The schedule the service itself publishes is the reference: index i of the rows must
            // match index i of the schedule, both newest first.
            const std::vector<ScheduledDraw> published = PublishedDraws(c.game, now, kSeed, 130);
            const std::optional<DrawHistory> feed =
                ParseFeed(FeedBody(c.game, now, kSeed, 130), *GameAt(c.game));
            ASSERT_TRUE(feed);
            // FeedDateTimeText turns the fetch instant into the text ArchiveRowsFromFeed dates
            // rows against.
            const FeedRows rows = ArchiveRowsFromFeed(*feed, FeedDateTimeText(now));
            ASSERT_EQ(rows.invalid, 0);
            ASSERT_GE(rows.rows.size(), 100u);
            for (size_t i = 0; i < rows.rows.size(); ++i) {
                ASSERT_EQ(rows.rows[i].period, published[i].period);
                ASSERT_EQ(rows.rows[i].drawnAt, published[i].date + " " + published[i].time) << i;
            }
        }
    });
}

TEST(DrawArchive, ReopensWithItsRowsAndOpensBesideTheCookieStore) {
    TempFolder dir;
    // The folder "sub" does not exist yet; Open must create it for the report to say Created.
    const fs::path path = dir / "sub" / "archive.sqlite";
    {
        DrawArchive::Opening o = DrawArchive::Open(path);
        ASSERT_TRUE(o.archive) << o.report.error;
        EXPECT_EQ(o.report.outcome, ArchiveOpenReport::Outcome::Created);
        EXPECT_EQ(o.report.Message(), "");
        ASSERT_TRUE(o.archive->Merge(1, Rows(5, 9)).ok());
    }
    DrawArchive::Opening again = DrawArchive::Open(path);
    ASSERT_TRUE(again.archive);
    EXPECT_EQ(again.report.outcome, ArchiveOpenReport::Outcome::Opened);
    EXPECT_EQ(again.archive->ReadAll(1), Rows(5, 9));
    // Check(true) returns an empty text for a sound file.
    EXPECT_EQ(again.archive->Check(true), "");

    EXPECT_EQ(DefaultArchivePath().filename(), "archive.sqlite");
}

// A file that fails the check is moved aside with its companions, untouched, under a dated
// name that never replaces an earlier one, and a new archive starts.
TEST(DrawArchive, DamagedFilesAreMovedAsideAndANewArchiveStarts) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // With TZ set to UTC this moment is 10:15:00 local, which is why the moved-aside names end in
    // 20261211-101500.
    const auto moment = std::chrono::sys_days{std::chrono::year{2026} / 12 / 11} + std::chrono::hours{10} +
                        std::chrono::minutes{15};
    const DrawArchive::Clock clock = [moment] { return std::chrono::system_clock::time_point{moment}; };

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    const Case cases[] = {
        {"not a database", [](const fs::path& p) { WriteBytes(p, std::string(5000, 'x')); }},
        {"another program's database",
         [](const fs::path& p) {
             // Same layout as ours but without the program's mark.
             OpenArchive(p).reset();
             std::string bytes = FileBytes(p);
             // application_id is the four bytes at offset 68 of the SQLite header; zeroing them
             // keeps a valid database but removes the program's mark.
             bytes[68] = bytes[69] = bytes[70] = bytes[71] = 0;  // application_id
             WriteBytes(p, bytes);
         }},
        {"damaged pages",
         [](const fs::path& p) {
             {
                 auto a = OpenArchive(p);
                 // 4000 rows make the file larger than eight 4096-byte blocks, so the overwrite
                 // below falls inside it.
                 ASSERT_TRUE(a->Merge(0, Rows(1, 4000)).ok());
             }  // closing checkpoints the journal into the file
             std::string bytes = FileBytes(p);
             ASSERT_GT(bytes.size(), 8u * 4096);
             // Overwrites from 100 bytes into the sixth 4096-byte block to the end of the seventh,
             // damaging pages while leaving the header readable.
             for (size_t i = 5 * 4096 + 100; i < 7 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
             WriteBytes(p, bytes);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const fs::path path = dir / "archive.sqlite";
        c.damage(path);
        // A companion -wal file must move with the main file, byte for byte.
        WriteBytes(path.string() + "-wal", "wal bytes");
        const std::string before = FileBytes(path);

        DrawArchive::Opening o = DrawArchive::Open(path, clock);
        ASSERT_TRUE(o.archive) << o.report.error;
        EXPECT_EQ(o.report.outcome, ArchiveOpenReport::Outcome::ReplacedDamaged);
        EXPECT_FALSE(o.report.damage.empty());
        // The name is the file name plus ".damaged-" and the clock's date and time.
        EXPECT_EQ(o.report.movedTo, dir / "archive.sqlite.damaged-20261211-101500");
        EXPECT_NE(o.report.Message().find("archive.sqlite.damaged-20261211-101500"), std::string::npos);
        EXPECT_EQ(FileBytes(o.report.movedTo), before);
        EXPECT_EQ(FileBytes(o.report.movedTo.string() + "-wal"), "wal bytes");
        // The replacement archive starts empty and accepts merges at once.
        EXPECT_EQ(o.archive->Summary(0).draws, 0);
        EXPECT_TRUE(o.archive->Merge(0, Rows(1, 3)).ok());
        // Closing releases the new file before it is overwritten for the second round.
        o.archive.reset();

        // Damaged again in the same second: a second name, the first one kept.
        WriteBytes(path, "junk");
        // Companions are removed so only the overwritten main file is moved aside.
        fs::remove(path.string() + "-wal");
        fs::remove(path.string() + "-shm");
        DrawArchive::Opening o2 = DrawArchive::Open(path, clock);
        ASSERT_TRUE(o2.archive);
        // The same second gives the same name, so "-2" is appended and the first moved file keeps
        // its bytes.
        EXPECT_EQ(o2.report.movedTo, dir / "archive.sqlite.damaged-20261211-101500-2");
        EXPECT_EQ(FileBytes(o.report.movedTo), before);
        EXPECT_EQ(FileBytes(o2.report.movedTo), "junk");
    }
}

TEST(DrawArchive, ALaterVersionsArchiveIsLeftAlone) {
    TempFolder dir;
    const fs::path path = dir / "archive.sqlite";
    OpenArchive(path).reset();
    std::string bytes = FileBytes(path);
    // SQLite stores user_version big-endian at offset 60, so byte 63 is its low byte; 2 is a
    // version later than this program writes.
    bytes[63] = 2;  // user_version
    WriteBytes(path, bytes);
    DrawArchive::Opening o = DrawArchive::Open(path);
    // Open fails without moving or changing the file, so its bytes are compared with what was
    // written.
    EXPECT_FALSE(o.archive);
    EXPECT_EQ(o.report.outcome, ArchiveOpenReport::Outcome::Failed);
    EXPECT_FALSE(o.report.Message().empty());
    EXPECT_EQ(FileBytes(path), bytes);
}

TEST(DateTime, NormalizesWhatSpreadsheetsWrite) {
    EXPECT_EQ(NormalizeDateTime("2026-12-11 10:15:00"), "2026-12-11 10:15:00");
    // Slashes, one-digit month, day and hour, and missing seconds are all normalized to the padded
    // dash form.
    EXPECT_EQ(NormalizeDateTime("2026/1/5 9:05"), "2026-01-05 09:05:00");
    // Each input is rejected: an impossible date, a date alone, hour 24, a trailing space, mixed
    // separators, junk and an empty text.
    for (const char* bad : {"2026-02-30 10:00:00", "2026-12-11", "2026-12-11 24:00", "2026-12-11 10:15:00 ",
                            "x", "2026-12/11 10:15", ""})
        EXPECT_FALSE(NormalizeDateTime(bad)) << bad;
    EXPECT_EQ(PreviousDate("2027-01-01"), "2026-12-31");
    // The day before 1 March 2028 is 29 February, 2028 being a leap year.
    EXPECT_EQ(PreviousDate("2028-03-01"), "2028-02-29");
}

}  // namespace
}  // namespace qivra
