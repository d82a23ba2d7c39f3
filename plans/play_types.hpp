#pragma once
// The catalogue of play types: one row per PredictionKind, in the enum's order, and the kinds each
// page offers. Every layer that lists, counts or captions kinds reads it here; the rules of a kind
// (forecast, cells, judging) are the switches of plans/prediction.cpp, whose chance
// stats/hit_chance.cpp works out from IsHit.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "plans/prediction.hpp"

namespace qivra {

struct PlayType {
    PredictionKind kind;
    std::string_view name;     // the kind's own name, for logs
    std::string_view caption;  // its kind link and its item in the combos that offer kinds
};

inline constexpr std::array kPlayTypes{
    PlayType{PredictionKind::Combination, "Combination", "组合"},
    PlayType{PredictionKind::Size, "Size", "大小"},
    PlayType{PredictionKind::Parity, "Parity", "单双"},
    PlayType{PredictionKind::KillCombination, "KillCombination", "杀组"},
    PlayType{PredictionKind::Kill3N, "Kill3N", "杀3N"},
    PlayType{PredictionKind::Kill4N, "Kill4N", "杀4N"},
    PlayType{PredictionKind::DoubleCombination, "DoubleCombination", "双组"},
    PlayType{PredictionKind::AlternateItem, "AlternateItem", "双项"},
    PlayType{PredictionKind::KillDoubleCombination, "KillDoubleCombination", "杀双组"},
};
inline constexpr size_t kPlayTypeCount = kPlayTypes.size();

// Row i is the kind whose value is i, so a kind's row is found by its value.
consteval bool RowsInEnumOrder() {
    for (size_t i = 0; i < kPlayTypeCount; ++i)
        if (static_cast<size_t>(kPlayTypes[i].kind) != i) return false;
    return true;
}
static_assert(RowsInEnumOrder(), "kPlayTypes lists the kinds in the order of PredictionKind");

// The kinds each page offers, in the order of its kind links. 【会员计划】, 【统计检验】 and
// 【历史回测】 offer every kind in the catalogue's order.
inline constexpr std::array<PredictionKind, 5> kFreePageKinds{
    PredictionKind::Combination, PredictionKind::Size, PredictionKind::Parity,
    PredictionKind::KillCombination, PredictionKind::Kill3N};
inline constexpr std::array<PredictionKind, 8> kCustomPageKinds{
    PredictionKind::Combination,           PredictionKind::Size,         PredictionKind::Parity,
    PredictionKind::KillCombination,       PredictionKind::Kill3N,       PredictionKind::Kill4N,
    PredictionKind::KillDoubleCombination, PredictionKind::AlternateItem};

// The row of a kind. A kind without a row is a fault of the catalogue: it throws
// std::logic_error rather than let a caller take an empty row for a rule.
const PlayType& PlayTypeOf(PredictionKind kind);
size_t PlayTypeRow(PredictionKind kind);
// Whether a value read from elsewhere (a test's spoilt choice) is a kind of the catalogue.
constexpr bool IsCatalogued(PredictionKind kind) { return static_cast<size_t>(kind) < kPlayTypeCount; }

// The kind at a position of the catalogue (a combo's index); nullopt outside it.
std::optional<PredictionKind> PlayTypeAt(int row);

// Position of a kind among a page's kinds, and the kind at a position; nullopt outside the list.
template <size_t N>
std::optional<int> PositionOf(const std::array<PredictionKind, N>& kinds, PredictionKind kind) {
    for (size_t i = 0; i < N; ++i)
        if (kinds[i] == kind) return static_cast<int>(i);
    return std::nullopt;
}
template <size_t N>
std::optional<PredictionKind> KindAt(const std::array<PredictionKind, N>& kinds, int position) {
    if (position < 0 || position >= static_cast<int>(N)) return std::nullopt;
    return kinds[static_cast<size_t>(position)];
}

// The captions of every kind, "|"-separated, for a combo that offers them all.
std::string AllKindCaptions();

}  // namespace qivra
