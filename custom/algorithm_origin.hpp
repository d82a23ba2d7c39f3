#pragma once
// Where each stored algorithm came from: found by a search (on which draws, after how many
// tries) or typed by hand, and when. A formula chosen on some draws proves nothing on them, so
// its evidence may only count draws its choice never saw; this file is what tells them apart.
//
// Kept beside the store as "<store>.origins" (JSON), so the store keeps its own format. A store
// row without an entry is of unknown origin: the first program to see it records when, and its
// evidence starts there, exactly as for a typed formula.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "custom/algorithm_search.hpp"
#include "custom/algorithm_store.hpp"

namespace qivra {

// What a search was asked and what it tried, as it found the formula.
struct SearchOrigin {
    int game = 0;
    int kind = 0;  // PredictionKind, as its number
    int mode = 0;  // GeneratorMode
    int criterion = 0;
    int threshold = 0;
    int window = 0;  // periods judged
    // The newest and oldest period the search judged; the forecasts of the oldest also read the
    // draws before it.
    int64_t newestPeriod = 0;
    int64_t oldestPeriod = 0;
    uint64_t tried = 0;  // formulas tried before this one met the threshold
    friend bool operator==(const SearchOrigin&, const SearchOrigin&) = default;
};

// The origin of a formula a search of `game` found on the snapshot after `tried` candidates:
// the snapshot's newest period and the oldest one its window judged (0 for a period that is not
// a number, or a window the history does not hold).
SearchOrigin FoundSearchOrigin(int game, const SearchSnapshot& snapshot, uint64_t tried);

struct AlgorithmOrigin {
    enum class Source { Unknown, Typed, Searched };
    Source source = Source::Unknown;
    // When it was typed or found; for an unknown origin, when a program first saw it.
    std::chrono::system_clock::time_point at{};
    std::optional<SearchOrigin> search;  // Searched only

    static AlgorithmOrigin Typed(std::chrono::system_clock::time_point at) { return {Source::Typed, at, {}}; }
    static AlgorithmOrigin Found(std::chrono::system_clock::time_point at, SearchOrigin search) {
        return {Source::Searched, at, search};
    }
    static AlgorithmOrigin FirstSeen(std::chrono::system_clock::time_point at) {
        return {Source::Unknown, at, {}};
    }
    friend bool operator==(const AlgorithmOrigin&, const AlgorithmOrigin&) = default;
};

struct OriginEntry {
    CustomAlgorithm algorithm;
    AlgorithmOrigin origin;
    friend bool operator==(const OriginEntry&, const OriginEntry&) = default;
};

std::string OriginsPath(const std::string& storePath);  // "<store>.origins"

std::string SerializeOrigins(const std::vector<OriginEntry>& entries);

struct OriginsLoadResult {
    std::vector<OriginEntry> entries;
    std::string error;  // non-empty: the file is damaged and entries is empty
    bool ok() const { return error.empty(); }
};
// An entry that cannot be read makes the whole file damaged: a half-read file would pass its
// algorithms off as of unknown origin, which starts their evidence afresh.
OriginsLoadResult ParseOrigins(std::string_view bytes);
// An absent file has no entries.
OriginsLoadResult LoadOriginsFile(const std::string& path);

// The origin of each row, in order: equal rows (same name and formulas) take the equal entries
// in the order both are listed; a row without one has no origin (nullopt).
std::vector<std::optional<AlgorithmOrigin>> MatchOrigins(const std::vector<CustomAlgorithm>& rows,
                                                         const std::vector<OriginEntry>& entries);

// The entries for a store that now holds rows: every row keeps its entry, a row added by the
// change takes `added` (when given), any other row without one is first seen at `now`, and
// entries of rows no longer stored are dropped.
std::vector<OriginEntry> ReconcileOrigins(const std::vector<CustomAlgorithm>& rows,
                                          const std::vector<OriginEntry>& entries,
                                          const std::optional<OriginEntry>& added,
                                          std::chrono::system_clock::time_point now);

struct OriginsUpdate {
    std::vector<std::optional<AlgorithmOrigin>> origins;  // one per row, in the rows' order
    std::string error;  // the origins could not be read or kept; the store itself is as reported
};

// UpdateStoreFile, with the origins file kept in step under the store's lock: a row the change
// adds takes `added` (or is first seen at now), entries of removed rows go. A damaged origins
// file is left as it is and reported; the store change stands.
StoreUpdateResult UpdateStoreAndOrigins(const std::string& storePath, const StoreChange& change,
                                        const std::optional<AlgorithmOrigin>& added,
                                        std::chrono::system_clock::time_point now, OriginsUpdate& origins,
                                        bool replaceDamaged = false,
                                        std::chrono::milliseconds lockWait = kStoreLockWait);

// The origins of rows as a program has just loaded them, recording under the store's lock that
// rows without one are first seen now.
OriginsUpdate RecordOrigins(const std::string& storePath, const std::vector<CustomAlgorithm>& rows,
                            std::chrono::system_clock::time_point now,
                            std::chrono::milliseconds lockWait = kStoreLockWait);

// "2026-12-12T21:00:00Z", and back; nullopt for any other text or a year outside 1900..2200.
std::string UtcText(std::chrono::system_clock::time_point at);
std::optional<std::chrono::system_clock::time_point> ParseUtcText(std::string_view text);

}  // namespace qivra
