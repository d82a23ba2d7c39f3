/*
 * Keeps the "<store>.origins" JSON file in step with the algorithm store. It covers strict parsing
 * and writing of entries, matching entries to store rows, and reconciling them after a change.
 * UpdateStoreAndOrigins hands UpdateStoreFile a callback that runs KeepOriginsInStep on the rows
 * it is given. RecordOrigins takes the store's lock itself, rereads the store from disk and
 * reconciles with no added row. KeepOriginsInStep rewrites the file atomically, and only when the
 * entries changed. A damaged or unreadable file is reported and never overwritten.
 */
#include "custom/algorithm_origin.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/atomic_file.hpp"
#include "core/file_lock.hpp"

namespace qivra {
namespace {

using nlohmann::json;
using std::chrono::system_clock;

// The only version ParseOrigins accepts and the one SerializeOrigins writes.
constexpr int kOriginsVersion = 1;

// Searched is written as "search". SourceFromName undoes this mapping exactly, so the two must
// change together.
const char* SourceName(AlgorithmOrigin::Source source) {
    switch (source) {
        case AlgorithmOrigin::Source::Typed:
            return "typed";
        case AlgorithmOrigin::Source::Searched:
            return "search";
        case AlgorithmOrigin::Source::Unknown:
            break;
    }
    return "unknown";
}

// Any other text, including another letter case, makes the entry unreadable.
std::optional<AlgorithmOrigin::Source> SourceFromName(const std::string& name) {
    if (name == "typed") return AlgorithmOrigin::Source::Typed;
    if (name == "search") return AlgorithmOrigin::Source::Searched;
    if (name == "unknown") return AlgorithmOrigin::Source::Unknown;
    return std::nullopt;
}

// Refuses a missing key or any non-integer value, floats included. A signed T is range-checked, so
// 3000000000 fails for an int. An unsigned T takes JSON unsigned values directly and refuses
// negative ones.
template <class T>
bool ReadInteger(const json& object, const char* key, T& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return false;
    if constexpr (std::is_unsigned_v<T>) {
        if (it->is_number_unsigned()) {
            out = it->get<T>();
            return true;
        }
        const auto v = it->get<int64_t>();
        if (v < 0) return false;
        out = static_cast<T>(v);
        return true;
    } else {
        const auto v = it->get<int64_t>();
        if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
        out = static_cast<T>(v);
        return true;
    }
}

bool ReadText(const json& object, const char* key, std::string& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// Needs name, formulas, source and at as strings, and a valid source name and time. A Searched
// entry also needs a "search" object holding all nine integers. Any failure gives nullopt, and
// ParseOrigins then treats the whole file as damaged.
std::optional<OriginEntry> ReadEntry(const json& item) {
    if (!item.is_object()) return std::nullopt;
    OriginEntry entry;
    std::string source;
    std::string at;
    if (!ReadText(item, "name", entry.algorithm.name) ||
        !ReadText(item, "formulas", entry.algorithm.algorithmText) || !ReadText(item, "source", source) ||
        !ReadText(item, "at", at))
        return std::nullopt;
    const auto parsedSource = SourceFromName(source);
    const auto parsedAt = ParseUtcText(at);
    if (!parsedSource || !parsedAt) return std::nullopt;
    entry.origin.source = *parsedSource;
    entry.origin.at = *parsedAt;
    const auto search = item.find("search");
    if (entry.origin.source == AlgorithmOrigin::Source::Searched) {
        if (search == item.end() || !search->is_object()) return std::nullopt;
        SearchOrigin s;
        if (!ReadInteger(*search, "game", s.game) || !ReadInteger(*search, "kind", s.kind) ||
            !ReadInteger(*search, "mode", s.mode) || !ReadInteger(*search, "criterion", s.criterion) ||
            !ReadInteger(*search, "threshold", s.threshold) || !ReadInteger(*search, "window", s.window) ||
            !ReadInteger(*search, "newestPeriod", s.newestPeriod) ||
            !ReadInteger(*search, "oldestPeriod", s.oldestPeriod) || !ReadInteger(*search, "tried", s.tried))
            return std::nullopt;
        entry.origin.search = s;
    } else if (search != item.end()) {
        return std::nullopt;
    }
    return entry;
}

enum class ReadStatus { Ok, Absent, Failed };

// A missing file (ENOENT) is Absent, and any other open failure is Failed with its errno. A read
// error is reported as EIO because ferror gives no error number.
ReadStatus ReadFile(const std::string& path, std::string& bytes, int& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = errno;
        return error == ENOENT ? ReadStatus::Absent : ReadStatus::Failed;
    }
    char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = EIO;
        return ReadStatus::Failed;
    }
    return ReadStatus::Ok;
}

std::string SystemText(int error) { return std::strerror(error); }

// Reads, reconciles with the store's rows and writes back when anything changed. Runs under the
// store's lock. The entries are what the file holds afterwards.
std::string KeepOriginsInStep(const std::string& storePath, const std::vector<CustomAlgorithm>& rows,
                              const std::optional<OriginEntry>& added, system_clock::time_point now,
                              std::vector<OriginEntry>& entries) {
    const std::string path = OriginsPath(storePath);
    const OriginsLoadResult loaded = LoadOriginsFile(path);
    // A damaged or unreadable file is reported as it is. Nothing is written, and entries stays as
    // the caller passed it.
    if (!loaded.ok()) return loaded.error;
    entries = ReconcileOrigins(rows, loaded.entries, added, now);
    // No write happens when nothing changed, so loading a store whose rows all have entries
    // touches no file.
    if (entries == loaded.entries) return {};
    if (const int error = ReplaceFileAtomically(path, SerializeOrigins(entries), 0644); error != 0) {
        // After a failed write, entries goes back to what the file still holds, so callers match
        // against what is on disk.
        entries = loaded.entries;
        return "算法来历未能保存：" + SystemText(error) + "：" + path;
    }
    return {};
}

// The index is 1-based into the history. The period text must parse entirely as a decimal integer:
// "12345" gives 12345, while "12-345", an empty text or an out-of-range index gives 0.
int64_t PeriodNumber(const DrawHistory& history, int index) {
    if (index < 1 || index > history.size()) return 0;
    const std::string& text = history.at(index).period;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? value : 0;
}

}  // namespace

SearchOrigin FoundSearchOrigin(int game, const SearchSnapshot& snapshot, uint64_t tried) {
    SearchOrigin origin;
    origin.game = game;
    origin.kind = static_cast<int>(snapshot.kind);
    origin.mode = static_cast<int>(snapshot.mode);
    origin.criterion = snapshot.criterion;
    origin.threshold = snapshot.threshold;
    origin.window = snapshot.window;
    origin.newestPeriod = PeriodNumber(snapshot.history, 1);
    // A window longer than the history gives 0 here, because PeriodNumber refuses that index.
    origin.oldestPeriod = PeriodNumber(snapshot.history, snapshot.window);
    origin.tried = tried;
    return origin;
}

std::string OriginsPath(const std::string& storePath) { return storePath + ".origins"; }

// Floors to whole seconds and splits the result into a calendar day and a time of day. Flooring
// keeps times before the epoch on the right day. Fractions of a second are dropped, so an entry
// read back can differ from the time point it was written from.
std::string UtcText(system_clock::time_point at) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(at);
    const auto day = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day ymd{day};
    const std::chrono::hh_mm_ss clock{seconds - day};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return buf;
}

// Accepts only the fixed 20-character layout. ymd.ok() rejects impossible days such as a 30th of
// February.
std::optional<system_clock::time_point> ParseUtcText(std::string_view text) {
    // Exactly "YYYY-MM-DDTHH:MM:SSZ", years 1900 to 2200.
    if (text.size() != 20) return std::nullopt;
    // Reads `count` decimal digits starting at `at`. Any non-digit gives nullopt.
    const auto digits = [&](size_t at, size_t count) -> std::optional<int> {
        int v = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
        text[19] != 'Z')
        return std::nullopt;
    const auto y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2), mi = digits(14, 2),
               s = digits(17, 2);
    // A second of 60 is rejected, so leap-second text does not parse.
    if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
    // Within what a time point of the system clock holds (about 1678 to 2262), with room.
    if (*y < 1900 || *y > 2200) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year{*y},
                                          std::chrono::month{static_cast<unsigned>(*mo)},
                                          std::chrono::day{static_cast<unsigned>(*d)}};
    if (!ymd.ok()) return std::nullopt;
    return system_clock::time_point{std::chrono::sys_days{ymd}} + std::chrono::hours{*h} +
           std::chrono::minutes{*mi} + std::chrono::seconds{*s};
}

// Writes each entry's name, formulas, source and time, plus the search block for Searched entries
// that have one. The output uses one tab per nesting level and ends with a newline.
std::string SerializeOrigins(const std::vector<OriginEntry>& entries) {
    json list = json::array();
    for (const OriginEntry& e : entries) {
        json item = {{"name", e.algorithm.name},
                     {"formulas", e.algorithm.algorithmText},
                     {"source", SourceName(e.origin.source)},
                     {"at", UtcText(e.origin.at)}};
        if (e.origin.source == AlgorithmOrigin::Source::Searched && e.origin.search) {
            const SearchOrigin& s = *e.origin.search;
            item["search"] = {{"game", s.game},
                              {"kind", s.kind},
                              {"mode", s.mode},
                              {"criterion", s.criterion},
                              {"threshold", s.threshold},
                              {"window", s.window},
                              {"newestPeriod", s.newestPeriod},
                              {"oldestPeriod", s.oldestPeriod},
                              {"tried", s.tried}};
        }
        list.push_back(std::move(item));
    }
    // Names are the user's and may hold any text the store takes: invalid UTF-8 is replaced
    // rather than thrown on, and such a name then no longer matches its row (unknown origin).
    return json{{"version", kOriginsVersion}, {"algorithms", std::move(list)}}.dump(
               1, '\t', false, json::error_handler_t::replace) +
           "\n";
}

OriginsLoadResult ParseOrigins(std::string_view bytes) {
    OriginsLoadResult result;
    // With exceptions off and no callback, bad JSON yields a discarded value instead of throwing.
    const json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        result.error = "算法来历文件不是可读的JSON";
        return result;
    }
    int version = 0;
    if (!ReadInteger(doc, "version", version) || version != kOriginsVersion) {
        result.error = "算法来历文件的版本无法识别";
        return result;
    }
    const auto list = doc.find("algorithms");
    if (list == doc.end() || !list->is_array()) {
        result.error = "算法来历文件缺少算法列表";
        return result;
    }
    for (size_t i = 0; i < list->size(); ++i) {
        auto entry = ReadEntry((*list)[i]);
        if (!entry) {
            // Clears earlier entries so that a damaged file never yields a partial list. The error
            // names the failing item 1-based.
            result.entries.clear();
            result.error = "算法来历文件第" + std::to_string(i + 1) + "项无法读取";
            return result;
        }
        result.entries.push_back(std::move(*entry));
    }
    return result;
}

// An absent file is an empty success. A read failure carries the system error text and path. Parse
// errors get the path appended.
OriginsLoadResult LoadOriginsFile(const std::string& path) {
    std::string bytes;
    int error = 0;
    switch (ReadFile(path, bytes, error)) {
        case ReadStatus::Absent:
            return {};
        case ReadStatus::Failed:
            return {{}, "无法读取算法来历文件：" + SystemText(error) + "：" + path};
        case ReadStatus::Ok:
            break;
    }
    OriginsLoadResult result = ParseOrigins(bytes);
    if (!result.ok()) result.error += "：" + path;
    return result;
}

// Greedy first-unused matching. Example: rows A, A, B with entries A(x), B(y), A(z): the first A
// takes x, the second A takes z, and B takes y.
std::vector<std::optional<AlgorithmOrigin>> MatchOrigins(const std::vector<CustomAlgorithm>& rows,
                                                         const std::vector<OriginEntry>& entries) {
    std::vector<std::optional<AlgorithmOrigin>> out(rows.size());
    std::vector<bool> used(entries.size(), false);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t e = 0; e < entries.size(); ++e)
            if (!used[e] && entries[e].algorithm == rows[r]) {
                used[e] = true;
                out[r] = entries[e].origin;
                break;
            }
    return out;
}

// The output has exactly one entry per row, in row order. Entries of rows no longer stored
// disappear, and equal rows keep their entries in the order MatchOrigins gave them.
std::vector<OriginEntry> ReconcileOrigins(const std::vector<CustomAlgorithm>& rows,
                                          const std::vector<OriginEntry>& entries,
                                          const std::optional<OriginEntry>& added,
                                          system_clock::time_point now) {
    const std::vector<std::optional<AlgorithmOrigin>> matched = MatchOrigins(rows, entries);
    std::vector<OriginEntry> out;
    out.reserve(rows.size());
    bool addedTaken = false;
    // The row the change added is the last row equal to it without an entry of its own.
    std::optional<size_t> addedRow;
    if (added)
        for (size_t r = rows.size(); r-- > 0;)
            if (!matched[r] && rows[r] == added->algorithm) {
                addedRow = r;
                break;
            }
    for (size_t r = 0; r < rows.size(); ++r) {
        if (matched[r]) {
            out.push_back({rows[r], *matched[r]});
        } else if (addedRow && *addedRow == r && !addedTaken) {
            out.push_back({rows[r], added->origin});
            addedTaken = true;
        } else {
            out.push_back({rows[r], AlgorithmOrigin::FirstSeen(now)});
        }
    }
    return out;
}

StoreUpdateResult UpdateStoreAndOrigins(const std::string& storePath, const StoreChange& change,
                                        const std::optional<AlgorithmOrigin>& added,
                                        system_clock::time_point now, OriginsUpdate& origins,
                                        bool replaceDamaged, std::chrono::milliseconds lockWait) {
    // Only an Add change uses `added`, and origins is reset first.
    origins = {};
    std::optional<OriginEntry> addedEntry;
    if (added && change.kind == StoreChange::Kind::Add) addedEntry = OriginEntry{change.row, *added};
    std::vector<OriginEntry> entries;
    StoreUpdateResult stored = UpdateStoreFile(
        storePath, change, replaceDamaged, lockWait, [&](const std::vector<CustomAlgorithm>& rows) {
            origins.error = KeepOriginsInStep(storePath, rows, addedEntry, now, entries);
        });
    // If the callback never ran, entries is still empty and every row's origin comes back as
    // nullopt with no error set.
    origins.origins = MatchOrigins(stored.rows, entries);
    return stored;
}

OriginsUpdate RecordOrigins(const std::string& storePath, const std::vector<CustomAlgorithm>& rows,
                            system_clock::time_point now, std::chrono::milliseconds lockWait) {
    OriginsUpdate result;
    result.origins.resize(rows.size());
    FileLock lock;
    if (const int error = lock.Acquire(StoreLockPath(storePath), lockWait); error != 0) {
        // Nothing is recorded, but what the file holds still tells each row's origin.
        const OriginsLoadResult loaded = LoadOriginsFile(OriginsPath(storePath));
        // Matches against the file's entries without writing anything.
        if (loaded.ok()) result.origins = MatchOrigins(rows, loaded.entries);
        result.error = "算法来历暂未能记录：" + SystemText(error);
        return result;
    }
    // The store as it is now, not as this program last read it: another program's rows keep
    // their entries.
    const StoreLoadResult onDisk = LoadStoreFile(storePath);
    // An unreadable store is not an origins error: the file's entries are matched read-only and no
    // error is set.
    if (!onDisk.ok()) {
        const OriginsLoadResult loaded = LoadOriginsFile(OriginsPath(storePath));
        if (loaded.ok()) result.origins = MatchOrigins(rows, loaded.entries);
        return result;
    }
    std::vector<OriginEntry> entries;
    // Reconciles against the rows on disk but matches the caller's rows. A caller row the disk no
    // longer holds gets nullopt.
    result.error = KeepOriginsInStep(storePath, onDisk.rows, std::nullopt, now, entries);
    result.origins = MatchOrigins(rows, entries);
    return result;
}

}  // namespace qivra
