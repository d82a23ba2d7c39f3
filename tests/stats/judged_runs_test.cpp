/*
 * Checks that the significance figures for plans and custom algorithms count the same periods,
 * hits and runs as the hit statistics. It also checks that the out-of-sample split takes the
 * window apart from the older periods, including older draws passed in beside the history, and
 * that the chance of a random candidate reaching the search threshold matches exact counts and a
 * simulation. Each test builds a history with ServiceHistory from a seed and a draw count, then
 * reaches one figure by two routes and compares them: for example, window 100 minus window 20
 * gives periods 21..100. The search test runs the search asynchronously and waits on a promise
 * fulfilled by its completion callback.
 */
#include "stats/judged_runs.hpp"

#include <gtest/gtest.h>

#include <future>
#include <random>

#include "custom/algorithm_search.hpp"
#include "custom/algorithm_store.hpp"
#include "plans/hit_stats.hpp"
#include "plans/plan_view.hpp"
#include "stats/hit_chance.hpp"
#include "stats_fixture.hpp"

namespace qivra {
namespace {

using K = PredictionKind;
using testing::ServiceHistory;

// The nine kinds the loops below iterate over.
constexpr K kAllKinds[] = {K::Combination,       K::Size,          K::Parity,
                           K::KillCombination,   K::Kill3N,        K::Kill4N,
                           K::DoubleCombination, K::AlternateItem, K::KillDoubleCombination};

// EXPECT_TRUE is non-fatal, so a failed parse records the parser's error text and the test goes on
// with the default plan returned here.
PlanDefinition Plan(const std::string& line) {
    PlanDefinition plan;
    std::string error;
    EXPECT_TRUE(ParsePlanDefinition(line, plan, error)) << error;
    return plan;
}

// Misses are not stored in the significance, so they are checked as periods minus hits against the
// statistics' wrong count.
void ExpectSameCount(const RunSignificance& s, const HitStats& stats, int counted) {
    EXPECT_EQ(s.periods, counted);
    EXPECT_EQ(s.hits, stats.right);
    EXPECT_EQ(s.periods - s.hits, stats.wrong);
    EXPECT_EQ(s.hitRun, stats.hitRun);
    EXPECT_EQ(s.missRun, stats.missRun);
}

// The significance counts the same periods, hits and runs as the statistics the views show.
TEST(PlanSignificance, CountsAsThePlanStatistics) {
    const DrawHistory history = ServiceHistory(1, 110);
    const PlanDefinition plan = Plan("p----7+1|6+4|2+4+8");
    for (K kind : kAllKinds)
        for (int window : {1, 20, 100, 150}) {
            const auto figures = PlanFigures(history, plan, kind, window);
            const auto s = PlanSignificance(history, plan, kind, window);
            const auto stats = ComputeHitStats(history, plan, kind, window);
            ASSERT_TRUE(figures && s && stats);
            EXPECT_EQ(figures->stats, *stats);
            // Plan windows are clamped: window 150 counts 106 periods, while windows 1, 20 and 100
            // count as given.
            ExpectSameCount(*s, *stats, std::min(window, 106));  // 107 forecasts from the 110 draws
            double expected = 0;
            const auto forecasts = PlanForecasts(history, plan, kind, window);
            // The expected hits are rebuilt as the sum of per-period chances, where forecasts[k]
            // pairs with the period of history.at(k), both indexed from 1.
            for (int k = 1; k <= s->periods; ++k)
                expected += HitChance(kind, forecasts[static_cast<size_t>(k)], history.at(k).period);
            EXPECT_NEAR(s->expectedHits, expected, 1e-9);
            ASSERT_EQ(s->chances.size(), static_cast<size_t>(s->periods));
            // The chance of the mark the plan's own figure would earn at "正确 >= its count".
            EXPECT_NEAR(ThresholdChance(s->chances, 0, 0, s->hits), s->pValue, 1e-12);
        }
    // Window 0 yields a significance with zero periods and empty statistics rather than no value;
    // a 9-draw history cannot give window 5 at all.
    EXPECT_EQ(PlanSignificance(history, plan, K::Size, 0)->periods, 0);
    EXPECT_EQ(PlanFigures(history, plan, K::Size, 0)->stats, HitStats{});
    EXPECT_FALSE(PlanSignificance(ServiceHistory(1, 9), plan, K::Size, 5));
}

TEST(AlgorithmSignificance, CountsAsTheAlgorithmStatistics) {
    const DrawHistory history = ServiceHistory(2, 110);
    const FormulaSet formulas =
        CompileAlgorithmText("[1]+[8]+[9]+[12]/[8]*[6]|[9]+[5]+2+[2]|[1]*[9]+[5]/[2]+[10]");
    for (K kind : kAllKinds)
        for (int window : {1, 20, 104}) {
            const auto figures = AlgorithmFigures(history, formulas, kind, window);
            const auto s = AlgorithmSignificance(history, formulas, kind, window);
            const auto stats = EvaluateAlgorithm(history, formulas, kind, window);
            ASSERT_TRUE(figures && s && stats);
            EXPECT_EQ(figures->stats, *stats);
            // Unlike plans, algorithm windows are not clamped here: each of 1, 20 and 104 counts
            // exactly that many periods.
            ExpectSameCount(*s, *stats, window);
        }
    // Where the statistics give nothing, so does the significance.
    for (int window : {0, 105})
        EXPECT_EQ(AlgorithmSignificance(history, formulas, K::Size, window).has_value(),
                  EvaluateAlgorithm(history, formulas, K::Size, window).has_value())
            << window;
    EXPECT_FALSE(AlgorithmSignificance(ServiceHistory(2, 9), formulas, K::Size, 1));
}

// A 100-period history (110 draws: 10 only feed forecasts), a candidate found by the search at
// window 20: in sample it is judged on periods 1..20, out of sample on exactly 21..100.
TEST(OutOfSample, CandidateOfTheSearchJudgedOnTheOlderPeriods) {
    const DrawHistory history = ServiceHistory(3, kDefaultHistoryDepth + kHistoryLookback);
    SearchSnapshot snapshot;
    snapshot.history = history;
    snapshot.kind = K::Size;
    snapshot.window = 20;
    // The search is over once a candidate has at least 15 right in window 20 (asserted below), and
    // the fixed seed makes the found formulas repeatable.
    snapshot.criterion = static_cast<int>(SearchCriterion::Right);
    snapshot.threshold = 15;
    snapshot.seed = 14;
    AlgorithmSearch search;
    std::promise<SearchOutcome> done;
    // The completion callback fulfils the promise, and the 60-second wait turns a search that
    // never ends into a failure instead of a hang.
    ASSERT_TRUE(search.Start(snapshot, nullptr, [&done](const SearchOutcome& o) { done.set_value(o); }));
    auto finished = done.get_future();
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const SearchOutcome outcome = finished.get();
    ASSERT_EQ(outcome.end, SearchOutcome::End::Found);
    // Recompiling the joined texts judges exactly the formulas the search reported.
    const FormulaSet formulas = CompileAlgorithmText(JoinAlgorithmText(outcome.formulas));

    // Depth 100 with window 20 leaves 80 out-of-sample periods, all inside the history, so none
    // come from older draws.
    const auto check = CheckOutOfSample(history, formulas, K::Size, 20, kDefaultHistoryDepth);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->inSample.periods, 20);
    EXPECT_EQ(check->inSample.hits, outcome.stats.right);
    EXPECT_GE(check->inSample.hits, 15);
    EXPECT_EQ(check->outOfSample.periods, 80);
    EXPECT_EQ(check->historyPeriods, 80);
    EXPECT_EQ(check->olderPeriods, 0);
    // Periods 21..100 are those of window 100 less those of window 20.
    const int hits100 = EvaluateAlgorithm(history, formulas, K::Size, 100)->right;
    // Windows are nested from the newest period, so the hits on 21..100 are the window-100 hits
    // less the window-20 hits.
    EXPECT_EQ(check->outOfSample.hits, hits100 - outcome.stats.right);
    EXPECT_DOUBLE_EQ(check->outOfSample.expectedHits, 40.0);  // every 大小 forecast has chance 1/2
    // Hits over periods, with the random expectation shown to one decimal.
    EXPECT_EQ(OutOfSampleText(*check),
              "样本外：" + std::to_string(check->outOfSample.hits) + "/80（随机期望40.0）");
    EXPECT_EQ(InSampleText(*check),
              "样本内：" + std::to_string(check->inSample.hits) + "/20（随机期望10.0）");
}

TEST(OutOfSample, OlderDrawsExtendTheCheck) {
    const DrawHistory full = ServiceHistory(4, 200);
    // The first 110 records form the history; the older span runs from record 100 to the end of
    // the 200 draws.
    const DrawHistory history(std::vector<DrawRecord>(full.records().begin(), full.records().begin() + 110));
    // The older span overlaps the history by ten draws, as an archive would.
    const std::vector<DrawRecord> older(full.records().begin() + 100, full.records().end());
    const FormulaSet formulas = CompileAlgorithmText("[1]+[7]|[3]*[14]|[18]-[2]");
    for (K kind : {K::Kill3N, K::AlternateItem}) {
        const auto check = CheckOutOfSample(history, formulas, kind, 20, 100, older);
        ASSERT_TRUE(check);
        // Eighty periods from the history plus 94 from the older draws make 174, which this
        // asserts equals 200 − kFormulaDraws − 20.
        EXPECT_EQ(check->outOfSample.periods, 200 - kFormulaDraws - 20);
        EXPECT_EQ(check->historyPeriods, 80);
        EXPECT_EQ(check->olderPeriods, 94);
        const int all = EvaluateAlgorithm(full, formulas, kind, 194)->right;
        EXPECT_EQ(check->outOfSample.hits, all - EvaluateAlgorithm(full, formulas, kind, 20)->right);
        const auto whole = CheckOutOfSample(full, formulas, kind, 20, 194);
        // Merging overlapping older draws gives the same chances as judging the whole 200-draw
        // history at depth 194, so the p-values match exactly.
        EXPECT_DOUBLE_EQ(check->outOfSample.pValue, whole->outOfSample.pValue);
    }
}

TEST(OutOfSample, WithoutOlderPeriodsTheCheckSaysSo) {
    const FormulaSet formulas = CompileAlgorithmText("[1]|[2]|[3]");
    const DrawHistory history = ServiceHistory(5, 110);
    // A window equal to the depth leaves no period out of sample, yet a check is still returned
    // with its in-sample figures.
    const auto atDepth = CheckOutOfSample(history, formulas, K::Size, 100, 100);
    ASSERT_TRUE(atDepth);
    EXPECT_FALSE(atDepth->HasOutOfSample());
    EXPECT_EQ(atDepth->inSample.periods, 100);
    EXPECT_EQ(OutOfSampleText(*atDepth), "样本外：无更早的期数");
    // Only the six base draws of the window: nothing older to judge.
    const auto tight = CheckOutOfSample(ServiceHistory(5, 26), formulas, K::Size, 20, 100);
    ASSERT_TRUE(tight);
    EXPECT_FALSE(tight->HasOutOfSample());
    // Older draws the history already holds add nothing.
    const auto held = CheckOutOfSample(history, formulas, K::Size, 100, 100, history.records());
    EXPECT_FALSE(held->HasOutOfSample());
    // A window the history cannot judge.
    EXPECT_FALSE(CheckOutOfSample(ServiceHistory(5, 25), formulas, K::Size, 20, 100));
    EXPECT_FALSE(CheckOutOfSample(history, formulas, K::Size, 0, 100));
}

// A found formula's in-sample forecasts read draws 2 .. window + 6, so the periods it is checked
// on out of sample start at window + 7: neither their results nor their forecasts' inputs were
// seen by the search.
TEST(OutOfSample, AFoundFormulaIsCheckedOnlyPastTheDrawsItsSearchRead) {
    const DrawHistory full = ServiceHistory(6, 60);
    const auto first = [&](int n) {
        return DrawHistory(std::vector<DrawRecord>(full.records().begin(), full.records().begin() + n));
    };
    // Older draws start at record 40 of 60, so with a 40-draw history they overlap nothing and run
    // on to the end.
    const std::vector<DrawRecord> older(full.records().begin() + 40, full.records().end());
    const FormulaSet formulas = CompileAlgorithmText("[1]+[7]|[3]*[14]|[18]-[2]");
    // Periods is the expected out-of-sample count, and historyPeriods the part of it that comes
    // from the history rather than older draws.
    struct Case {
        int draws, depth;
        bool withOlder;
        int periods, historyPeriods;
    };
    // Window 20: the search read draws 1..26.
    for (const Case& c : {Case{32, 100, false, 0, 0},  // periods 21..26 were all read
                          Case{40, 100, false, 8, 8},  // 27..34
                          Case{40, 30, false, 4, 4},   // 27..30, the rest only feeds forecasts
                          Case{40, 30, true, 28, 4}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.draws << " draws, depth " << c.depth << (c.withOlder ? ", older" : ""));
        const DrawHistory history = first(c.draws);
        for (K kind : {K::Size, K::Kill3N}) {
            const auto check = CheckFoundOutOfSample(history, formulas, kind, 20, c.depth,
                                                     c.withOlder ? older : std::vector<DrawRecord>{});
            ASSERT_TRUE(check);
            const auto plain = CheckOutOfSample(history, formulas, kind, 20, c.depth);
            // The found check changes only where out of sample begins; the in-sample hits equal
            // the plain check's.
            EXPECT_EQ(check->inSample.hits, plain->inSample.hits);
            EXPECT_EQ(check->outOfSample.periods, c.periods);
            EXPECT_EQ(check->historyPeriods, c.historyPeriods);
            EXPECT_EQ(check->olderPeriods, c.periods - c.historyPeriods);
            if (c.periods > 0) {
                // The out-of-sample span is periods 27..last of the full history, hence
                // window(last) minus window(26).
                const int last = 26 + c.periods;
                EXPECT_EQ(check->outOfSample.hits, EvaluateAlgorithm(full, formulas, kind, last)->right -
                                                       EvaluateAlgorithm(full, formulas, kind, 26)->right);
            }
        }
    }
}

TEST(ByChance, ThresholdChanceOfARandomCandidate) {
    // 大小: every period is a fair coin. 21,700 of the 2^20 outcomes have 15 or more right.
    EXPECT_NEAR(SearchThresholdChance(K::Size, 20, 0, 15), 21700.0 / 1048576.0, 1e-15);
    EXPECT_NEAR(SearchThresholdChance(K::Size, 20, 1, 15), 21700.0 / 1048576.0, 1e-15);
    // Criterion 2 behaves as a run of hits: threshold 5 at chance 1/2 gives 2^-5 = 1/32, Kill3N
    // threshold 4 gives p^4, and criterion 3 likewise gives (1 − p)^2 for misses.
    EXPECT_NEAR(SearchThresholdChance(K::Size, 20, 2, 5), 1.0 / 32, 1e-15);
    EXPECT_NEAR(SearchThresholdChance(K::Size, 20, 3, 21), 0.0, 1e-15);
    const double p = AverageHitChance(K::Kill3N);
    EXPECT_NEAR(SearchThresholdChance(K::Kill3N, 20, 2, 4), p * p * p * p, 1e-15);
    EXPECT_NEAR(SearchThresholdChance(K::Kill3N, 20, 3, 2), (1 - p) * (1 - p), 1e-15);
    // Criterion 4, or a window of 0, gives a chance of 0.
    EXPECT_EQ(SearchThresholdChance(K::Size, 20, 4, 1), 0.0);
    EXPECT_EQ(SearchThresholdChance(K::Size, 0, 0, 0), 0.0);
    // The by-chance count is the number of tries times the threshold chance.
    EXPECT_NEAR(ByChanceCount(2000000, K::Size, 20, 0, 15), 2000000 * 21700.0 / 1048576.0, 1e-6);
    EXPECT_EQ(ByChanceText(41388.7), "随机可达：约41388.7个");
}

// The model against random candidates scored as the search scores them, on fair histories.
TEST(ByChance, ModelMatchesRandomCandidates) {
    struct Case {
        K kind;
        int criterion, threshold;
    };
    for (const Case c : {Case{K::Size, 0, 14}, Case{K::Kill3N, 0, 17}, Case{K::Combination, 2, 4}}) {
        int reached = 0, tried = 0;
        FormulaGenerator generator(99);
        for (int h = 0; h < 100; ++h) {
            // There are 100 histories of 40 draws, with 200 generated candidates each, so 20,000
            // tries per case.
            const AlgorithmScorer scorer(ServiceHistory(1000 + static_cast<uint64_t>(h), 40), c.kind, 20);
            for (int i = 0; i < 200; ++i, ++tried) {
                const auto texts = generator.Generation(GeneratorMode::Simple);
                const FormulaSet f = {Formula::Compile(texts[0]), Formula::Compile(texts[1]),
                                      Formula::Compile(texts[2])};
                // Score returns an optional that is dereferenced without a check, so every
                // candidate must score on a 40-draw history at window 20.
                reached += CriterionValue(*scorer.Score(f), c.criterion) >= c.threshold ? 1 : 0;
            }
        }
        const double p = SearchThresholdChance(c.kind, 20, c.criterion, c.threshold);
        // Candidates on one history are not independent: a wide margin, still far from a wrong model.
        EXPECT_NEAR(reached / double(tried), p, 0.15 * p + 0.002) << KindCaption(c.kind);
    }
}

}  // namespace
}  // namespace qivra
