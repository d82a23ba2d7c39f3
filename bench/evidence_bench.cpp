// The promise behind a mark, at full size: month-long histories of the night game replayed draw
// by draw, every refresh adding one period to the evidence of every shipped plan in every play
// type and checking the family with e-BH. On fair draws, the share of histories in which anything
// is ever marked; on draws that favour high sums, how many periods an algorithm that always says
// 大 takes to be marked.
//
// The replay judges each forecast from a table (predicted sum, parity of the base period, drawn
// sum), which is all the judging reads, and skips e-BH where the richest bettors cannot reach its
// smallest threshold. Before anything is measured, it is checked against the archive's
// EvidenceBook fed one draw at a time: the same values and the same marks at every refresh.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "archive/evidence_book.hpp"
#include "bench/table.hpp"
#include "custom/custom_forecast.hpp"
#include "plans/plan_definition.hpp"
#include "plans/play_types.hpp"
#include "plans/prediction.hpp"
#include "service/draw_bias.hpp"
#include "stats/evidence.hpp"
#include "stats/hit_chance.hpp"
#include "stats/judged_runs.hpp"
#include "stats/verdicts.hpp"

namespace qivra::bench {
namespace {

constexpr int kNightGame = 1;
constexpr int kNightDrawsPerDay = 411;
constexpr int kMonth = 30 * kNightDrawsPerDay;
constexpr int64_t kFirstPeriod = 3000000;
constexpr size_t kKinds = kPlayTypeCount;

std::vector<PlanDefinition> ShippedPlans() {
    std::vector<PlanDefinition> plans;
    for (const char* file : {"free_plans.txt", "named_plans.txt"}) {
        std::ifstream in(std::string(QIVRA_PLAN_DEFINITIONS_DIR) + "/" + file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        PlanListResult list = ParsePlanList(text.str());
        plans.insert(plans.end(), list.plans.begin(), list.plans.end());
    }
    return plans;
}

// Nine stored algorithms of the shapes users keep; the power figures add one that always says 大.
std::vector<CustomAlgorithm> StoredAlgorithms() {
    const char* const texts[] = {"[1]+[8]+[9]+[12]/[8]*[6]|[9]+[5]+2+[2]|[1]*[9]+[5]/[2]+[10]",
                                 "[3]+[17]+[9]|[2]+[5]+[11]|[4]+[13]+[18]",
                                 "[1]*[2]-[3]|[4]/[5]+[6]|[7]-[8]*[9]+[10]",
                                 "[10]+[11]+[12]+[13]|[14]+[15]+[16]+[17]|[18]+[1]+[2]+[3]",
                                 "([1]+[2])*[3]|[4]-[5]-[6]|[7]/([8]+1)",
                                 "[2]+[4]|[6]+[8]|[10]+[12]",
                                 "[5]*[5]|[7]+[1]|[9]-[3]",
                                 "[11]+[12]|[13]*2|[14]+[15]+[16]",
                                 "[1]|[2]|[3]"};
    std::vector<CustomAlgorithm> out;
    for (const char* t : texts) out.push_back({"算法" + std::to_string(out.size() + 1), t});
    return out;
}
const CustomAlgorithm kAlwaysBig{"总是大", "9|9|9"};  // sum 27 every period

struct Family {
    std::vector<PlanDefinition> plans;
    std::vector<CustomAlgorithm> algorithms;
    std::vector<FormulaSet> compiled;

    Family(std::vector<PlanDefinition> p, std::vector<CustomAlgorithm> a)
        : plans(std::move(p)), algorithms(std::move(a)) {
        for (const CustomAlgorithm& x : algorithms) compiled.push_back(CompileAlgorithmText(x.algorithmText));
    }
    size_t Subjects() const { return plans.size() + algorithms.size(); }
    size_t Size() const { return Subjects() * kKinds; }
    std::vector<EvidenceSubject> BookSubjects() const {
        std::vector<EvidenceSubject> s;
        for (const PlanDefinition& p : plans) s.push_back(EvidenceSubject::ForPlan(p));
        for (const CustomAlgorithm& a : algorithms)
            s.push_back(EvidenceSubject::ForAlgorithm(a, UnseenPeriods::All()));
        return s;
    }
};

// A game's draws as the local service draws them (with its --bias), oldest first.
std::vector<ArchivedDraw> NightDraws(uint64_t seed, int count, const DrawBias& bias = {}) {
    std::vector<ArchivedDraw> draws(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ArchivedDraw& d = draws[static_cast<size_t>(i)];
        d.period = kFirstPeriod + i;
        d.drawnAt = "2026-12-10 12:00:00";
        BiasedDrawDigits(seed, kNightGame, d.period, bias, d.digit1, d.digit2, d.digit3);
    }
    return draws;
}

// Every verdict a forecast can get (the drawn period follows the base period), from the
// program's table of them.
JudgedPeriod Judge(size_t kind, int predicted, bool baseOdd, int drawnSum) {
    return Verdict(kPlayTypes[kind].kind, predicted, baseOdd, drawnSum, !baseOdd);
}

// One history replayed refresh by refresh; hypothesis subject * kinds + kind, as the book counts.
class Replay {
public:
    Replay(const Family& family, const std::vector<ArchivedDraw>& oldestFirst)
        : family_(family), states_(family.Size()), values_(family.Size()) {
        std::vector<DrawRecord> newestFirst;
        newestFirst.reserve(oldestFirst.size());
        for (auto d = oldestFirst.rbegin(); d != oldestFirst.rend(); ++d)
            newestFirst.push_back(
                DrawRecord::Make(std::to_string(d->period), "12:00", d->digit1, d->digit2, d->digit3));
        history_ = DrawHistory(std::move(newestFirst));
        odd_.reserve(oldestFirst.size());
        for (const ArchivedDraw& d : oldestFirst) odd_.push_back(d.period % 2 != 0);
    }

    bool Done() const { return next_ >= history_.size(); }

    // The next draw: every subject with enough draws before it is judged in every play type.
    void Next() {
        const int i = next_++;
        const int before = std::min(i, kFormulaDraws);
        if (before < 4) return;
        const int at = history_.size() - i;  // 1-based, newest first
        LoadFormulaPositions(history_, at + 1, before, positions_);
        const bool baseOdd = odd_[static_cast<size_t>(i - 1)];
        const int drawn = history_.at(at).sum;
        for (size_t p = 0; p < family_.plans.size(); ++p) {
            const int v = PlanValue(family_.plans[p], positions_);
            for (size_t k = 0; k < kKinds; ++k) states_[p * kKinds + k].Add(Judge(k, v, baseOdd, drawn));
        }
        if (before < kFormulaDraws) return;
        for (size_t a = 0; a < family_.compiled.size(); ++a) {
            const int v = PredictedSum(family_.compiled[a], positions_);
            const size_t s = family_.plans.size() + a;
            for (size_t k = 0; k < kKinds; ++k) states_[s * kKinds + k].Add(Judge(k, v, baseOdd, drawn));
        }
    }

    // e-BH marks nothing unless the largest value reaches K / (level c), c the number of values
    // at 1 / level or more; each bettor's wealth is at least the average's share, so the richest
    // bounds the value, and where the bounds fail that, nothing is computed.
    bool MayMark() const {
        const double needOne = -std::log(kFalseDiscoveryRate);
        size_t atLeast = 0;
        double largest = -INFINITY;
        for (const EvidenceState& s : states_) {
            const double u = s.LogUpperBound();
            atLeast += u >= needOne ? 1 : 0;
            largest = std::max(largest, u);
        }
        return atLeast > 0 && largest >= std::log(static_cast<double>(states_.size())) + needOne -
                                             std::log(static_cast<double>(atLeast));
    }
    const std::vector<double>& Values() {
        for (size_t i = 0; i < states_.size(); ++i) values_[i] = states_[i].Value();
        return values_;
    }
    bool AnyMarked() { return MayMark() && AnyMarkedByEvidence(Values()); }
    bool Marked(size_t hypothesis) { return MayMark() && MarkByEvidence(Values())[hypothesis]; }
    const std::vector<EvidenceState>& States() const { return states_; }
    int Refreshes() const { return next_; }

private:
    const Family& family_;
    DrawHistory history_;
    std::vector<bool> odd_;
    std::vector<EvidenceState> states_;
    std::vector<double> values_;
    FormulaPositions positions_{};
    int next_ = 0;
};

// The replay against the book fed one draw at a time: every value equal (to rounding) and the
// same answer of e-BH at every refresh. Biased draws, so that marks do happen.
bool ReplayMatchesBook(const Family& family, std::string& why) {
    for (const auto& [seed, high] : {std::pair{11u, 0.5}, std::pair{12u, 0.62}, std::pair{13u, 0.7}}) {
        const std::vector<ArchivedDraw> draws =
            NightDraws(seed, 3 * kNightDrawsPerDay, {kNightGame, 14, high});
        Replay replay(family, draws);
        EvidenceBook book(family.BookSubjects());
        int marks = 0;
        for (const ArchivedDraw& d : draws) {
            replay.Next();
            book.Feed({d});
            const std::vector<double> fromBook = book.Values();
            const std::vector<EvidenceState>& mine = replay.States();
            for (size_t h = 0; h < fromBook.size(); ++h) {
                const double a = book.States()[h].LogValue(), b = mine[h].LogValue();
                if (book.States()[h].Periods() != mine[h].Periods() ||
                    std::abs(a - b) > 1e-9 * (1 + std::abs(a))) {
                    why = "period " + std::to_string(d.period) + ", hypothesis " + std::to_string(h) +
                          ": book " + std::to_string(book.States()[h].Periods()) + " periods, log " +
                          std::to_string(a) + "; replay " + std::to_string(mine[h].Periods()) +
                          " periods, log " + std::to_string(b);
                    return false;
                }
            }
            const bool bookMarks = AnyMarkedByEvidence(fromBook);
            if (bookMarks != replay.AnyMarked()) {
                why = "period " + std::to_string(d.period) + ": e-BH answers differ";
                return false;
            }
            marks += bookMarks ? 1 : 0;
        }
        if (high >= 0.7 && marks == 0) {
            why = "draws at 0.7 high never marked anything: the check checked nothing";
            return false;
        }
    }
    return true;
}

// Runs job(i) for i in [0, count) on `workers` threads.
template <class Job>
void ForEach(int count, int workers, Job job) {
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (int i = next++; i < count; i = next++) job(i);
        });
    for (std::thread& t : threads) t.join();
}

int Workers() { return static_cast<int>(std::max(1u, std::min(2u, std::thread::hardware_concurrency()))); }

std::string Percent(double share) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %%", 100 * share);
    return buf;
}

int Run(int histories, int powerHistories) {
    const Family plans(ShippedPlans(), {});
    if (plans.plans.size() != static_cast<size_t>(kFreePlanCount + kNamedPlanCount)) {
        std::fprintf(stderr, "bench_evidence: %zu shipped plans read from %s\n", plans.plans.size(),
                     QIVRA_PLAN_DEFINITIONS_DIR);
        return 1;
    }
    std::vector<CustomAlgorithm> withBig = StoredAlgorithms();
    withBig.push_back(kAlwaysBig);
    const Family power(plans.plans, withBig);
    const size_t bigInSize = (power.Subjects() - 1) * kKinds + static_cast<size_t>(PredictionKind::Size);

    std::string why;
    if (!ReplayMatchesBook(power, why)) {
        std::fprintf(stderr,
                     "bench_evidence: RESULTS CHECK FAILED: the replay differs from EvidenceBook: %s\n",
                     why.c_str());
        return 1;
    }
    PrintRow("evidence replay against EvidenceBook fed one draw at a time (" + std::to_string(power.Size()) +
                 " hypotheses, 3 days of draws at 0.5, 0.62 and 0.7 high)",
             "identical",
             "every value and every e-BH answer at each of " + std::to_string(3 * 3 * kNightDrawsPerDay) +
                 " refreshes",
             "—", "identical", true);

    // (a) Fair months.
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    std::vector<int> firstMark(static_cast<size_t>(histories), 0);
    ForEach(histories, Workers(), [&](int h) {
        Replay replay(plans, NightDraws(100000 + static_cast<uint64_t>(h), kMonth));
        while (!replay.Done()) {
            replay.Next();
            if (replay.AnyMarked()) {
                firstMark[static_cast<size_t>(h)] = replay.Refreshes();
                return;
            }
        }
    });
    const double fairSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const int marked =
        static_cast<int>(std::count_if(firstMark.begin(), firstMark.end(), [](int r) { return r > 0; }));
    const double share = marked / static_cast<double>(histories);
    const RateInterval ci = WilsonInterval(marked, histories);
    char measured[160];
    std::snprintf(measured, sizeof measured, "%d of %d: %s (95 %% interval %s – %s)", marked, histories,
                  Percent(share).c_str(), Percent(ci.low).c_str(), Percent(ci.high).c_str());
    PrintRow(
        "fair months of 加拿大夜场28 (" + std::to_string(kMonth) +
            " draws, 411 a day), every shipped plan in "
            "every play type (" +
            std::to_string(plans.Size()) +
            " hypotheses) checked with e-BH at every refresh: histories in which anything is ever marked (" +
            Duration(fairSeconds) + " on " + std::to_string(Workers()) + " threads)",
        measured, "level of e-BH 5 %", "—", "≤ 5 %", share <= kFalseDiscoveryRate);

    // (b) Power: the always-大 algorithm among the plans and nine other stored algorithms.
    constexpr int kLongest = 20000;
    for (const double high : {0.55, 0.60}) {
        std::vector<int> periods(static_cast<size_t>(powerHistories), kLongest);
        ForEach(powerHistories, Workers(), [&](int h) {
            Replay replay(power, NightDraws(200000 + static_cast<uint64_t>(h), kLongest + kFormulaDraws,
                                            {kNightGame, 14, high}));
            while (!replay.Done()) {
                replay.Next();
                if (replay.Marked(bigInSize)) {
                    periods[static_cast<size_t>(h)] = replay.Refreshes() - kFormulaDraws;
                    return;
                }
            }
        });
        std::sort(periods.begin(), periods.end());
        const int never = static_cast<int>(std::count(periods.begin(), periods.end(), kLongest));
        char row[200];
        std::snprintf(
            row, sizeof row, "median %d periods (quartiles %d – %d, fastest %d, slowest %s)",
            periods[periods.size() / 2], periods[periods.size() / 4], periods[periods.size() * 3 / 4],
            periods.front(),
            never > 0 ? ("not within " + std::to_string(kLongest) + " in " + std::to_string(never)).c_str()
                      : std::to_string(periods.back()).c_str());
        char figure[320];
        std::snprintf(
            figure, sizeof figure,
            "power: high sums (14–27) drawn %.0f %% of the time as the local service's --bias draws them; "
            "an algorithm that always says 大, among the 72 plans and 9 other stored algorithms "
            "(%zu hypotheses), periods until it is marked, %d histories",
            100 * high, power.Size(), powerHistories);
        PrintRow(figure, row, "—", "—", "report", true);
    }
    return 0;
}

}  // namespace
}  // namespace qivra::bench

// bench_evidence [HISTORIES [POWER_HISTORIES]]: 1,000 fair months and 200 biased histories by default.
int main(int argc, char** argv) {
    const int histories = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int power = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    return qivra::bench::Run(histories, power);
}
