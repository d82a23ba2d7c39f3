/*
 * Random search for a three-formula algorithm that meets a score threshold. FormulaGenerator draws
 * candidates from a seeded engine. AlgorithmSearch::Start runs RunSearch on its own thread, which
 * splits the work over `workers` threads, each with its own seed. The threads share a candidate
 * counter, the best criterion value so far and a found flag, and the first candidate to reach the
 * threshold stops them all. Progress comes only from the first worker plus once at the end, and
 * onFinished gets the outcome on the search thread. control_ and running_ keep searches from
 * overlapping, and the destructor stops and joins.
 */
#include "custom/algorithm_search.hpp"

#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "custom/custom_forecast.hpp"

namespace qivra {

namespace {

// Set on search threads, so a callback that tries to start or join the search is refused
// instead of deadlocking.
thread_local bool tInSearchWorker = false;

// Spreads seed+w into unrelated 64-bit values, so helper threads don't start from neighbouring
// seeds.
uint64_t SplitMix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

constexpr auto kProgressInterval = std::chrono::milliseconds(250);

}  // namespace

FormulaGenerator::FormulaGenerator(uint64_t seed) : engine_(seed) {}

// Both bounds are inclusive.
int FormulaGenerator::Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }

int FormulaGenerator::RandomPosition() { return Uniform(1, 18); }

char FormulaGenerator::RandomOperator(GeneratorMode mode) {
    // The simple mode adds only, and draws nothing for it.
    static constexpr char kOperators[] = {'+', '-', '*', '/'};
    // Mixed mode draws one number per operator and other modes draw none, so the mode changes
    // every later draw for a given seed.
    return mode == GeneratorMode::Mixed ? kOperators[Uniform(0, 3)] : '+';
}

// Example: 2 positions in Mixed mode could give "[5]*[12]".
std::string FormulaGenerator::RandomFormula(int positions, GeneratorMode mode) {
    std::string f;
    for (int i = 0; i < positions; ++i) {
        if (i > 0) f += RandomOperator(mode);
        f += '[';
        f += std::to_string(RandomPosition());
        f += ']';
    }
    return f;
}

GeneratedAlgorithm FormulaGenerator::Draw(GeneratorMode mode) {
    // Draws in RandomFormula's order, so a seed gives the same algorithms either way.
    GeneratedAlgorithm g;
    // Gives 4 positions with chance 1/4, otherwise 3. All three formulas share that count.
    g.count = Uniform(1, 4) == 4 ? 4 : 3;
    for (size_t f = 0; f < 3; ++f)
        for (int i = 0; i < g.count; ++i) {
            if (i > 0) g.operators[f][static_cast<size_t>(i - 1)] = RandomOperator(mode);
            g.positions[f][static_cast<size_t>(i)] = static_cast<uint8_t>(RandomPosition());
        }
    return g;
}

// Produces the same text layout as RandomFormula.
std::array<std::string, 3> GeneratedAlgorithm::Texts() const {
    std::array<std::string, 3> out;
    for (size_t f = 0; f < 3; ++f)
        for (int i = 0; i < count; ++i) {
            if (i > 0) out[f] += operators[f][static_cast<size_t>(i - 1)];
            out[f] += '[';
            out[f] += std::to_string(positions[f][static_cast<size_t>(i)]);
            out[f] += ']';
        }
    return out;
}

std::array<std::string, 3> FormulaGenerator::Generation(GeneratorMode mode) { return Draw(mode).Texts(); }

// Any criterion not among the four gives 0.
int CriterionValue(const HitStats& stats, int criterion) {
    switch (criterion) {
        case static_cast<int>(SearchCriterion::Right):
            return stats.right;
        case static_cast<int>(SearchCriterion::Wrong):
            return stats.wrong;
        case static_cast<int>(SearchCriterion::HitRun):
            return stats.hitRun;
        case static_cast<int>(SearchCriterion::MissRun):
            return stats.missRun;
        default:
            return 0;
    }
}

AlgorithmSearch::~AlgorithmSearch() {
    // Stopping before waiting keeps the destructor from blocking for a whole search. On a search
    // thread, Wait returns without joining.
    RequestStop();
    Wait();
}

bool AlgorithmSearch::Start(SearchSnapshot snapshot, ProgressCallback onProgress,
                            FinishedCallback onFinished) {
    // Refused from a search thread, or for a criterion outside 0 to 3.
    if (tInSearchWorker) return false;
    if (snapshot.criterion < 0 || snapshot.criterion > 3) return false;
    std::lock_guard lock(control_);
    if (running_.load()) return false;
    // The join runs under control_, so Wait and Start never join the same thread at once.
    if (worker_.joinable()) worker_.join();  // the previous search has ended; reap its thread
    // Clears a stop request left over from the previous search before the new thread reads stop_.
    stop_.store(false);
    // Set before the thread exists, so a concurrent Start sees it and is refused.
    running_.store(true);
    worker_ = std::thread(&AlgorithmSearch::RunSearch, this, std::move(snapshot), std::move(onProgress),
                          std::move(onFinished));
    return true;
}

void AlgorithmSearch::RequestStop() { stop_.store(true); }

void AlgorithmSearch::Wait() {
    // Joining from the search thread itself could never complete.
    if (tInSearchWorker) return;
    std::lock_guard lock(control_);
    if (worker_.joinable()) worker_.join();
}

void AlgorithmSearch::RunSearch(SearchSnapshot snapshot, ProgressCallback onProgress,
                                FinishedCallback onFinished) {
    tInSearchWorker = true;
    LogInfo(kLogWorker,
            "search worker started: " + std::to_string(snapshot.workers < 1 ? 1 : snapshot.workers) +
                " threads, window " + std::to_string(snapshot.window));
    const AlgorithmScorer scorer(snapshot.history, snapshot.kind, snapshot.window);
    SearchOutcome outcome;
    // An unusable scorer ends the search at once with NoHistory, and onProgress is never called.
    if (!scorer.usable()) {
        outcome.end = SearchOutcome::End::NoHistory;
        LogInfo(kLogWorker, "search worker ended: the history is too short");
        // Cleared before onFinished, so another thread's Start may proceed. It first joins this
        // thread, which waits until onFinished returns.
        running_.store(false);
        if (onFinished) onFinished(outcome);
        return;
    }

    // Aligning to 64 bytes separates the hot atomics onto their own cache lines.
    alignas(64) std::atomic<uint64_t> total{0};
    // INT_MIN means nothing has been scored yet, and report shows it as 0.
    alignas(64) std::atomic<int> best{INT_MIN};
    std::atomic<bool> found{false};
    std::mutex outcomeMutex;
    std::array<std::string, 3> lastOfFirstWorker;

    const auto started = std::chrono::steady_clock::now();
    auto lastReport = started;
    // Runs only on the first worker's thread and after the helpers are joined, so lastReport is
    // never written by two threads.
    auto report = [&]() {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - started).count();
        SearchProgress p;
        p.candidates = total.load();
        p.perSecond = seconds > 0 ? static_cast<double>(p.candidates) / seconds : 0;
        const int b = best.load();
        p.bestValue = b == INT_MIN ? 0 : b;
        lastReport = now;
        if (onProgress) onProgress(p);
    };

    auto work = [&](uint64_t seed, bool first) {
        FormulaGenerator generator(seed);
        FormulaSet formulas;  // rebuilt in place for every candidate, no texts, no allocation
        GeneratedAlgorithm candidate;
        bool drawn = false;
        uint64_t local = 0;
        uint64_t unreported = 0;  // counted into total in batches: the shared counter's cache
                                  // line would otherwise bounce between the workers
        while (!stop_.load(std::memory_order_relaxed) && !found.load(std::memory_order_relaxed)) {
            candidate = generator.Draw(snapshot.mode);
            drawn = true;
            for (size_t i = 0; i < 3; ++i)
                formulas[i].AssignChain(candidate.positions[i].data(), candidate.operators[i].data(),
                                        candidate.count);
            const HitStats stats = *scorer.Score(formulas);
            const int value = CriterionValue(stats, snapshot.criterion);
            ++unreported;
            // The relaxed pre-check skips the compare-exchange in most cases. On failure
            // compare_exchange_weak reloads b, and the loop stops once another thread has stored a
            // value at least as high.
            if (value > best.load(std::memory_order_relaxed))
                for (int b = best.load(); value > b && !best.compare_exchange_weak(b, value);) {
                }
            // Only the first finder writes outcome, under the mutex. Others reaching the threshold
            // at the same time just leave.
            if (value >= snapshot.threshold) {
                std::lock_guard lock(outcomeMutex);
                if (!found.load()) {
                    found.store(true);
                    outcome.end = SearchOutcome::End::Found;
                    outcome.formulas = candidate.Texts();
                    outcome.stats = stats;
                }
                break;
            }
            // Flushes the local count every 64 candidates. The first worker also checks its clock
            // at those points, so progress comes roughly every 250 ms.
            if ((++local & 63) == 0) {
                total.fetch_add(unreported, std::memory_order_relaxed);
                unreported = 0;
                if (first && std::chrono::steady_clock::now() - lastReport >= kProgressInterval) report();
            }
        }
        total.fetch_add(unreported, std::memory_order_relaxed);
        // A stopped outcome shows the first worker's last candidate. If it never drew one, the
        // formulas stay empty.
        if (first && drawn) lastOfFirstWorker = candidate.Texts();
    };

    // A worker count below 1 means 1. The calling thread is worker 0.
    const int workers = snapshot.workers < 1 ? 1 : snapshot.workers;
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(workers - 1));
    for (int w = 1; w < workers; ++w)
        helpers.emplace_back([&, w] {
            tInSearchWorker = true;
            // Worker 0 uses the seed as given and helper w uses SplitMix64(seed+w), so a
            // one-worker search repeats exactly for the same seed and history.
            work(SplitMix64(snapshot.seed + static_cast<uint64_t>(w)), false);
        });
    work(snapshot.seed, true);
    for (std::thread& t : helpers) t.join();

    // Runs after every helper is joined, so the final progress counts all candidates.
    report();
    // The workers leave their loop only on found or stop, so reaching here without found means a
    // stop was requested.
    if (!found.load()) {
        outcome.end = SearchOutcome::End::Stopped;
        outcome.formulas = lastOfFirstWorker;
    }
    outcome.candidates = total.load();
    LogInfo(kLogWorker, std::string("search worker ended: ") +
                            (outcome.end == SearchOutcome::End::Found ? "found" : "stopped") + " after " +
                            std::to_string(outcome.candidates) + " candidates");
    running_.store(false);
    if (onFinished) onFinished(outcome);
}

}  // namespace qivra
