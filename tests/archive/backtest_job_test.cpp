// One backtest as the page asks for it: read, walked and turned into the figures and texts the
// page shows, without a window.

#include "archive/backtest_job.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "archive_fixture.hpp"
#include "stats/band.hpp"
#include "stats/hit_chance.hpp"

namespace qivra::testing {
namespace {

// Shared setup: an archive holding game 0 periods 1..400 without 201, and a request for one
// algorithm subject forecasting 大小 with a 50-period window. The archive goes out of scope when
// SetUp ends, so the job and each test reopen the file by its path. cancel_ starts false, so runs
// finish unless a test sets it.
class BacktestJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto archive = OpenArchive(dir_ / "archive.sqlite");
        ASSERT_NE(archive, nullptr);
        // 1..400 with 201 missing: a gap the forecasts may not read across.
        std::vector<ArchivedDraw> rows = Rows(1, 200);
        // Inclusive bounds: 200 rows plus 199 rows give the 399 draws the tests expect.
        const std::vector<ArchivedDraw> more = Rows(202, 400);
        rows.insert(rows.end(), more.begin(), more.end());
        ASSERT_TRUE(archive->Merge(0, rows).ok());
        request_.archivePath = dir_ / "archive.sqlite";
        request_.game = 0;
        request_.subject =
            BacktestSubject::ForAlgorithm({"三位和", "[1]+[2]+[3]|[4]|[5]"}, PredictionKind::Size);
        // The rolling line's width in judged periods; the last rolling point is checked against
        // the last 50 judged hits.
        request_.window = 50;
    }

    TempFolder dir_;
    BacktestRequest request_;
    std::atomic<bool> cancel_{false};
};

TEST_F(BacktestJobTest, FiguresAreTheEnginesVerdictsSeenThroughTheWindow) {
    int64_t lastDone = -1, lastTotal = -1;
    const BacktestOutcome outcome = RunBacktestJob(
        request_, cancel_, [&](int64_t done, int64_t total) { lastDone = done, lastTotal = total; });
    ASSERT_TRUE(outcome.error.empty()) << outcome.error;
    ASSERT_FALSE(outcome.cancelled);
    EXPECT_EQ(lastDone, lastTotal);

    // The same run straight from the engine.
    auto archive = OpenArchive(dir_ / "archive.sqlite");
    // All reads the whole game, so this engine run is the one the job's figures must reproduce.
    const BacktestDraws draws = LoadBacktestDraws(*archive, 0, BacktestRange::All());
    const BacktestRun run = RunBacktest(draws, {request_.subject});
    ASSERT_EQ(run.results.size(), 1u);
    const BacktestFigures& f = outcome.figures;
    EXPECT_EQ(f.result.hitFlags, run.results[0].hitFlags);
    EXPECT_EQ(f.result.judged, run.results[0].judged);
    EXPECT_EQ(f.result.skippedGap, 6) << "the six periods after the gap read across it";
    // Counts archived draws, not last minus first plus one: 400 periods minus the absent 201 gives
    // 399.
    EXPECT_EQ(f.rangePeriods, 399);
    EXPECT_EQ(f.firstPeriod, 1);
    EXPECT_EQ(f.lastPeriod, 400);
    EXPECT_EQ(f.significance.periods, f.result.judged);
    EXPECT_EQ(f.significance.hits, f.result.hits);
    EXPECT_TRUE(f.significance.chances.empty()) << "the page keeps no copy per period";

    // The rolling line's last point is the hit rate of the last `window` judged periods, inside
    // its band; one point per judged period from the window's end on.
    std::vector<int> judgedHits;
    // Keeps only judged rows, dropping kNotJudged ones at the start and after the gap, because the
    // rolling line counts judged periods, not rows.
    for (size_t r = 0; r < f.result.predictedSums.size(); ++r)
        if (f.result.predictedSums[r] != kNotJudged) judgedHits.push_back(f.result.hitFlags[r]);
    ASSERT_GE(judgedHits.size(), 50u);
    // n judged periods with a window of 50 give n − 50 + 1 full windows, e.g. 100 judged periods
    // give 51 points.
    ASSERT_EQ(f.rolling.accuracy.size(), judgedHits.size() - 50 + 1);
    EXPECT_DOUBLE_EQ(f.rolling.accuracy.back().y,
                     std::accumulate(judgedHits.end() - 50, judgedHits.end(), 0) / 50.0);
    // The x of a point is the period number, and the last judged period is 400.
    EXPECT_EQ(f.rolling.accuracy.back().x, 400);
    // The band must contain the baseline and stay within the 0..1 range of a hit rate.
    for (size_t i = 0; i < f.rolling.baseline.size(); ++i) {
        EXPECT_LE(f.rolling.bandLow[i].y, f.rolling.baseline[i].y);
        EXPECT_GE(f.rolling.bandHigh[i].y, f.rolling.baseline[i].y);
        EXPECT_GE(f.rolling.bandLow[i].y, 0);
        EXPECT_LE(f.rolling.bandHigh[i].y, 1);
    }
    // A capped line is the full line thinned, made without the full line.
    for (size_t cap : {size_t{2}, size_t{7}, size_t{100}}) {
        // The capped figures must equal ThinPoints applied to an uncapped run, so the cap thins
        // the same points whether applied while computing or afterwards; the huge cap stands for
        // no thinning.
        const BacktestFigures capped =
            ComputeBacktestFigures(draws, request_.subject, run.results[0], 50, cap);
        const BacktestFigures full =
            ComputeBacktestFigures(draws, request_.subject, run.results[0], 50, 1000000);
        EXPECT_EQ(capped.rolling.accuracy, ThinPoints(full.rolling.accuracy, cap)) << cap;
        EXPECT_EQ(capped.rolling.bandHigh, ThinPoints(full.rolling.bandHigh, cap)) << cap;
    }

    double frequency = 0, chance = 0;
    // Sums run 0..27; the observed frequencies and the chances must each total 1.
    for (size_t s = 0; s < 28; ++s) frequency += f.sumFrequency[s], chance += f.sumChance[s];
    EXPECT_NEAR(frequency, 1, 1e-9);
    EXPECT_NEAR(chance, 1, 1e-9);

    const std::string text = BacktestResultText("算法 三位和（大小）", f);
    // rfind at position 0 is a starts-with check on the header line.
    EXPECT_EQ(text.rfind("算法 三位和（大小）：第 1 期至第 400 期，共 399 期\n已判：" +
                             std::to_string(f.result.judged),
                         0),
              0u)
        << text;
    // Two spaces separate this count from the next item on its line.
    EXPECT_NE(text.find("缺期跳过：6  "), std::string::npos) << text;
}

TEST_F(BacktestJobTest, TheBandHoldsForTheWholeLineAndIsTheSameEachRun) {
    auto archive = OpenArchive(dir_ / "archive.sqlite");
    const BacktestDraws draws = LoadBacktestDraws(*archive, 0, BacktestRange::All());
    const BacktestRun run = RunBacktest(draws, {request_.subject});
    ASSERT_EQ(run.results.size(), 1u);
    // Computed twice from the same run, so any randomness in the band must come from a fixed seed.
    const BacktestFigures f = ComputeBacktestFigures(draws, request_.subject, run.results[0], 50);
    const BacktestFigures again = ComputeBacktestFigures(draws, request_.subject, run.results[0], 50);
    const RollingFigures& r = f.rolling;
    ASSERT_FALSE(r.baseline.empty());
    EXPECT_EQ(r.bandLow, again.rolling.bandLow) << "seeded: the same backtest draws the same band";
    EXPECT_EQ(r.bandHigh, again.rolling.bandHigh);

    // 大小 has a chance of 1/2 whatever was forecast: the band must be the simultaneous one over
    // a line of that many constant-chance points, far wider than a pointwise 1.96.
    const std::vector<double> half(static_cast<size_t>(f.result.judged), 0.5);
    // Expected band: the simultaneous band for as many 0.5 chances as there were judged periods,
    // in windows of 50.
    const RollingBand want = SimultaneousBand(half, 50);
    EXPECT_DOUBLE_EQ(r.bandMultiplier, want.multiplier);
    EXPECT_GT(r.bandMultiplier, 2.5);
    for (size_t i = 0; i < r.baseline.size(); ++i) {
        EXPECT_DOUBLE_EQ(r.baseline[i].y, 0.5);
        // Half-width is multiplier × sqrt(50 × 0.5 × 0.5) / 50; e.g. a multiplier of 3 gives 3 ×
        // 3.536 / 50 ≈ 0.212.
        EXPECT_NEAR(r.bandHigh[i].y - 0.5, r.bandMultiplier * std::sqrt(50 * 0.25) / 50, 1e-12) << i;
        // With a constant 0.5 chance the band is symmetric about the baseline.
        EXPECT_NEAR(0.5 - r.bandLow[i].y, r.bandHigh[i].y - 0.5, 1e-12) << i;
    }
}

TEST_F(BacktestJobTest, CancelledOrUnreadableRunsSaySoAndCarryNoFigures) {
    // Set before the job starts, so it stops before judging anything and its figures stay empty.
    cancel_.store(true);
    const BacktestOutcome cancelled = RunBacktestJob(request_, cancel_, {});
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.figures.result.judged, 0);

    cancel_.store(false);
    // A folder cannot be opened as an archive, so the job reports an error and does not count it
    // as cancelled.
    request_.archivePath = dir_.path();  // a folder, not an archive
    const BacktestOutcome failed = RunBacktestJob(request_, cancel_, {});
    EXPECT_FALSE(failed.error.empty());
    EXPECT_FALSE(failed.cancelled);
}

TEST(BacktestTexts, PValueIsNeverPrintedAsZero) {
    // Above the old approximation's reach: 5,001 periods whose exact tail is about 1.3e-16.
    std::vector<JudgedPeriod> periods;
    // The first 3996 periods are hits; chances of 0.731 for 2500 periods and 0.769 for the other
    // 2501 expect about 3751 hits, so 3996 lies far in the tail.
    for (int i = 0; i < 5001; ++i) periods.push_back({i < 3996, i < 2500 ? 0.731 : 0.769});
    BacktestFigures tiny;
    tiny.significance = AssessRun(periods);
    ASSERT_GT(tiny.significance.pValue, 1e-16);
    ASSERT_LT(tiny.significance.pValue, 2e-16);
    BacktestFigures bound;
    // kSmallestTail is the floor, printed as "< 1e-300" rather than as a number.
    bound.significance.pValue = kSmallestTail;
    struct Case {
        const BacktestFigures& figures;
        const char* tail;
    };
    for (const Case& c : {Case{tiny, "p值：1."}, Case{bound, "p值：< 1e-300"}}) {
        const std::string text = BacktestResultText("免费 1", c.figures);
        const size_t at = text.rfind("p值：");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.substr(at, std::string(c.tail).size()), c.tail) << text;
        // Neither value may print as zero in scientific form.
        EXPECT_EQ(text.find("0.00e+00"), std::string::npos) << text;
    }
    EXPECT_NE(BacktestResultText("免费 1", tiny).find("e-16"), std::string::npos);
}

TEST(BacktestTexts, FairnessLineTestsSumsAndDigitsOrSaysWhatIsMissing) {
    DrawTally exact;  // every sum and digit exactly as often as its chance says
    // SumTripleCounts counts the digit triples giving each sum; these total 1000, so 1000 draws at
    // those counts match the chances exactly, and 3000 digits give 300 each.
    for (size_t s = 0; s < exact.sums.size(); ++s) exact.sums[s] = SumTripleCounts()[s];
    exact.digits.fill(300);
    exact.draws = 1000;
    DrawTally rigged = exact;  // 27 every time
    rigged.sums = {};
    // For sums, 27 expects 100 of 100000 draws: (100000 − 100)² / 100 plus the other 99900
    // expected gives 99,900,000. For digits, each expects 30000: 270000² / 30000 + 9 × 30000 =
    // 2,700,000.
    rigged.sums[27] = 100000;
    rigged.digits = {};
    rigged.digits[9] = 300000;
    rigged.draws = 100000;
    DrawTally few = exact;
    // One draw short of the 1000 needed, so the line says how many there are instead of testing.
    few.draws = 999;
    struct Case {
        const DrawTally& tally;
        std::string text;
    };
    for (const Case& c :
         {Case{exact, "和值分布检验：χ²=0.0，自由度27，p=1.0000；数字分布检验：χ²=0.0，自由度9，p=1.0000"},
          Case{rigged,
               "和值分布检验：χ²=99900000.0，自由度27，p=< 1e-300；数字分布检验：χ²=2700000.0，自由度9，p=< "
               "1e-300"},
          Case{few, "和值与数字分布检验：存档仅 999 期，满 1000 期后检验"},
          Case{DrawTally{}, "和值与数字分布检验：存档仅 0 期，满 1000 期后检验"}})
        EXPECT_EQ(FairnessText(c.tally), c.text);
}

TEST_F(BacktestJobTest, ArchiveTallyCountsEachGamesDrawsOnce) {
    auto archive = OpenArchive(dir_ / "archive.sqlite");
    const std::vector<ArchivedDraw> rows = archive->ReadAll(0);
    DrawTally want;
    for (const ArchivedDraw& d : rows) {
        ++want.draws;
        // The expected tally is counted here from every stored row: one per draw, one per sum and
        // three per draw for digits.
        ++want.sums[static_cast<size_t>(d.sum())];
        for (const int32_t digit : {d.digit1, d.digit2, d.digit3}) ++want.digits[static_cast<size_t>(digit)];
    }
    const DrawTally got = archive->Tally(0);
    EXPECT_EQ(got.draws, 399);
    EXPECT_EQ(got.sums, want.sums);
    EXPECT_EQ(got.digits, want.digits);
    // Game 1 has no rows yet, so its tally is empty.
    EXPECT_EQ(archive->Tally(1).draws, 0);

    // Game 0 too short for the test, game 1 empty; past the minimum the line is the test.
    EXPECT_EQ(ArchiveFairnessTexts(*archive), (std::vector<std::string>{FairnessText(got), ""}));
    // 1200 draws pass the 1000 minimum, so game 1's line becomes the chi-square test.
    ASSERT_TRUE(archive->Merge(1, Rows(1, 1200)).ok());
    EXPECT_EQ(ArchiveFairnessTexts(*archive)[1].rfind("和值分布检验：χ²=", 0), 0u);
}

TEST(BacktestTexts, ArchiveSummaryNamesTheGamesRangeOrSaysItIsEmpty) {
    // An empty summary prints only the game name and the empty note.
    EXPECT_EQ(ArchiveSummaryText("加拿大夜场28", GameSummary{}), "加拿大夜场28：存档为空");
    GameSummary s;
    s.draws = 399;
    s.firstPeriod = 1;
    s.firstDrawnAt = "2026-12-01 00:01:00";
    s.lastPeriod = 400;
    s.lastDrawnAt = "2026-12-01 06:40:00";
    s.conflicts = 2;
    s.missing = 1;
    EXPECT_EQ(ArchiveSummaryText("PC蛋蛋幸运28", s),
              "PC蛋蛋幸运28：399 期，第 1 期（2026-12-01 00:01:00）至第 400 期（2026-12-01 06:40:00），冲突 "
              "2，缺期 1");
}

}  // namespace
}  // namespace qivra::testing
