#pragma once
// The user's saved algorithms and their enciphered store file.
//
// File: upper-case hexadecimal of the enciphered GBK plain text, one "name----f1|f2|f3" line
// per algorithm, each ended by CR LF; no algorithms give an empty file.

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qivra {

inline constexpr std::string_view kStoreFileName = "QivraData.ini";

struct CustomAlgorithm {
    std::string name;
    std::string algorithmText;  // f1|f2|f3
    friend bool operator==(const CustomAlgorithm&, const CustomAlgorithm&) = default;
};

// The stored algorithms in the order the list 超级列表框2 shows them, addressed by row.
using AlgorithmList = std::vector<CustomAlgorithm>;

// The three formulas of an algorithm text; missing pieces are empty.
std::array<std::string, 3> SplitAlgorithmText(std::string_view algorithmText);
std::string JoinAlgorithmText(const std::array<std::string, 3>& formulas);

// Why a name cannot be stored as typed (it would not come back the same), or "" when it can.
std::string ValidateAlgorithmName(std::string_view name);
// The same for a whole algorithm: its name and its formulas.
std::string ValidateAlgorithm(const CustomAlgorithm& algorithm);

struct StoreLoadResult {
    AlgorithmList rows;
    std::string error;  // non-empty: the store is damaged and rows is empty
    bool ok() const { return error.empty(); }
};

struct SaveResult {
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

// The file's bytes; nullopt when an algorithm cannot be written (see ValidateAlgorithm).
std::optional<std::string> SerializeStore(const AlgorithmList& rows);
StoreLoadResult ParseStore(std::string_view fileBytes);

// An absent file is an empty list. A damaged file is reported and left as it is.
StoreLoadResult LoadStoreFile(const std::string& path);

// Every change to the store is made under a lock on this file beside it, so that programs
// sharing the store change the file as it is, never a copy one of them read earlier.
std::string StoreLockPath(const std::string& path);
inline constexpr std::chrono::milliseconds kStoreLockWait{5000};

// Replaces the file atomically: a temporary file in the same folder, flushed to disk, then
// renamed over the old one. On failure the old file is untouched. An existing file that does
// not load is not replaced unless replaceDamaged is set (the user has agreed to lose it). A
// successful save removes the temporary files earlier saves killed midway left beside it.
SaveResult SaveAlgorithmStore(const std::string& path, const AlgorithmList& rows, bool replaceDamaged = false,
                              std::chrono::milliseconds lockWait = kStoreLockWait);

// One change to the stored list.
struct StoreChange {
    enum class Kind { Add, Remove, Clear };
    Kind kind = Kind::Clear;
    CustomAlgorithm row;  // Add: appended at the end (names may repeat); Remove: the row taken out
    int occurrence = 0;   // Remove: which of several equal rows, counted from 0

    static StoreChange Add(CustomAlgorithm row) { return {Kind::Add, std::move(row), 0}; }
    static StoreChange Remove(CustomAlgorithm row, int occurrence = 0) {
        return {Kind::Remove, std::move(row), occurrence};
    }
    static StoreChange Clear() { return {}; }
};

// The list after the change; nullopt when the change finds nothing to do (a row already gone).
// Of fewer equal rows than occurrence + 1, the last is removed.
std::optional<AlgorithmList> ApplyStoreChange(const AlgorithmList& rows, const StoreChange& change);

struct StoreUpdateResult {
    AlgorithmList rows;  // the store after the change, other programs' rows included
    std::string error;   // empty on success; the file is then as it was
    bool ok() const { return error.empty(); }
};

// Runs under the store's lock once a change has been written (or found nothing to do), with
// the rows the store now holds: files that go with the store follow it in the same turn.
using StoreCompanion = std::function<void(const AlgorithmList& rows)>;

// Reads the store under its lock, applies the change to what it holds and writes the result
// as SaveAlgorithmStore does. A damaged store is left as it is unless replaceDamaged is set; then the
// change applies to an empty list.
StoreUpdateResult UpdateStoreFile(const std::string& path, const StoreChange& change,
                                  bool replaceDamaged = false,
                                  std::chrono::milliseconds lockWait = kStoreLockWait,
                                  const StoreCompanion& companion = {});

// The store beside the program when its folder is writable, otherwise in the user's data
// folder ($XDG_DATA_HOME or ~/.local/share)/Qivra28/.
std::string DefaultStorePath(const std::string& programDir);

}  // namespace qivra
