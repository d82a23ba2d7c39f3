/*
 * Parses, describes and applies the results service's draw bias. ParseDrawBias reads
 * "GAME:P[:FROM]" into a DrawBias. BiasedDrawDigits hands a game the bias does not name to the
 * fair DrawDigits. For the biased game, one hash of seed, game and period first chooses the high
 * or low side with the bias's probability, and a second hash of it picks a triple on that side.
 * The side lists for every threshold are built once, on first use, and shared by all later calls.
 */
#include "service/draw_bias.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "service/draw_schedule.hpp"

namespace qivra {
namespace {

// The 1,000 triples a*100 + b*10 + c, split into those below fromSum and the rest.
struct Sides {
    // Both lists hold triple values in ascending order, low those with a digit sum below the
    // threshold, high the others.
    std::vector<int> low, high;
};

const Sides& SidesFrom(int fromSum) {
    // Built on the first call for thresholds 0 to 27 together; threshold 0 puts all 1,000 triples
    // in high and leaves low empty.
    static const std::array<Sides, 28> all = [] {
        std::array<Sides, 28> out;
        for (int from = 0; from < 28; ++from)
            for (int t = 0; t < 1000; ++t) {
                // Digit sum of the triple: t = 479 gives 4 + 7 + 9 = 20.
                const int sum = t / 100 + t / 10 % 10 + t % 10;
                (sum >= from ? out[static_cast<size_t>(from)].high : out[static_cast<size_t>(from)].low)
                    .push_back(t);
            }
        return out;
    }();
    // fromSum must lie in 0..27; an active bias keeps it in 1..27, where both sides hold at least
    // 000 or 999.
    return all[static_cast<size_t>(fromSum)];
}

std::optional<double> ParseNumber(std::string_view text) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Whole text only: "0.6x" fails on its end position, an empty field fails in from_chars, and
    // inf or nan fail the finiteness test.
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

std::optional<DrawBias> ParseDrawBias(std::string_view text) {
    const size_t first = text.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const size_t second = text.find(':', first + 1);
    const auto game = ParseNumber(text.substr(0, first));
    const auto probability = ParseNumber(text.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
    // Without a third field the threshold stays 14, so "0:0.6" means sums of 14 and more.
    std::optional<double> from = 14.0;
    if (second != std::string_view::npos) from = ParseNumber(text.substr(second + 1));
    if (!game || !probability || !from) return std::nullopt;
    // The game must be a whole number below kGameCount: "0.5" or "-1" give nullopt.
    if (*game != std::floor(*game) || *game < 0 || *game >= static_cast<double>(kGameCount))
        return std::nullopt;
    if (*probability < 0 || *probability > 1) return std::nullopt;
    if (*from != std::floor(*from) || *from < 1 || *from > 27) return std::nullopt;
    DrawBias bias;
    bias.game = static_cast<int>(*game);
    bias.probability = *probability;
    bias.fromSum = static_cast<int>(*from);
    return bias;
}

std::string DrawBiasText(const DrawBias& bias) {
    if (!bias.Active()) return "off";
    char buf[128];
    std::snprintf(buf, sizeof buf, "game %d: sums of %d and more drawn with probability %g", bias.game,
                  bias.fromSum, bias.probability);
    return buf;
}

void BiasedDrawDigits(uint64_t seed, int game, int64_t period, const DrawBias& bias, int& a, int& b, int& c) {
    if (!bias.Active() || game != bias.game) {
        DrawDigits(seed, game, period, a, b, c);
        return;
    }
    const uint64_t h = SplitMix64(SplitMix64(seed ^ 0xB1A5ull ^ (static_cast<uint64_t>(game) << 56)) ^
                                  static_cast<uint64_t>(period));
    // 53 bits for the side, the rest of a second hash for the triple.
    const double u = static_cast<double>(h >> 11) * 0x1.0p-53;
    const Sides& sides = SidesFrom(bias.fromSum);
    const std::vector<int>& side = u < bias.probability ? sides.high : sides.low;
    // A second hash of h picks the index modulo the side's size; with fromSum 27 the high side is
    // 999 alone.
    const int t = side[static_cast<size_t>(SplitMix64(h) % side.size())];
    a = t / 100;
    b = t / 10 % 10;
    c = t % 10;
}

}  // namespace qivra
