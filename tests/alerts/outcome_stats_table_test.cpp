/*
 * Checks the outcome table against fixed histories: which rows a sum counts in, that only the
 * newest n draws count, how shares are printed, and the cases with nothing to count.
 */
#include "alerts/outcome_stats_table.hpp"

#include <gtest/gtest.h>

#include <map>

#include "history_fixture.hpp"

namespace qivra {
namespace {

using test::HistoryOf;
using test::HistoryOfSums;

// The rows a test expects to be non-zero, by caption; every other row must read "0" / "0%".
void ExpectRows(const OutcomeStatsTable& rows, const std::map<std::string, OutcomeRow>& nonZero) {
    for (int r = 0; r < kOutcomeRowCount; ++r) {
        const std::string& caption = OutcomeRowCaptions()[r];
        SCOPED_TRACE(caption);
        const auto it = nonZero.find(caption);
        // A row missing from nonZero must read a zero count and a zero share.
        const OutcomeRow expected = it == nonZero.end() ? OutcomeRow{"0", "0%"} : it->second;
        EXPECT_EQ(rows[r], expected);
    }
}

TEST(OutcomeStats, CaptionsInRowOrder) {
    const auto& c = OutcomeRowCaptions();
    EXPECT_EQ(c[0], "大");
    EXPECT_EQ(c[6], "小单");
    EXPECT_EQ(c[8], "大双");
    EXPECT_EQ(c[9], "大单");
    EXPECT_EQ(c[12], "豹子");
    EXPECT_EQ(c[13], "3N0");
    EXPECT_EQ(c[24], "5N4");
}

TEST(OutcomeStats, AllSumsThirteen) {
    const OutcomeRow all{"100", "100%"};
    // 110 draws of sum 13 with n = 100: 13 is 小, 单, 中 and 小单, and 13 mod 3, 4 and 5 gives 3N1, 4N1
    // and 5N3, each counting all 100.
    ExpectRows(
        UpdateOutcomeStats(HistoryOfSums(std::vector<int>(110, 13)), 100),
        {{"小", all}, {"单", all}, {"中", all}, {"小单", all}, {"3N1", all}, {"4N1", all}, {"5N3", all}});
}

TEST(OutcomeStats, BigEvenAndTripleNineCountInTheirRows) {
    // 14 counts in 大 双 大双 中; 27 from 9,9,9 in 大 单 大单 边 极大 豹子.
    const DrawHistory h = HistoryOf({{4, 1, 9}, {9, 9, 9}});
    // The residue rows follow the same rule: 14 gives 3N2, 4N2, 5N4 and 27 gives 3N0, 4N3, 5N2,
    // each half of the two draws.
    const OutcomeRow both{"2", "100%"}, half{"1", "50%"};
    ExpectRows(UpdateOutcomeStats(h, 2), {{"大", both},
                                          {"双", half},
                                          {"单", half},
                                          {"中", half},
                                          {"边", half},
                                          {"大双", half},
                                          {"大单", half},
                                          {"极大", half},
                                          {"豹子", half},
                                          {"3N2", half},
                                          {"3N0", half},
                                          {"4N2", half},
                                          {"4N3", half},
                                          {"5N4", half},
                                          {"5N2", half}});
}

TEST(OutcomeStats, CombinationRowsDoNotSwap) {
    // Three 大双 (16) and one 大单 (15).
    const auto rows = UpdateOutcomeStats(HistoryOfSums({16, 16, 15, 16}), 4);
    // Row 8 is 大双 and row 9 is 大单, matching the caption order checked above.
    EXPECT_EQ(rows[8], (OutcomeRow{"3", "75%"}));
    EXPECT_EQ(rows[9], (OutcomeRow{"1", "25%"}));
}

TEST(OutcomeStats, SharesUseThirteenSignificantDigits) {
    const auto third = UpdateOutcomeStats(HistoryOfSums({0, 10, 20}), 3);
    // 1/3 prints 13 significant digits, two before the point and eleven after; of 0, 10 and 20
    // only 0 is 极小.
    EXPECT_EQ(third[11], (OutcomeRow{"1", "33.33333333333%"}));  // 极小
    const auto eighth = UpdateOutcomeStats(HistoryOfSums({0, 10, 10, 10, 10, 10, 10, 10}), 8);
    // A share that needs fewer digits, 1/8, prints without trailing zeros.
    EXPECT_EQ(eighth[11], (OutcomeRow{"1", "12.5%"}));
}

TEST(OutcomeStats, CountsOnlyTheNewestNDraws) {
    // The 11th draw, outside n = 10, is the only 大.
    std::vector<int> sums(10, 3);
    sums.push_back(20);
    const auto rows = UpdateOutcomeStats(HistoryOfSums(sums), 10);
    EXPECT_EQ(rows[0], (OutcomeRow{"0", "0%"}));
    EXPECT_EQ(rows[1], (OutcomeRow{"10", "100%"}));
}

TEST(OutcomeStats, NoDrawsToCountGiveZeroRows) {
    const DrawHistory h = HistoryOfSums({5, 6});
    // A zero or negative n leaves every row at zero, as an empty history does.
    ExpectRows(UpdateOutcomeStats(h, 0), {});
    ExpectRows(UpdateOutcomeStats(h, -3), {});
    ExpectRows(UpdateOutcomeStats(DrawHistory{}, 100), {});
}

TEST(OutcomeStats, NBeyondTheHistoryCountsWhatThereIs) {
    const auto rows = UpdateOutcomeStats(HistoryOfSums({20, 3}), 100);
    // Shares divide by the draws present: one 大 out of two is 50% although n is 100.
    EXPECT_EQ(rows[0], (OutcomeRow{"1", "50%"}));
    EXPECT_EQ(rows[1], (OutcomeRow{"1", "50%"}));
}

}  // namespace
}  // namespace qivra
