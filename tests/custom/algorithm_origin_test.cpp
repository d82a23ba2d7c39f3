// Where stored algorithms came from: the origins file beside the store reads back what was
// written, refuses what it cannot read whole, follows every change of the store, and never
// changes the store's own bytes.
#include "custom/algorithm_origin.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qivra {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

system_clock::time_point At(const char* utc) { return *ParseUtcText(utc); }

const SearchOrigin kSearch{1, 1, 0, 0, 17, 20, 8557655, 8557636, 2600};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A find records what its search was asked and the periods it judged: the newest and the
// window's oldest, as numbers.
TEST(AlgorithmOriginTest, AFindRecordsItsSearchAndThePeriodsItJudged) {
    SearchSnapshot snapshot;
    for (int64_t p = 8557655; p > 8557625; --p)
        snapshot.history.push_back(DrawRecord::Make(std::to_string(p), "12:00", 1, 2, 3));
    snapshot.kind = PredictionKind::Size;
    snapshot.window = 20;
    snapshot.mode = GeneratorMode::Mixed;
    snapshot.criterion = 0;
    snapshot.threshold = 17;
    EXPECT_EQ(FoundSearchOrigin(1, snapshot, 2600), kSearch);

    // A window past the history, or a period that is not a number, leaves the period unknown.
    snapshot.window = 31;
    EXPECT_EQ(FoundSearchOrigin(1, snapshot, 2600).oldestPeriod, 0);
    snapshot.history = DrawHistory(std::vector<DrawRecord>{DrawRecord::Make("85x", "12:00", 1, 2, 3)});
    EXPECT_EQ(FoundSearchOrigin(1, snapshot, 2600).newestPeriod, 0);
}

TEST(AlgorithmOriginTest, EntriesOfEverySourceReadBackAsWritten) {
    const std::vector<OriginEntry> entries = {
        {{"找到的", "[1]+[2]|[3]|[4]*2"}, AlgorithmOrigin::Found(At("2026-12-12T21:00:00Z"), kSearch)},
        {{"手写", "9|9|9"}, AlgorithmOrigin::Typed(At("1999-01-31T23:59:59Z"))},
        {{"旧的", "1|2|3"}, AlgorithmOrigin::FirstSeen(At("2026-01-01T00:00:00Z"))},
        {{"手写", "9|9|9"}, AlgorithmOrigin::Typed(At("2026-06-30T12:00:00Z"))},
    };
    const OriginsLoadResult back = ParseOrigins(SerializeOrigins(entries));
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.entries, entries);
    EXPECT_TRUE(ParseOrigins(SerializeOrigins({})).ok());
}

TEST(AlgorithmOriginTest, AFileNotReadWholeIsDamaged) {
    const std::string good =
        R"({"version":1,"algorithms":[{"name":"a","formulas":"1|2|3","source":"typed","at":"2026-12-12T21:00:00Z"}]})";
    ASSERT_TRUE(ParseOrigins(good).ok());
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", "{"},
        {"empty", ""},
        {"a list", "[]"},
        {"another version", R"({"version":2,"algorithms":[]})"},
        {"no list", R"({"version":1})"},
        {"no time", R"({"version":1,"algorithms":[{"name":"a","formulas":"1|2|3","source":"typed"}]})"},
        {"a time with a zone",
         R"({"version":1,"algorithms":[{"name":"a","formulas":"1|2|3","source":"typed","at":"2026-12-12T21:00:00+08:00"}]})"},
        {"an impossible day",
         R"({"version":1,"algorithms":[{"name":"a","formulas":"1|2|3","source":"typed","at":"2026-02-30T21:00:00Z"}]})"},
        {"an unknown source",
         R"({"version":1,"algorithms":[{"name":"a","formulas":"1|2|3","source":"guess","at":"2026-12-12T21:00:00Z"}]})"},
        {"a search without its facts",
         R"({"version":1,"algorithms":[{"name":"a","formulas":"1|2|3","source":"search","at":"2026-12-12T21:00:00Z"}]})"},
        {"a negative count of tries",
         R"({"version":1,"algorithms":[{"name":"a","formulas":"1|2|3","source":"search","at":"2026-12-12T21:00:00Z","search":{"game":1,"kind":1,"mode":0,"criterion":0,"threshold":17,"window":20,"newestPeriod":9,"oldestPeriod":1,"tried":-5}}]})"},
        {"typed with search facts",
         R"({"version":1,"algorithms":[{"name":"a","formulas":"1|2|3","source":"typed","at":"2026-12-12T21:00:00Z","search":{}}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OriginsLoadResult r = ParseOrigins(c.text);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.entries.empty());
    }
}

TEST(AlgorithmOriginTest, RowsKeepTheirEntriesEqualRowsInOrderAndNewRowsAreFirstSeenNow) {
    const CustomAlgorithm a{"同名", "1|2|3"}, b{"同名", "4|5|6"}, c{"新", "7|8|9"};
    const auto t1 = At("2026-12-01T00:00:00Z"), t2 = At("2026-12-02T00:00:00Z"),
               now = At("2026-12-12T00:00:00Z");
    const std::vector<OriginEntry> entries = {{a, AlgorithmOrigin::Typed(t1)},
                                              {b, AlgorithmOrigin::Found(t2, kSearch)},
                                              {a, AlgorithmOrigin::Typed(t2)},
                                              {c, AlgorithmOrigin::Typed(t1)}};
    // c was removed by another program, a second b appeared without an entry, and the change
    // added an a.
    const std::vector<CustomAlgorithm> rows = {a, b, a, b, a};
    const OriginEntry added{a, AlgorithmOrigin::Found(now, kSearch)};
    const std::vector<OriginEntry> next = ReconcileOrigins(rows, entries, added, now);
    const std::vector<OriginEntry> expected = {{a, AlgorithmOrigin::Typed(t1)},
                                               {b, AlgorithmOrigin::Found(t2, kSearch)},
                                               {a, AlgorithmOrigin::Typed(t2)},
                                               {b, AlgorithmOrigin::FirstSeen(now)},
                                               {a, added.origin}};
    EXPECT_EQ(next, expected);
    const auto matched = MatchOrigins({b, c, a}, next);
    EXPECT_EQ(matched[0], AlgorithmOrigin::Found(t2, kSearch));
    EXPECT_FALSE(matched[1].has_value());
    EXPECT_EQ(matched[2], AlgorithmOrigin::Typed(t1));
}

class OriginsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qivra_origins_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        store_ = (dir_ / "QivraData.ini").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    std::string store_;
};

TEST_F(OriginsFileTest, EveryStoreChangeKeepsTheOriginsInStepAndTheStoreBytesAsBefore) {
    const CustomAlgorithm found{"找到的", "[1]+[2]|[3]|[4]*2"}, typed{"手写", "9|9|9"};
    const auto t1 = At("2026-12-12T21:00:00Z"), t2 = At("2026-12-12T22:00:00Z");
    OriginsUpdate origins;
    ASSERT_TRUE(UpdateStoreAndOrigins(store_, StoreChange::Add(found), AlgorithmOrigin::Found(t1, kSearch),
                                      t1, origins)
                    .ok());
    ASSERT_TRUE(
        UpdateStoreAndOrigins(store_, StoreChange::Add(typed), AlgorithmOrigin::Typed(t2), t2, origins).ok());
    EXPECT_TRUE(origins.error.empty()) << origins.error;
    ASSERT_EQ(origins.origins.size(), 2u);
    EXPECT_EQ(origins.origins[0], AlgorithmOrigin::Found(t1, kSearch));
    EXPECT_EQ(origins.origins[1], AlgorithmOrigin::Typed(t2));

    // The store holds exactly what a store without origins would.
    EXPECT_EQ(ReadAll(store_), *SerializeStore({found, typed}));
    ASSERT_TRUE(UpdateStoreAndOrigins(store_, StoreChange::Remove(found), std::nullopt, t2, origins).ok());
    const OriginsLoadResult kept = LoadOriginsFile(OriginsPath(store_));
    ASSERT_TRUE(kept.ok()) << kept.error;
    EXPECT_EQ(kept.entries, (std::vector<OriginEntry>{{typed, AlgorithmOrigin::Typed(t2)}}));

    ASSERT_TRUE(UpdateStoreAndOrigins(store_, StoreChange::Clear(), std::nullopt, t2, origins).ok());
    EXPECT_TRUE(LoadOriginsFile(OriginsPath(store_)).entries.empty());
}

TEST_F(OriginsFileTest, AStoreWithoutOriginsLoadsAndItsRowsAreFirstSeenOnce) {
    const std::vector<CustomAlgorithm> rows = {{"旧一", "1|2|3"}, {"旧二", "4|5|6"}};
    ASSERT_TRUE(SaveAlgorithmStore(store_, rows).ok());
    const std::string storeBytes = ReadAll(store_);
    const auto first = At("2026-12-10T00:00:00Z"), later = At("2026-12-12T00:00:00Z");

    OriginsUpdate seen = RecordOrigins(store_, rows, first);
    EXPECT_TRUE(seen.error.empty()) << seen.error;
    ASSERT_EQ(seen.origins.size(), 2u);
    EXPECT_EQ(seen.origins[1], AlgorithmOrigin::FirstSeen(first));
    // A later look keeps the first sighting: the evidence does not start again.
    seen = RecordOrigins(store_, rows, later);
    EXPECT_EQ(seen.origins[0], AlgorithmOrigin::FirstSeen(first));
    EXPECT_EQ(ReadAll(store_), storeBytes);
}

TEST_F(OriginsFileTest, ADamagedOriginsFileIsReportedAndLeftWhileTheStoreChangeStands) {
    const std::string damaged = "{ not the origins";
    std::ofstream(OriginsPath(store_)) << damaged;
    OriginsUpdate origins;
    const StoreUpdateResult stored = UpdateStoreAndOrigins(store_, StoreChange::Add({"a", "1|2|3"}),
                                                           AlgorithmOrigin::Typed(At("2026-12-12T21:00:00Z")),
                                                           At("2026-12-12T21:00:00Z"), origins);
    ASSERT_TRUE(stored.ok()) << stored.error;
    EXPECT_EQ(stored.rows.size(), 1u);
    EXPECT_FALSE(origins.error.empty());
    ASSERT_EQ(origins.origins.size(), 1u);
    EXPECT_FALSE(origins.origins[0].has_value());
    EXPECT_EQ(ReadAll(OriginsPath(store_)), damaged);
    EXPECT_FALSE(RecordOrigins(store_, stored.rows, At("2026-12-12T22:00:00Z")).error.empty());
    EXPECT_EQ(ReadAll(OriginsPath(store_)), damaged);
}

TEST(AlgorithmOriginTest, UtcTextsReadBackAndNothingElseReads) {
    for (const char* t :
         {"1970-01-01T00:00:00Z", "2026-12-12T21:00:05Z", "2200-02-28T23:59:59Z", "1969-12-31T23:59:59Z"})
        EXPECT_EQ(UtcText(At(t)), t);
    for (const char* t :
         {"2026-12-12 21:00:00Z", "2026-12-12T21:00:00", "2026-12-12T24:00:00Z", "2026-13-01T00:00:00Z",
          "2026-12-12T21:00:00z", "2026-1-12T21:00:00Z", "2400-02-29T23:59:59Z", ""})
        EXPECT_FALSE(ParseUtcText(t).has_value()) << t;
}

}  // namespace
}  // namespace qivra
