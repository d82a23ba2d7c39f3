// A stored algorithm's evidence counts only periods its choice never saw: nothing the search
// judged or read, nothing drawn before it was typed, and a fresh find starts with no evidence.
#include "archive/unseen_evidence.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "archive/evidence_book.hpp"
#include "custom/algorithm_search.hpp"
#include "stats/hit_chance.hpp"
#include "tests/support/archived_rows.hpp"
#include "tests/support/shipped_plans.hpp"

namespace qivra {
namespace {

using std::chrono::system_clock;

TEST(UnseenEvidence, TheChoiceSeesItsOwnPeriodsAndInputsAndEverythingBeforeItWasMade) {
    const std::vector<ArchivedDraw> rows = testing::NightRows(1000, 300, 1);
    const auto madeAfter = [&](int index) {
        return testing::FeedAt(rows[static_cast<size_t>(index)].drawnAt) + std::chrono::seconds(10);
    };
    const SearchOrigin search{1, 1, 0, 0, 17, 20, 1279, 1260, 2600};
    struct Case {
        const char* what;
        std::optional<AlgorithmOrigin> origin;
        int game;
        int64_t firstAfter;
        int64_t lastBefore;
    } cases[] = {
        {"nobody has recorded it", std::nullopt, 1, INT64_MAX, 0},
        {"typed after period 1279", AlgorithmOrigin::Typed(madeAfter(279)), 1, 1280, 0},
        {"first seen after period 1100", AlgorithmOrigin::FirstSeen(madeAfter(100)), 1, 1101, 0},
        {"found here on 1260..1279", AlgorithmOrigin::Found(madeAfter(279), search), 1, 1280, 1253},
        {"found in the other game", AlgorithmOrigin::Found(madeAfter(279), search), 0, 1280, 0},
        {"made after the newest draw", AlgorithmOrigin::Typed(madeAfter(299)), 1, INT64_MAX, 0},
        {"made at a draw's very second", AlgorithmOrigin::Typed(testing::FeedAt(rows[50].drawnAt)), 1, 1051,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UnseenPeriods unseen = UnseenPeriodsOf(c.origin, c.game, rows);
        EXPECT_EQ(unseen.firstAfter, c.firstAfter);
        EXPECT_EQ(unseen.lastBefore, c.lastBefore);
    }
    // Every period the search judged, and each draw its forecasts read, is out.
    const UnseenPeriods found = UnseenPeriodsOf(AlgorithmOrigin::Found(madeAfter(279), search), 1, rows);
    for (int64_t p = 1254; p <= 1279; ++p) EXPECT_FALSE(found.Contains(p)) << p;
    EXPECT_TRUE(found.Contains(1253));
    EXPECT_TRUE(found.Contains(1280));
}

TEST(UnseenEvidence, AFreshFindHasNoEvidenceAndLaterDrawsDecide) {
    // A search over the newest 20 of 130 fair draws finds a formula right 17 times or more.
    std::vector<ArchivedDraw> rows = testing::NightRows(5000, 130, 7);
    const DrawHistory history = HistoryOf(rows);
    SearchSnapshot snapshot;
    snapshot.history = history;
    snapshot.kind = PredictionKind::Size;
    snapshot.window = 20;
    snapshot.criterion = 0;
    snapshot.threshold = 17;
    snapshot.seed = 28;
    AlgorithmSearch search;
    SearchOutcome outcome;
    ASSERT_TRUE(search.Start(snapshot, {}, [&](const SearchOutcome& o) { outcome = o; }));
    search.Wait();
    ASSERT_EQ(outcome.end, SearchOutcome::End::Found);
    const CustomAlgorithm found{"找到的", JoinAlgorithmText(outcome.formulas)};
    const AlgorithmOrigin origin =
        AlgorithmOrigin::Found(testing::FeedAt(rows.back().drawnAt) + std::chrono::seconds(30),
                               {1, static_cast<int>(PredictionKind::Size), 0, 0, 17, 20, rows.back().period,
                                rows[110].period, outcome.candidates});
    const BacktestSubject subject = BacktestSubject::ForAlgorithm(found, PredictionKind::Size);

    const auto judged = [&](const std::vector<ArchivedDraw>& all) {
        const BacktestDraws draws(all, 0, all.front().period);
        const BacktestResult result = RunBacktest(draws, {subject}).results.at(0);
        return UnseenJudgedPeriods(draws, subject, result, UnseenPeriodsOf(origin, 1, all));
    };
    // In sample it looks brilliant; none of those periods counts. The older ones count, and at
    // chance they carry no evidence to speak of.
    const std::vector<JudgedPeriod> now = judged(rows);
    EXPECT_EQ(now.size(), 130u - 20 - 6 - kFormulaDraws);
    const UnseenEvidence before = EvidenceOfUnseen(now);
    EXPECT_LT(before.evidence.Value(), 20.0);

    // Draws after the find count as they come.
    const std::vector<ArchivedDraw> later = testing::NightRows(5000, 330, 7);
    ASSERT_EQ(later[129].digit1, rows[129].digit1);
    const std::vector<JudgedPeriod> grown = judged(later);
    EXPECT_EQ(grown.size(), now.size() + 200);
    for (const JudgedPeriod& p : grown) EXPECT_DOUBLE_EQ(p.chance, 0.5);
}

// Fed a refresh at a time, the book holds what judging the whole archive at once gives: the
// same periods (gaps skipped alike), the same chances, the same evidence.
TEST(UnseenEvidence, TheBookFedInStepsHoldsTheWholeArchivesEvidence) {
    const PlanListResult plans{testing::ShippedPlanList("named_plans.txt"), {}};
    ASSERT_GE(plans.plans.size(), 3u);
    std::vector<ArchivedDraw> rows = testing::NightRows(7000, 400, 11);
    rows.erase(rows.begin() + 200, rows.begin() + 203);  // a gap of three periods
    const CustomAlgorithm algorithm{"手写", "[1]+[5]|[9]|[2]*[3]"};
    const UnseenPeriods typedAt =
        UnseenPeriodsOf(AlgorithmOrigin::Typed(testing::FeedAt(rows[150].drawnAt)), 1, rows);
    const std::vector<EvidenceSubject> subjects = {EvidenceSubject::ForPlan(plans.plans[0]),
                                                   EvidenceSubject::ForPlan(plans.plans[2]),
                                                   EvidenceSubject::ForAlgorithm(algorithm, typedAt)};
    EvidenceBook book(subjects);
    for (size_t from = 0; from < rows.size(); from += 37)
        book.Feed({rows.begin() + static_cast<std::ptrdiff_t>(from),
                   rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), from + 37))});
    book.Feed(rows);  // nothing new: nothing counted twice
    EXPECT_EQ(book.NewestPeriod(), rows.back().period);

    const BacktestDraws all(rows, 0, rows.front().period);
    for (size_t s = 0; s < subjects.size(); ++s)
        for (size_t k = 0; k < kPlayTypeCount; ++k) {
            SCOPED_TRACE(std::to_string(s) + "/" + std::to_string(k));
            BacktestSubject subject = subjects[s].rule;
            subject.kind = static_cast<PredictionKind>(k);
            const BacktestResult result = RunBacktest(all, {subject}).results.at(0);
            const std::vector<JudgedPeriod> judged =
                UnseenJudgedPeriods(all, subject, result, subjects[s].unseen);
            const EvidenceState whole = EvidenceOver(judged);
            const EvidenceState& fed = book.State(s, subject.kind);
            EXPECT_EQ(fed.Periods(), whole.Periods());
            EXPECT_NEAR(fed.LogValue(), whole.LogValue(), 1e-9);
        }
    // The typed algorithm counts only what came after it.
    EXPECT_LT(book.State(2, PredictionKind::Size).Periods(),
              book.State(0, PredictionKind::Size).Periods() - 140);
}

TEST(UnseenEvidence, AllPeriodsOfABuiltInPlanCount) {
    const UnseenPeriods all = UnseenPeriods::All();
    for (int64_t p : {int64_t{1}, int64_t{8557655}, std::numeric_limits<int64_t>::max()})
        EXPECT_TRUE(all.Contains(p));
}

}  // namespace
}  // namespace qivra
