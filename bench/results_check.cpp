// The check ./bench.sh runs before it trusts any figure: the fast scorer and the compiled
// formulas must give exactly what the plain path gives, on many random candidates. Any
// difference is printed and the program fails.

#include <QCoreApplication>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <random>
#include <string>

#include "bench/bench_history.hpp"
#include "bench/script_engine.hpp"
#include "bench/table.hpp"
#include "custom/algorithm_search.hpp"
#include "custom/custom_forecast.hpp"
#include "custom/formula.hpp"

namespace qivra::bench {
namespace {

// Formulas beyond what the generator makes: constants, decimals, parentheses and negation,
// written so that the substituted text means the same to a script engine.
class ExpressionMaker {
public:
    // A fixed seed makes the same formulas come out on every run.
    explicit ExpressionMaker(uint64_t seed) : rng_(seed) {}

    // Depth bounds the recursion: each parenthesized operand adds one level, and from depth 3 on
    // Operand picks only constants and positions, so an expression never nests more than three
    // levels deep.
    std::string Expression(int depth = 0) {
        std::string e = Operand(depth);
        // Up to four more terms at depths 0 and 1, at most one deeper; for example, Pick(0, 4)
        // returning 2 gives operand, op, operand, op, operand.
        const int terms = Pick(0, depth < 2 ? 4 : 1);
        static const char* kOps[] = {"+", "-", "*", "/"};
        for (int i = 0; i < terms; ++i) {
            const std::string op = kOps[Pick(0, 3)];
            const std::string operand = Operand(depth);
            // "--" would read as a decrement to an engine
            e += op + (op == "-" && operand[0] == '-' ? "(" + operand + ")" : operand);
        }
        return e;
    }

private:
    std::string Operand(int depth) {
        // Picks 0 and 1 give constants, 2 to 5 a position token, and 6 to 9 a nested expression.
        // At depth 3 and deeper the range stops at 5, so no further nesting.
        switch (Pick(0, depth < 3 ? 9 : 5)) {
            case 0:
                return std::to_string(Pick(1, 99));
            case 1:
                // A decimal such as "3.7" or "0.42": the integer part is 0 to 9 and the fraction
                // is written from 1 to 99.
                return std::to_string(Pick(0, 9)) + "." + std::to_string(Pick(1, 99));
            case 6:
            case 7:
                return "(" + Expression(depth + 1) + ")";
            case 8:
                return "-(" + Expression(depth + 1) + ")";
            case 9:
                // The large factor pushes values to large magnitudes, so the compiled last digit
                // is checked beyond small numbers.
                return "(" + Expression(depth + 1) + ")*99999";
            default:
                // Tokens [1] to [18] are exactly the ones Substitute replaces, so the engine never
                // sees a bracket.
                return "[" + std::to_string(Pick(1, 18)) + "]";
        }
    }
    // Both bounds are inclusive.
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    std::mt19937_64 rng_;
};

// Shared by every check. main prints the count and returns 1 when it is not zero.
int failures = 0;

void Fail(const std::string& what) {
    // Every failure is counted, but only the first 20 are printed, so one systematic difference
    // does not flood stderr.
    if (++failures <= 20) std::fprintf(stderr, "RESULTS CHECK FAILED: %s\n", what.c_str());
}

// An empty result prints as "none", so a missing score shows up plainly next to a present one.
std::string Text(const std::optional<HitStats>& s) {
    if (!s) return "none";
    char buf[96];
    // snprintf cuts off a line that does not fit the buffer rather than writing past it.
    std::snprintf(buf, sizeof buf, "right %d wrong %d accuracy %d hit run %d miss run %d", s->right, s->wrong,
                  s->accuracy, s->hitRun, s->missRun);
    return buf;
}

std::string Names(const std::array<std::string, 3>& f) { return f[0] + " | " + f[1] + " | " + f[2]; }

FormulaSet Compile(const std::array<std::string, 3>& texts) {
    return {Formula::Compile(texts[0]), Formula::Compile(texts[1]), Formula::Compile(texts[2])};
}

// All nine kinds. Sections 3 and 4 index this array with c % 9, so every kind comes round in turn.
constexpr PredictionKind kKinds[] = {
    PredictionKind::Combination,       PredictionKind::Size,          PredictionKind::Parity,
    PredictionKind::KillCombination,   PredictionKind::Kill3N,        PredictionKind::Kill4N,
    PredictionKind::DoubleCombination, PredictionKind::AlternateItem, PredictionKind::KillDoubleCombination};
// Ten windows, from 1 up to 104, indexed with c % 10 in section 4.
constexpr int kWindows[] = {1, 2, 7, 20, 33, 50, 64, 99, 100, 104};

}  // namespace
}  // namespace qivra::bench

int main(int argc, char** argv) {
    using namespace qivra;
    using namespace qivra::bench;
    // Declared before the engine, so it is destroyed after it.
    QCoreApplication app(argc, argv);
    ScriptFormulaEvaluator engine;

    // 1. Digits of single formulas: compiled against the script engine.
    ExpressionMaker maker(7);
    // A separate seed for the position digits keeps them apart from the expression generator's
    // stream.
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int> digit(0, 9);
    int digitCases = 0;
    // 4000 expressions with 5 random position sets each, so digitCases reaches 20000.
    for (int i = 0; i < 4000; ++i) {
        const std::string text = maker.Expression();
        const Formula f = Formula::Compile(text);
        // A refused formula is counted, and its digits are still compared.
        if (!f.valid()) Fail("refused a well-formed formula: " + text);
        for (int j = 0; j < 5; ++j, ++digitCases) {
            FormulaPositions p;
            for (int32_t& v : p) v = digit(rng);
            const int32_t fast = EvaluateFormula(f, p);
            const std::string substituted = ScriptFormulaEvaluator::Substitute(text, p);
            // The same slow path as ScriptFormulaEvaluator::Digit: the engine's text, then
            // IntegerValue, then LastDigit.
            const int32_t slow = LastDigit(IntegerValue(engine.Evaluate(substituted)));
            if (fast != slow)
                Fail(text + " as " + substituted + ": compiled " + std::to_string(fast) + ", engine " +
                     engine.Evaluate(substituted));
        }
    }

    // 2. Statistics: the scorer the search uses and the one-pass count against the plain
    // forecasts-then-judge path, every kind and many windows, on several histories.
    FormulaGenerator generator(2028);
    int statCases = 0;
    // 6 histories × 9 kinds × 10 windows × 60 candidates gives 32400 scored cases.
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        const DrawHistory history = RandomHistory(seed * 7919);
        for (PredictionKind kind : kKinds)
            for (int window : kWindows) {
                // Built once for each history, kind and window, and reused for all 60 candidates.
                const AlgorithmScorer scorer(history, kind, window);
                for (int c = 0; c < 60; ++c, ++statCases) {
                    std::array<std::string, 3> texts;
                    // With c % 4, 0 takes Simple generator output, 1 and 2 take Mixed, and 3 takes
                    // three ExpressionMaker formulas.
                    if (c % 4 == 3)
                        texts = {maker.Expression(), maker.Expression(), maker.Expression()};
                    else
                        texts =
                            generator.Generation(c % 4 == 0 ? GeneratorMode::Simple : GeneratorMode::Mixed);
                    const FormulaSet formulas = Compile(texts);
                    const auto plain = EvaluateAlgorithmReference(history, formulas, kind, window);
                    const auto fast = scorer.Score(formulas);
                    const auto onePass = EvaluateAlgorithm(history, formulas, kind, window);
                    // An empty plain result counts as a failure, so every window in kWindows must
                    // be scorable on each of these histories.
                    if (!plain) Fail("the plain path scored nothing for window " + std::to_string(window));
                    // These are optional comparisons: two empty results are equal, and one empty
                    // against one present is a difference.
                    if (fast != plain)
                        Fail("scorer " + Text(fast) + " != plain " + Text(plain) + " for " + Names(texts) +
                             ", kind " + KindCaption(kind) + ", window " + std::to_string(window));
                    if (onePass != plain)
                        Fail("one pass " + Text(onePass) + " != plain " + Text(plain) + " for " +
                             Names(texts));
                }
            }
    }

    // 3. Whole candidates scored by the script engine, as the search once did.
    int engineCases = 0;
    const DrawHistory history = RandomHistory(99);
    // Window is 20 for odd c and 100 for even c. Texts come, by c % 3, from Simple (0), Mixed (1)
    // or ExpressionMaker (2).
    for (int c = 0; c < 240; ++c, ++engineCases) {
        const PredictionKind kind = kKinds[c % 9];
        const int window = c % 2 ? 20 : 100;
        const auto texts =
            c % 3 == 2
                ? std::array<std::string, 3>{maker.Expression(), maker.Expression(), maker.Expression()}
                : generator.Generation(c % 3 ? GeneratorMode::Mixed : GeneratorMode::Simple);
        // A new scorer for each case, since kind and window change with c.
        const auto fast = AlgorithmScorer(history, kind, window).Score(Compile(texts));
        const auto slow = engine.Score(history, texts, kind, window);
        if (fast != slow)
            Fail("scorer " + Text(fast) + " != script engine " + Text(slow) + " for " + Names(texts));
    }

    // 4. Candidates as the search builds them (chains, no text) against their written texts,
    // and what a finished search reports against the plain path.
    int chainCases = 0;
    // 20000 drawn candidates, alternating Mixed and Simple. Each of the three chains is held to
    // the compiled form of its own text.
    for (int c = 0; c < 20000; ++c, ++chainCases) {
        const GeneratedAlgorithm g = generator.Draw(c % 2 ? GeneratorMode::Mixed : GeneratorMode::Simple);
        const auto texts = g.Texts();
        for (size_t i = 0; i < 3; ++i) {
            Formula chain;
            chain.AssignChain(g.positions[i].data(), g.operators[i].data(), g.count);
            const Formula text = Formula::Compile(texts[i]);
            FormulaPositions p;
            for (int32_t& v : p) v = digit(rng);
            double a = 0, b = 0;
            // memcmp compares the bits of the two doubles, so a 0.0 against -0.0 counts as a
            // difference, which == would let pass. A failed evaluation on either side also fails.
            if (!chain.Evaluate(p, a) || !text.Evaluate(p, b) || std::memcmp(&a, &b, sizeof a) != 0)
                Fail("chain of " + texts[i] + " gives " + std::to_string(a) + ", its text " +
                     std::to_string(b));
        }
    }
    // Kind uses c % 9 and window c % 10, so across 6000 cases all 90 kind and window pairs occur.
    // The histories cycle through seeds 900 to 906.
    for (int c = 0; c < 6000; ++c, ++chainCases) {
        const DrawHistory history = RandomHistory(static_cast<uint64_t>(c % 7) + 900);
        const PredictionKind kind = kKinds[c % 9];
        const int window = kWindows[c % 10];
        const GeneratedAlgorithm g = generator.Draw(c % 3 ? GeneratorMode::Mixed : GeneratorMode::Simple);
        FormulaSet chains;
        for (size_t i = 0; i < 3; ++i)
            chains[i].AssignChain(g.positions[i].data(), g.operators[i].data(), g.count);
        const auto fast = AlgorithmScorer(history, kind, window).Score(chains);
        const auto plain = EvaluateAlgorithmReference(history, Compile(g.Texts()), kind, window);
        if (fast != plain)
            Fail("chains scored " + Text(fast) + " != plain " + Text(plain) + " for " + Names(g.Texts()) +
                 ", kind " + KindCaption(kind) + ", window " + std::to_string(window));
    }
    // Two generators with the same seed, seeds 78 to 80, must give the same texts whether asked
    // with Generation or with Draw and Texts.
    for (uint64_t seed = 1; seed <= 3; ++seed) {
        const uint64_t generation = 77 + seed;
        if (FormulaGenerator(generation).Generation(GeneratorMode::Mixed) !=
            FormulaGenerator(generation).Draw(GeneratorMode::Mixed).Texts())
            Fail("a generation and a drawn algorithm differ for seed " + std::to_string(generation));
    }
    int searches = 0;
    // 2 worker counts × 3 thresholds gives six searches.
    for (int workers : {1, 2})
        for (int threshold : {14, 15, 16}) {
            SearchSnapshot snapshot;
            snapshot.history = RandomHistory(500 + static_cast<uint64_t>(threshold));
            snapshot.window = 20;
            snapshot.mode = GeneratorMode::Mixed;
            snapshot.threshold = threshold;
            snapshot.seed = static_cast<uint64_t>(threshold * 31 + workers);
            snapshot.workers = workers;
            // Copied before the snapshot is moved into Start, so the check keeps the history the
            // search ran on.
            const DrawHistory history = snapshot.history;
            // The completion callback sets this promise, and the future below waits on it.
            std::promise<SearchOutcome> done;
            AlgorithmSearch search;
            search.Start(std::move(snapshot), nullptr,
                         [&done](const SearchOutcome& o) { done.set_value(o); });
            auto future = done.get_future();
            // After 60 seconds the search is asked to stop and counted as a failure. The search is
            // not counted, and its result is not checked.
            if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
                search.RequestStop();
                Fail("a search for right >= " + std::to_string(threshold) + " found nothing in a minute");
                continue;
            }
            const SearchOutcome o = future.get();
            ++searches;
            const auto plain =
                EvaluateAlgorithmReference(history, Compile(o.formulas), PredictionKind::Combination, 20);
            // Fails unless the search ended as Found, the plain path scores the found formulas,
            // both give the same stats, and right reaches the threshold.
            if (o.end != SearchOutcome::End::Found || !plain || *plain != o.stats || plain->right < threshold)
                Fail("search found " + Names(o.formulas) + " with " + Text(o.stats) +
                     "; the plain path says " + Text(plain));
        }

    char measured[160];
    std::snprintf(measured, sizeof measured,
                  "%d formula digits, %d scored candidates, %d engine-scored candidates, %d search "
                  "candidates, %d searches",
                  digitCases, statCases, engineCases, chainCases, searches);
    // The ratio column shows the number of differences, and holds is true only when there are
    // none.
    PrintRow("results check: fast path against plain path", measured,
             "plain forecasts-then-judge path; script engine",
             failures ? std::to_string(failures) + " differ" : "identical", "identical", failures == 0);
    // A nonzero exit code signals the failure to whatever ran the check.
    if (failures) {
        std::fprintf(stderr, "RESULTS CHECK FAILED: %d differences\n", failures);
        return 1;
    }
    return 0;
}
