// The table rows and short texts that put a plan or an algorithm beside chance.

#include "stats/significance_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "stats/significance_text.hpp"
#include "stats_fixture.hpp"

namespace qivra::testing {
namespace {

// Only the four fields are set; run lengths and per-period chances keep their defaults.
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
    // PercentText shows up to one decimal and PValueText three, so 0.0009 reads 0.1% but <0.001,
    // and 0.0125 reads 1.3% and 0.013.
    for (const Case& c :
         {Case{0.5, "50%", "0.500"}, Case{0.725, "72.5%", "0.725"}, Case{0.0125, "1.3%", "0.013"},
          Case{0.0009, "0.1%", "<0.001"}, Case{1, "100%", "1.000"}}) {
        EXPECT_EQ(PercentText(c.value), c.percent) << c.value;
        EXPECT_EQ(PValueText(c.value), c.p) << c.value;
    }
    // A p-value that is not a number reads as 1.000.
    EXPECT_EQ(PValueText(std::nan("")), "1.000");
    // 正确率 truncates as the views do: 2 of 3 is 66, not 67.
    EXPECT_EQ(AccuracyOf(Judged(3, 2, 1.5, 0.5)), 66);
    // Zero periods give an accuracy of 0 instead of a division by zero.
    EXPECT_EQ(AccuracyOf(Judged(0, 0, 0, 1)), 0);
}

TEST(SignificanceText, WindowFiguresNeverCarryAMark) {
    // This run is 15 of 20, so 75% against a chance of 10/20 = 50%; the adjusted p-value passed in
    // is printed after 校正后 to three decimals.
    const RunSignificance run = Judged(20, 15, 10, 0.012);
    // Adjusted values on either side of 0.05 give the same unmarked text.
    EXPECT_EQ(FiguresHint(run, 0.09), "准确率 75%（机会 50%）p=0.012，校正后 0.090");
    EXPECT_EQ(FiguresHint(run, 0.04), "准确率 75%（机会 50%）p=0.012，校正后 0.040");
    EXPECT_EQ(FiguresHint(Judged(0, 0, 0, 1), 0.01), "暂无可统计的期数");
    // 12.34 is shown to one decimal as 12.3.
    EXPECT_EQ(ByChanceHint(12.34, 2000000), "随机达到阈值的期望个数：约12.3个（共试2000000个）");
}

TEST(SignificanceRows, CellsShowEveryFigureOrADashAndSortByValue) {
    StatsRow judged;
    judged.name = "三位和";
    judged.group = StatsGroup::Algorithms;
    judged.run = Judged(100, 62, 50, 0.00004);
    judged.adjusted = 0.0123;
    judged.outOfSample = Judged(40, 25, 20.25, 0.1);
    judged.evidence = 40.4;
    judged.marked = true;
    // The evidence cell shows the rounded 40 but sorts on 40.4.
    EXPECT_EQ(EvidenceCell(judged), (StatsCell{"40", 40.4}));
    const std::vector<StatsCell> cells = StatsRowCells(judged);
    // Each cell holds text and an optional sort value; name, group and mark have none. The
    // hit-rate cell sorts on 62.0 but the chance cell on 0.5, 25/40 sorts on 0.625, and p-values
    // below 0.0001 read <0.0001.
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

    // With no run and no evidence set, the default group reads 免费计划; columns 2..10 each show a
    // dash with no sort value, and the mark column is empty.
    StatsRow unjudged;  // the history cannot judge it, and no period lies out of sample
    unjudged.name = "免费1";
    unjudged.outOfSample = Judged(0, 0, 0, 1);
    const std::vector<StatsCell> dashes = StatsRowCells(unjudged);
    ASSERT_EQ(dashes.size(), expected.size());
    EXPECT_EQ(dashes[1].text, "免费计划");
    for (size_t i = 2; i < 11; ++i) EXPECT_EQ(dashes[i], (StatsCell{"—", std::nullopt})) << i;
    EXPECT_EQ(dashes[11].text, "");
    EXPECT_EQ(EvidenceCell(unjudged), (StatsCell{"—", std::nullopt})) << "not worked out yet";

    // The window's adjusted p-value describes; only the evidence's selection marks.
    StatsRow described = judged;
    // Though its adjusted p-value is 0.0123, the row without the mark shows no 是 and does not
    // count as better than chance.
    described.marked = false;
    EXPECT_EQ(StatsRowCells(described).back().text, "");
    EXPECT_FALSE(described.BetterThanChance());
}

// A stored algorithm's window counts only the periods its choice never saw; those it was chosen
// on are shown apart, and the older unseen periods are its out of sample.
TEST(SignificanceRows, AStoredAlgorithmsSelectionPeriodsNeverCountAsEvidence) {
    const DrawHistory history = ServiceHistory(7, 110);
    const std::vector<CustomAlgorithm> algorithms = {{"全大", "9|9|9"}, {"无来历", "9|9|9"}};
    // Period strings are read as integers so the unseen test can compare them.
    auto number = [&](int index) { return std::stoll(history.at(index).period); };
    // Chosen on the newest 20 and the 6 draws their forecasts read; the 10 newest came later.
    const int64_t newestChosen = number(11), oldestRead = number(36);
    // Records 1..10 are newer than record 11, which was chosen on, and records 37..100 are older
    // than record 36, which was read; only these count as unseen.
    const UnseenPeriodTest found = [&](int64_t p) { return p > newestChosen || p < oldestRead; };
    const std::vector<StatsRow> rows =
        AlgorithmRows(history, algorithms, PredictionKind::Size, 30, 100, {found});
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(rows[0].run && rows[0].selection && rows[0].outOfSample);
    EXPECT_EQ(rows[0].run->periods, 10);
    EXPECT_EQ(rows[0].selection->periods, 20);
    EXPECT_EQ(rows[0].outOfSample->periods, 100 - 30 - 6);
    // The unseen window periods alone: the newest ten, judged as a window of ten.
    const RunSignificance newestTen =
        *AlgorithmSignificance(history, CompileAlgorithmText("9|9|9"), PredictionKind::Size, 10);
    EXPECT_EQ(rows[0].run->hits, newestTen.hits);
    EXPECT_DOUBLE_EQ(rows[0].run->pValue, newestTen.pValue);
    // Without a test nothing is unseen: no figure to test, only what it was chosen on.
    EXPECT_FALSE(rows[1].run);
    EXPECT_FALSE(rows[1].outOfSample);
    ASSERT_TRUE(rows[1].selection);
    EXPECT_EQ(rows[1].selection->periods, 30);

    StatsRow shown = rows[0];
    shown.evidence = 0.5;
    const std::string hint = AlgorithmRowHint(shown);
    EXPECT_EQ(
        hint.rfind(FiguresHint(*shown.run, shown.adjusted) + "；证据值 0.5：没有超出运气的证据；样本外：", 0),
        0u)
        << hint;
    EXPECT_NE(hint.find("\n选出它的20期：准确率 "), std::string::npos) << hint;
    EXPECT_EQ(hint.substr(hint.size() - std::string("（选中依据，不作检验）").size()),
              "（选中依据，不作检验）");
    // The row is not marked, so 优于机会 never appears.
    EXPECT_EQ(hint.find("优于机会"), std::string::npos);
    // Without a run the hint opens with 未见过的期数：暂无 instead of figures.
    EXPECT_EQ(AlgorithmRowHint(rows[1]).rfind("未见过的期数：暂无；样本外：无更早的期数\n选出它的30期：", 0),
              0u)
        << AlgorithmRowHint(rows[1]);
}

TEST(SignificanceRows, EachGroupIsAdjustedAloneAndTheSummaryCountsIt) {
    const DrawHistory history = ServiceHistory(7, 110);
    const std::vector<PlanDefinition> none;
    std::vector<CustomAlgorithm> algorithms = {
        {"全大", "9|9|9"}, {"三位和", "[1]+[2]+[3]|[4]|[5]"}, {"坏", "[1]+"}};
    const UnseenPeriodTest unseen = [](int64_t) { return true; };
    const std::vector<StatsRow> rows =
        AlgorithmRows(history, algorithms, PredictionKind::Size, 100, 100, {unseen, unseen, unseen});
    ASSERT_EQ(rows.size(), 3u);
    std::vector<double> p;
    // A row without a run takes p = 1 in the Benjamini–Hochberg adjustment of its group, so the
    // rows' adjusted values must match adjusting these three alone.
    for (const StatsRow& row : rows) p.push_back(row.run ? row.run->pValue : 1.0);
    const std::vector<double> adjusted = AdjustBenjaminiHochberg(p);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, algorithms[i].name);
        EXPECT_DOUBLE_EQ(rows[i].adjusted, adjusted[i]) << i;
    }
    ASSERT_TRUE(rows[0].run);
    EXPECT_EQ(rows[0].run->periods, 100);
    // PlanRowHint puts 近100期 and the kind caption before the figures.
    EXPECT_EQ(PlanRowHint(rows[0], 100, PredictionKind::Size),
              "近100期 大小：" + FiguresHint(*rows[0].run, rows[0].adjusted));
    StatsRow withEvidence = rows[0];
    withEvidence.evidence = 40;
    withEvidence.marked = true;
    // Marked evidence of 40 adds the 1/40 bound and 优于机会.
    EXPECT_EQ(PlanRowHint(withEvidence, 100, PredictionKind::Size),
              "近100期 大小：" + FiguresHint(*rows[0].run, rows[0].adjusted) +
                  "；证据值 40：若只是运气，出现这样的证据的可能不超过 1/40，优于机会");
    // If the third algorithm has no run, its hint is empty.
    if (!rows[2].run) EXPECT_EQ(AlgorithmRowHint(rows[2]), "");

    // The free-plan group is empty, so the summary counts 0 free plans, 1 named plan and 3
    // algorithms.
    std::vector<StatsRow> all =
        PlanGroupRows(history, none, StatsGroup::FreePlans, PredictionKind::Size, 100);
    all.insert(all.end(), rows.begin(), rows.end());
    StatsRow marked;
    marked.group = StatsGroup::NamedPlans;
    marked.run = Judged(100, 80, 50, 1e-9);
    marked.adjusted = 0.001;
    marked.evidence = 1e9;
    marked.marked = true;
    all.push_back(marked);
    const int better = static_cast<int>(
        std::count_if(all.begin(), all.end(), [](const StatsRow& r) { return r.BetterThanChance(); }));
    EXPECT_EQ(SignificanceSummaryText(100, PredictionKind::Size, all),
              "近100期 大小：免费计划0个，会员计划1个，自定义算法3个；优于机会" + std::to_string(better) +
                  "个（依据证据值，全部计划、算法和玩法一并校正）");
    // Only the hand-marked named-plan row counts, whatever the algorithms' adjusted p-values.
    EXPECT_EQ(better, 1) << "the small adjusted p-values of the window mark nothing";
}

}  // namespace
}  // namespace qivra::testing
