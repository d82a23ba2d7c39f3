// Formula evaluations and algorithm-search candidates per second: the compiled formulas
// against a script engine handed the substituted text, and against hand-written C++.

#include <sys/resource.h>

#include <QCoreApplication>
#include <array>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_history.hpp"
#include "bench/script_engine.hpp"
#include "bench/table.hpp"
#include "custom/algorithm_search.hpp"
#include "custom/custom_forecast.hpp"
#include "custom/formula.hpp"

namespace qivra::bench {
namespace {

// Positions are 1-based in the text and 0-based in FormulaPositions, so [12] is p[11]; the three
// hand-written functions below mirror these strings term by term and must be changed with them.
const std::array<std::string, 3> kDefaultFormulas = {"[1]+[8]+[9]+[12]/[8]*[6]", "[9]+[5]+2+[2]",
                                                     "[1]*[9]+[5]/[2]+[10]"};

// Position sets with all 18 entries varying; zeros included, so some divisions are by zero.
const std::vector<FormulaPositions>& PositionSets() {
    // Built once with the fixed seed 28, so every run and every benchmark reads the same 4096
    // sets; 4096 is a power of two, which lets the loops below wrap an index with & 4095.
    static const std::vector<FormulaPositions> sets = [] {
        std::mt19937_64 rng(28);
        std::uniform_int_distribution<int> digit(0, 9);
        std::vector<FormulaPositions> out(4096);
        for (FormulaPositions& p : out)
            for (int32_t& v : p) v = digit(rng);
        return out;
    }();
    return sets;
}

// The default formulas written out by hand, in the same order of operations.
int32_t HandFirst(const FormulaPositions& p) {
    // The casts make the division floating-point and keep the left-to-right order of [12]/[8]*[6]:
    // with p[11] = 3, p[7] = 2 and p[5] = 4 the term is (3 / 2) * 4 = 6, not 3 / (2 * 4).
    const double v = static_cast<double>(p[0]) + p[7] + p[8] + static_cast<double>(p[11]) / p[7] * p[5];
    return DigitOfValue(v);
}
int32_t HandSecond(const FormulaPositions& p) {
    // Only additions, so a single cast of the first term makes the whole sum double.
    return DigitOfValue(static_cast<double>(p[8]) + p[4] + 2.0 + p[1]);
}
int32_t HandThird(const FormulaPositions& p) {
    // Product first, then the quotient [5]/[2], then [10], matching "[1]*[9]+[5]/[2]+[10]" in the
    // same order.
    return DigitOfValue(static_cast<double>(p[0]) * p[8] + static_cast<double>(p[4]) / p[1] + p[9]);
}

// Each timed iteration evaluates all three formulas on one position set, so items are iterations ×
// 3, comparable with the hand-written and script-engine rates.
void BM_FormulaCompiled(benchmark::State& state) {
    const auto& sets = PositionSets();
    const std::array<Formula, 3> f = {Formula::Compile(kDefaultFormulas[0]),
                                      Formula::Compile(kDefaultFormulas[1]),
                                      Formula::Compile(kDefaultFormulas[2])};
    size_t i = 0;
    for (auto _ : state) {
        // Steps through the 4096 sets in turn and starts over after the last.
        const FormulaPositions& p = sets[i++ & 4095];
        benchmark::DoNotOptimize(EvaluateFormula(f[0], p));
        benchmark::DoNotOptimize(EvaluateFormula(f[1], p));
        benchmark::DoNotOptimize(EvaluateFormula(f[2], p));
    }
    // Three evaluations per iteration, as in the other per-call benchmarks.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3);
}
BENCHMARK(BM_FormulaCompiled);

void BM_FormulaHandWritten(benchmark::State& state) {
    const auto& sets = PositionSets();
    size_t i = 0;
    for (auto _ : state) {
        const FormulaPositions& p = sets[i++ & 4095];
        benchmark::DoNotOptimize(HandFirst(p));
        benchmark::DoNotOptimize(HandSecond(p));
        benchmark::DoNotOptimize(HandThird(p));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3);
}
BENCHMARK(BM_FormulaHandWritten);

// A forecast pass's worth: the three formulas over 101 base draws, as the custom page and the
// statistics evaluate them (every formula over all base draws in one pass).
constexpr int kPassDraws = 101;

// Same formulas and position sets as the per-call benchmark, but fed to EvaluateDigits one column
// of 101 draws per position at a time.
void BM_FormulaCompiledPass(benchmark::State& state) {
    const auto& sets = PositionSets();
    const std::array<Formula, 3> f = {Formula::Compile(kDefaultFormulas[0]),
                                      Formula::Compile(kDefaultFormulas[1]),
                                      Formula::Compile(kDefaultFormulas[2])};
    // The position sets laid out as columns, one pass's worth after another.
    constexpr size_t kPasses = 4096 / kPassDraws;
    // kPasses is 4096 / 101 = 40, so 40 × 101 = 4040 sets are laid out; the element for pass 1,
    // position 2, draw 5 sits at (1 × 18 + 2) × 101 + 5 = 2025.
    std::vector<double> columns(kPasses * 18 * kPassDraws);
    for (size_t pass = 0; pass < kPasses; ++pass)
        for (size_t i = 0; i < kPassDraws; ++i)
            for (size_t p = 0; p < 18; ++p)
                columns[(pass * 18 + p) * kPassDraws + i] = sets[pass * kPassDraws + i][p];
    // Three blocks of 101 digits, formula k writing from k × 101.
    std::array<int32_t, 3 * kPassDraws> digits{};
    size_t round = 0;
    for (auto _ : state) {
        std::array<const double*, 18> starts{};
        // Cycles through passes 0 to 39 so that successive iterations read different columns.
        const size_t pass = round++ % kPasses;
        for (size_t p = 0; p < 18; ++p) starts[p] = columns.data() + (pass * 18 + p) * kPassDraws;
        for (size_t k = 0; k < 3; ++k)
            f[k].EvaluateDigits(starts, kPassDraws, digits.data() + k * kPassDraws);
        // Together with ClobberMemory this keeps the writes into digits from being dropped as
        // unused.
        benchmark::DoNotOptimize(digits.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3 * kPassDraws);
}
BENCHMARK(BM_FormulaCompiledPass);

// The hand-written counterpart of the pass benchmark, reading the same sets in the same groups of
// 101.
void BM_FormulaHandWrittenPass(benchmark::State& state) {
    const auto& sets = PositionSets();
    std::array<int32_t, 3 * kPassDraws> digits{};
    size_t round = 0;
    for (auto _ : state) {
        // Parsed as (round % 40) × 101, so base runs from 0 to 3939 and base + i stays below 4096;
        // the & 4095 below never wraps.
        const size_t base = round++ % (4096 / kPassDraws) * kPassDraws;
        for (size_t i = 0; i < kPassDraws; ++i) {
            const FormulaPositions& p = sets[(base + i) & 4095];
            digits[i] = HandFirst(p);
            digits[kPassDraws + i] = HandSecond(p);
            digits[2 * kPassDraws + i] = HandThird(p);
        }
        benchmark::DoNotOptimize(digits.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3 * kPassDraws);
}
BENCHMARK(BM_FormulaHandWrittenPass);

// What a search step costs before any scoring: drawing a candidate and building its code.
void BM_GenerateAndCompile(benchmark::State& state) {
    // Fixed seed 5, so the sequence of candidates is the same on every run; the FormulaSet is
    // reused, each AssignChain rebuilding one of the three formulas from the drawn positions,
    // operators and count.
    FormulaGenerator generator(5);
    FormulaSet formulas;
    for (auto _ : state) {
        const GeneratedAlgorithm g = generator.Draw(GeneratorMode::Mixed);
        for (size_t i = 0; i < 3; ++i)
            formulas[i].AssignChain(g.positions[i].data(), g.operators[i].data(), g.count);
        benchmark::DoNotOptimize(formulas);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_GenerateAndCompile);

// Scoring one drawn candidate over a window, the inner step of the search.
void BM_ScoreCandidate(benchmark::State& state) {
    // Seed 2028, the same history History() returns; the window comes from the Arg values 20 and
    // 100.
    static const DrawHistory history = RandomHistory(2028);
    const AlgorithmScorer scorer(history, PredictionKind::Combination, static_cast<int>(state.range(0)));
    FormulaGenerator generator(9);
    // The 256 candidates are drawn and built before timing, so the loop measures only Score; & 255
    // cycles through them.
    std::vector<FormulaSet> candidates(256);
    for (FormulaSet& f : candidates) {
        const GeneratedAlgorithm g = generator.Draw(GeneratorMode::Mixed);
        for (size_t i = 0; i < 3; ++i)
            f[i].AssignChain(g.positions[i].data(), g.operators[i].data(), g.count);
    }
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(scorer.Score(candidates[i++ & 255]));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ScoreCandidate)->ArgName("window")->Arg(20)->Arg(100);

// The engine gets the formula text and a position set on every call, three calls per iteration.
void BM_FormulaScriptEngine(benchmark::State& state) {
    const auto& sets = PositionSets();
    ScriptFormulaEvaluator engine;
    size_t i = 0;
    for (auto _ : state) {
        const FormulaPositions& p = sets[i++ & 4095];
        for (const std::string& f : kDefaultFormulas) benchmark::DoNotOptimize(engine.Digit(f, p));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3);
}
BENCHMARK(BM_FormulaScriptEngine);

// Shared by both search benchmarks so the compiled and script-engine searches score over the same
// draws.
const DrawHistory& History() {
    static const DrawHistory h = RandomHistory(2028);
    return h;
}

// User plus system time of the whole process; seconds and microseconds are summed separately and
// the microseconds divided by 1e6.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A search whose threshold no candidate reaches, stopped after a fixed time; the rate is the
// candidates it scored over the wall-clock time of the whole search, start and stop included.
void BM_Search(benchmark::State& state) {
    // range(0) is the window and range(1) the worker count, as registered in main.
    const int window = static_cast<int>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    uint64_t total = 0;
    // A fresh seed for each iteration, so the three iterations run three different searches.
    uint64_t seed = 1;
    double cpuSeconds = 0;  // all threads of the process, so a busy machine shows as such
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuSeconds();
        SearchSnapshot s;
        s.history = History();
        s.kind = PredictionKind::Combination;
        s.window = window;
        s.mode = GeneratorMode::Mixed;
        s.criterion = static_cast<int>(SearchCriterion::Right);
        // One above the window, e.g. 21 for window 20.
        s.threshold = window + 1;
        s.seed = seed++;
        s.workers = workers;
        AlgorithmSearch search;
        uint64_t candidates = 0;
        // The callback keeps the candidate count of the latest outcome; Wait below returns before
        // total reads it.
        search.Start(std::move(s), nullptr,
                     [&candidates](const SearchOutcome& o) { candidates = o.candidates; });
        // The search runs for 400 ms; with UseRealTime the timing also covers Start, RequestStop
        // and Wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        search.RequestStop();
        search.Wait();
        cpuSeconds += ProcessCpuSeconds() - cpuBefore;
        total += candidates;
    }
    // kIsRate divides the summed candidates by the elapsed time of all iterations, giving
    // candidates per wall-clock second.
    state.counters["items_per_second"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    // Zero rather than a division by zero when no CPU time was recorded.
    state.counters["per_cpu_second"] = cpuSeconds > 0 ? static_cast<double>(total) / cpuSeconds : 0;
}
// The same kind of candidates, from the same generator, each scored by the script engine.
void BM_SearchScriptEngine(benchmark::State& state) {
    const int window = static_cast<int>(state.range(0));
    // Seed 1; each iteration draws one generation and scores it, so items are iterations.
    FormulaGenerator generator(1);
    ScriptFormulaEvaluator engine;
    // Measured around the whole loop rather than per iteration, so per_cpu_second is iterations
    // over all CPU time spent in it.
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        const auto formulas = generator.Generation(GeneratorMode::Mixed);
        benchmark::DoNotOptimize(engine.Score(History(), formulas, PredictionKind::Combination, window));
    }
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["per_cpu_second"] = cpu > 0 ? static_cast<double>(state.iterations()) / cpu : 0;
}
// BM_Search is not registered here but in main, because its worker counts depend on the machine.
BENCHMARK(BM_SearchScriptEngine)
    ->ArgName("window")
    ->Arg(20)
    ->Arg(100)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qivra::bench

int main(int argc, char** argv) {
    using namespace qivra::bench;
    // Lives for the whole of main, so it exists while every benchmark, the script-engine ones
    // included, runs.
    QCoreApplication app(argc, argv);
    // hardware_concurrency may report 0; the max makes that one core.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> workerCounts = {1};
    // On a single core only workers:1 is registered, and the many-worker rows below are skipped.
    if (cores > 1) workerCounts.push_back(cores);
    // These names must match the strings Figure looks up below; Iterations(3) fixes each at three
    // 400 ms searches.
    for (int window : {20, 100})
        for (int workers : workerCounts)
            benchmark::RegisterBenchmark(
                ("BM_Search/window:" + std::to_string(window) + "/workers:" + std::to_string(workers))
                    .c_str(),
                BM_Search)
                ->Args({window, workers})
                ->Iterations(3)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    const auto r = RunBenchmarks(argc, argv);

    const double compiled = Figure(r, "BM_FormulaCompiled");
    const double hand = Figure(r, "BM_FormulaHandWritten");
    const double script = Figure(r, "BM_FormulaScriptEngine");
    const double compiledPass = Figure(r, "BM_FormulaCompiledPass");
    const double handPass = Figure(r, "BM_FormulaHandWrittenPass");
    // The row passes only if the compiled formulas are at least 200 times the engine's rate and
    // the hand-written code is at most 3 times faster than them.
    PrintRow(
        "formula evaluations, the three default formulas, all 18 positions varying, one position set per "
        "call",
        Rate(compiled), "script engine " + Rate(script) + "; hand-written " + Rate(hand),
        Times(compiled / script) + " the engine; " + Times(hand / compiled) + " the time of by hand",
        "≥ 200× the engine; within 3× of by hand", compiled / script >= 200 && hand / compiled <= 3);
    // Same pass rule as the row above, measured on the column-wise pass against hand-written code
    // over the same draws.
    PrintRow(
        "formula evaluations, the same formulas over 101 base draws per pass (how the page, the statistics "
        "and the search evaluate)",
        Rate(compiledPass),
        "script engine " + Rate(script) + "; hand-written over the same draws " + Rate(handPass),
        Times(compiledPass / script) + " the engine; " + Times(handPass / compiledPass) +
            " the time of by hand",
        "≥ 200× the engine; within 3× of by hand",
        compiledPass / script >= 200 && handPass / compiledPass <= 3);
    for (int window : {20, 100}) {
        const std::string w = std::to_string(window);
        const double one = Figure(r, "BM_Search/window:" + w + "/workers:1");
        const double engine = Figure(r, "BM_SearchScriptEngine/window:" + w);
        const double oneCpu = Figure(r, "BM_Search/window:" + w + "/workers:1", "per_cpu_second");
        const double engineCpu = Figure(r, "BM_SearchScriptEngine/window:" + w, "per_cpu_second");
        // Passes when one compiled worker scores at least 1,000 times the candidates per
        // wall-clock second of the script-engine search.
        PrintRow("search candidates, window " + w + ", one worker; per CPU-second " + Rate(oneCpu) +
                     " against " + Rate(engineCpu) + ", " + Times(oneCpu / engineCpu),
                 Rate(one), "script-engine search " + Rate(engine), Times(one / engine), "≥ 1,000×",
                 one / engine >= 1000);
        if (cores > 1) {
            const double all = Figure(r, "BM_Search/window:" + w + "/workers:" + std::to_string(cores));
            const std::string allName = "BM_Search/window:" + w + "/workers:" + std::to_string(cores);
            const double perCpuOne = Figure(r, "BM_Search/window:" + w + "/workers:1", "per_cpu_second");
            const double perCpuAll = Figure(r, allName, "per_cpu_second");
            // Passes when all cores together reach 1.8 times the one-worker rate, e.g. on 4 cores
            // at least 1.8 times, not 4 times.
            PrintRow("search candidates, window " + w + ", " + std::to_string(cores) +
                         " workers (one per core); per CPU-second " + Rate(perCpuAll) + " against " +
                         Rate(perCpuOne) + " with one",
                     Rate(all), "one worker " + Rate(one), Times(all / one), "≥ 1.8×", all / one >= 1.8);
        }
    }
    return 0;
}
