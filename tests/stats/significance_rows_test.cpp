// The table rows and short texts that put a plan or an algorithm beside chance.

#include "stats/significance_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "stats/significance_text.hpp"
#include "stats_fixture.hpp"

namespace qivra::testing {
namespace {

RunSignificance Judged(int periods, int hits, double expected, double p) {
    RunSignificance r;
    r.periods = periods;
    r.hits = hits;
    r.expectedHits = expected;
    r.pValue = p;
    return r;
}

TEST(SignificanceText, SharesAndPValuesReadAsTheViewsShowThem) {
    struct Case {
        double value;
        std::string percent, p;
    };
    for (const Case& c :
         {Case{0.5, "50%", "0.500"}, Case{0.725, "72.5%", "0.725"}, Case{0.0125, "1.3%", "0.013"},
          Case{0.0009, "0.1%", "<0.001"}, Case{1, "100%", "1.000"}}) {
        EXPECT_EQ(PercentText(c.value), c.percent) << c.value;
        EXPECT_EQ(PValueText(c.value), c.p) << c.value;
    }
    EXPECT_EQ(PValueText(std::nan("")), "1.000");
    // 正确率 truncates as the views do: 2 of 3 is 66, not 67.
    EXPECT_EQ(AccuracyOf(Judged(3, 2, 1.5, 0.5)), 66);
    EXPECT_EQ(AccuracyOf(Judged(0, 0, 0, 1)), 0);
}

TEST(SignificanceText, HintsSayBetterThanChanceOnlyBelowTheRate) {
    const RunSignificance run = Judged(20, 15, 10, 0.012);
    EXPECT_EQ(FiguresHint(run, 0.09), "准确率 75%（机会 50%）p=0.012，校正后 0.090");
    EXPECT_EQ(FiguresHint(run, 0.04), "准确率 75%（机会 50%）p=0.012，校正后 0.040，优于机会");
    EXPECT_EQ(FiguresHint(Judged(0, 0, 0, 1), 0.01), "暂无可统计的期数");
    EXPECT_EQ(ByChanceHint(12.34, 2000000), "随机达到阈值的期望个数：约12.3个（共试2000000个）");
}

TEST(SignificanceRows, CellsShowEveryFigureOrADashAndSortByValue) {
    StatsRow judged;
    judged.name = "三位和";
    judged.group = StatsGroup::Algorithms;
    judged.run = Judged(100, 62, 50, 0.00004);
    judged.adjusted = 0.0123;
    judged.outOfSample = Judged(40, 25, 20.25, 0.1);
    const std::vector<StatsCell> cells = StatsRowCells(judged);
    const std::vector<StatsCell> expected = {{"三位和", std::nullopt},
                                             {"自定义算法", std::nullopt},
                                             {"62", 62.0},
                                             {"50.0", 50.0},
                                             {"62%", 62.0},
                                             {"50%", 0.5},
                                             {"<0.0001", 0.00004},
                                             {"0.0123", 0.0123},
                                             {"25/40", 25.0 / 40},
                                             {"20.2", 20.25},
                                             {"0.1000", 0.1},
                                             {"是", std::nullopt}};
    EXPECT_EQ(cells, expected);

    StatsRow unjudged;  // the history cannot judge it, and no period lies out of sample
    unjudged.name = "免费1";
    unjudged.outOfSample = Judged(0, 0, 0, 1);
    const std::vector<StatsCell> dashes = StatsRowCells(unjudged);
    ASSERT_EQ(dashes.size(), expected.size());
    EXPECT_EQ(dashes[1].text, "免费计划");
    for (size_t i = 2; i < 11; ++i) EXPECT_EQ(dashes[i], (StatsCell{"—", std::nullopt})) << i;
    EXPECT_EQ(dashes[11].text, "") << "a row without figures is never marked";
}

TEST(SignificanceRows, EachGroupIsAdjustedAloneAndTheSummaryCountsIt) {
    const DrawHistory history = ServiceHistory(7, 110);
    const std::vector<PlanDefinition> none;
    std::vector<CustomAlgorithm> algorithms = {
        {"全大", "9|9|9"}, {"三位和", "[1]+[2]+[3]|[4]|[5]"}, {"坏", "[1]+"}};
    const std::vector<StatsRow> rows = AlgorithmRows(history, algorithms, PredictionKind::Size, 100, 100);
    ASSERT_EQ(rows.size(), 3u);
    std::vector<double> p;
    for (const StatsRow& row : rows) p.push_back(row.run ? row.run->pValue : 1.0);
    const std::vector<double> adjusted = AdjustBenjaminiHochberg(p);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, algorithms[i].name);
        EXPECT_DOUBLE_EQ(rows[i].adjusted, adjusted[i]) << i;
    }
    ASSERT_TRUE(rows[0].run);
    EXPECT_EQ(rows[0].run->periods, 100);
    EXPECT_EQ(PlanRowHint(rows[0], 100, PredictionKind::Size),
              "近100期 大小：" + FiguresHint(*rows[0].run, rows[0].adjusted));

    // The list's hints adjust across the same list and add the out-of-sample line.
    const std::vector<std::string> hints =
        AlgorithmListHints(history, algorithms, PredictionKind::Size, 100, 100);
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_EQ(hints[0].rfind(FiguresHint(*rows[0].run, rows[0].adjusted) + "；", 0), 0u) << hints[0];
    if (!rows[2].run) EXPECT_EQ(hints[2], "");

    std::vector<StatsRow> all =
        PlanGroupRows(history, none, StatsGroup::FreePlans, PredictionKind::Size, 100);
    all.insert(all.end(), rows.begin(), rows.end());
    StatsRow marked;
    marked.group = StatsGroup::NamedPlans;
    marked.run = Judged(100, 80, 50, 1e-9);
    marked.adjusted = 0.001;
    all.push_back(marked);
    const int better = static_cast<int>(
        std::count_if(all.begin(), all.end(), [](const StatsRow& r) { return r.BetterThanChance(); }));
    EXPECT_EQ(SignificanceSummaryText(100, PredictionKind::Size, all),
              "近100期 大小：免费计划0个，会员计划1个，自定义算法3个；优于机会" + std::to_string(better) +
                  "个（校正后p值＜0.05，三类分别校正）");
}

}  // namespace
}  // namespace qivra::testing
