/*
 * Looks up play types by using a kind's enum value as its row in kPlayTypes, after checking that
 * value against the catalogue's size, and joins their captions for combos.
 */
#include "plans/play_types.hpp"

#include <stdexcept>

namespace qivra {

size_t PlayTypeRow(PredictionKind kind) {
    const auto row = static_cast<size_t>(kind);
    if (row >= kPlayTypeCount)
        throw std::logic_error("play type " + std::to_string(row) + " has no row in the catalogue");
    return row;
}

const PlayType& PlayTypeOf(PredictionKind kind) { return kPlayTypes[PlayTypeRow(kind)]; }

std::optional<PredictionKind> PlayTypeAt(int row) {
    if (row < 0 || row >= static_cast<int>(kPlayTypeCount)) return std::nullopt;
    return kPlayTypes[static_cast<size_t>(row)].kind;
}

std::string KindCaption(PredictionKind kind) { return std::string(PlayTypeOf(kind).caption); }

// A bar goes only between captions, so three kinds give "a|b|c" and an empty catalogue gives an
// empty string.
std::string AllKindCaptions() {
    std::string out;
    for (const PlayType& t : kPlayTypes) {
        if (!out.empty()) out += '|';
        out += t.caption;
    }
    return out;
}

}  // namespace qivra
