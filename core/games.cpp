/*
 * Looks up the kGames catalogue by GameIndex or by an outside number, and joins the names for a
 * list that offers them all.
 */
#include "core/games.hpp"

#include <stdexcept>
#include <string>

namespace qivra {

const GameInfo& GameOf(GameIndex game) {
    const auto row = static_cast<size_t>(game);
    // The static_assert keeps kGames in GameIndex order, so the enum's value is the row.
    if (row >= kGameCount)
        throw std::logic_error("game " + std::to_string(GameNumber(game)) + " is not catalogued");
    return kGames[row];
}

std::optional<GameIndex> GameAt(int number) {
    if (number < 0 || number >= static_cast<int>(kGameCount)) return std::nullopt;
    return kGames[static_cast<size_t>(number)].index;
}

std::string GameNames() {
    std::string out;
    for (const GameInfo& g : kGames) {
        if (!out.empty()) out += '|';
        out += g.name;
    }
    return out;
}

}  // namespace qivra
