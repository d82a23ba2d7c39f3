/*
 * Keeps each game's drawn digits in one SQLite file and answers the archive's queries. Open first
 * checks an existing file through a read-only connection and moves a damaged one aside, together
 * with its -wal and -shm, under a dated name. It then opens the file read-write in WAL mode,
 * creates the schema in one transaction when the file is empty, and rejects tables of another
 * shape. Merge writes feed rows in one immediate transaction: a new period is inserted, a matching
 * one is counted as unchanged, and a differing one is recorded in conflicts while the archived row
 * stays. The reads share Read and the small Statement wrapper.
 */
#include "archive/draw_archive.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include "archive/date_time.hpp"
#include "core/text.hpp"
#include "core/user_dirs.hpp"

namespace qivra {
namespace {

namespace fs = std::filesystem;

// "Q28A": marks the file as this program's archive.
constexpr int kApplicationId = 0x51323841;
constexpr int kSchemaVersion = 1;

// The CHECK clauses keep each digit in 0..9 and sum equal to the digits' total, so a bad row fails
// its INSERT; WITHOUT ROWID stores rows keyed by (game, period).
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS draws("
    " game INTEGER NOT NULL, period INTEGER NOT NULL, drawn_at TEXT NOT NULL,"
    " d1 INTEGER NOT NULL CHECK(d1 BETWEEN 0 AND 9), d2 INTEGER NOT NULL CHECK(d2 BETWEEN 0 AND 9),"
    " d3 INTEGER NOT NULL CHECK(d3 BETWEEN 0 AND 9), sum INTEGER NOT NULL CHECK(sum = d1 + d2 + d3),"
    " PRIMARY KEY(game, period)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS draws_by_time ON draws(game, drawn_at);"
    // Other digits seen for an archived period, each set once; the archived row never changes.
    "CREATE TABLE IF NOT EXISTS conflicts("
    " game INTEGER NOT NULL, period INTEGER NOT NULL, drawn_at TEXT NOT NULL,"
    " d1 INTEGER NOT NULL, d2 INTEGER NOT NULL, d3 INTEGER NOT NULL, first_seen TEXT NOT NULL,"
    " PRIMARY KEY(game, period, d1, d2, d3)) WITHOUT ROWID;";

struct TableShape {
    const char* name;
    std::vector<std::string> columns;
};
const TableShape kTables[] = {
    {"draws", {"game", "period", "drawn_at", "d1", "d2", "d3", "sum"}},
    {"conflicts", {"game", "period", "drawn_at", "d1", "d2", "d3", "first_seen"}},
};

// Owns one prepared statement and finalizes it on destruction, and copying is deleted so it is
// finalized only once. A failed prepare leaves stmt_ null: ok() reports this and Step returns
// SQLITE_ERROR without stepping.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    Statement& Bind(int i, int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Statement& Bind(int i, std::string_view v) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the view may point into a temporary that
        // dies before Step.
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    // Clearing the bindings after the reset keeps one row's values from carrying into the next use
    // when a parameter is not bound again.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    // The byte count bounds the copy, so text with embedded zero bytes stays whole; a NULL column
    // gives an empty string.
    std::string Text(int col) const {
        const unsigned char* t = sqlite3_column_text(stmt_, col);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The error text prefers SQLite's own message and falls back to the code's generic text; the
// message is freed in every case.
bool Exec(sqlite3* db, const char* sql, std::string* error = nullptr) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error) *error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

// Returns fallback when the statement fails to prepare or yields no row; the default -1 can never
// be a count.
int64_t SingleInt(sqlite3* db, const char* sql, int64_t fallback = -1) {
    Statement s(db, sql);
    return s.Step() == SQLITE_ROW ? s.Int(0) : fallback;
}

void Close(sqlite3* db) {
    if (db) sqlite3_close_v2(db);
}

bool IsDamageCode(int rc) {
    // Extended result codes keep the primary code in their low byte, so the mask makes e.g.
    // SQLITE_CORRUPT_VTAB match SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// The start of the check's report (which can list a hundred damaged cells), on one line.
std::string Brief(std::string_view report) {
    // Only the first 200 bytes are kept, newlines become "; ", and " …" marks a cut.
    std::string line = ReplaceAll(Trim(report.substr(0, 200)), "\n", "; ");
    return report.size() > 200 ? line + " …" : line;
}

// Whether the tables of a sound database are this program's: "" when they are (or the file is
// empty), otherwise what is wrong.
std::string SchemaProblem(sqlite3* db) {
    const int64_t tables = SingleInt(db, "SELECT count(*) FROM sqlite_schema");
    const int64_t application = SingleInt(db, "PRAGMA application_id");
    const int64_t version = SingleInt(db, "PRAGMA user_version");
    // All three at zero means a fresh, empty file, such as one another copy has only just created.
    if (tables == 0 && application == 0 && version == 0) return {};
    if (application != kApplicationId) return "不是本程序的开奖存档";
    if (version != kSchemaVersion)
        return "存档版本 " + std::to_string(version) + " 不可识别";  // see CheckFile
    // Only reached for our id and version, so each listed table must exist with exactly its
    // columns; a missing table yields no columns and fails the comparison.
    for (const TableShape& table : kTables) {
        Statement s(db, (std::string("PRAGMA table_info(") + table.name + ")").c_str());
        std::vector<std::string> columns;
        while (s.Step() == SQLITE_ROW) columns.push_back(s.Text(1));
        if (columns != table.columns) return std::string("表 ") + table.name + " 的结构不对";
    }
    return {};
}

struct FileCheck {
    std::string damage;  // the file is not a sound archive
    std::string error;   // the file could not be checked at all
    bool busy = false;   // ... because another connection held it (a copy creating it)
};

bool IsBusyCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Checks an existing file through a read-only connection, so that nothing is written into a
// damaged file (a writer would replay its journal on close).
FileCheck CheckFile(const fs::path& path, bool full) {
    FileCheck result;
    sqlite3* db = nullptr;
    // A failed open may still return a handle that holds the message, so the message is read from
    // db when there is one, and the handle is closed either way.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        (IsDamageCode(rc) ? result.damage : result.error) = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        result.busy = IsBusyCode(rc);
        Close(db);
        return result;
    }
    // Waits up to five seconds on another connection's lock before the check reports busy.
    sqlite3_busy_timeout(db, 5000);
    {
        // quick_check is the cheaper form used on every open, and the full integrity check is for
        // Check(true). Only the first result row is read: "ok" means sound, and anything else
        // starts the damage report.
        Statement check(db, full ? "PRAGMA integrity_check" : "PRAGMA quick_check");
        rc = check.ok() ? check.Step() : sqlite3_errcode(db);
        if (rc == SQLITE_ROW) {
            const std::string first = check.Text(0);
            if (first != "ok") result.damage = "数据库检查未通过：" + Brief(first);
        } else if (IsDamageCode(rc)) {
            result.damage = sqlite3_errmsg(db);
        } else {
            result.error = sqlite3_errmsg(db);
            result.busy = IsBusyCode(sqlite3_errcode(db));
        }
    }
    // The schema is examined only on a file that passed the check.
    if (result.damage.empty() && result.error.empty()) {
        // A later version's archive is sound, only not ours to read: leave it where it is.
        const int64_t version = SingleInt(db, "PRAGMA user_version");
        if (SingleInt(db, "PRAGMA application_id") == kApplicationId && version > kSchemaVersion)
            result.error = "存档由更新版本的程序写入（版本 " + std::to_string(version) + "）";
        else
            result.damage = SchemaProblem(db);
    }
    Close(db);
    return result;
}

std::string DatedSuffix(std::chrono::system_clock::time_point moment) {
    const std::time_t t = std::chrono::system_clock::to_time_t(moment);
    std::tm tm{};
    localtime_r(&t, &tm);  // the user's clock: the name is for them to find the file by
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Renames without ever replacing an existing file.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL or ENOSYS means the kernel or file system lacks RENAME_NOREPLACE. Any other failure,
    // EEXIST included, returns false with errno left for the caller.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on an existing name, then the old name goes.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    // Between link and unlink both names exist; if unlink fails, the file stays under both names
    // and false is returned.
    return ::unlink(from.c_str()) == 0;
}

// Moves the archive and its -wal and -shm aside under one free dated name; the companions keep
// their suffixes so the three still open together.
std::optional<fs::path> MoveAside(const fs::path& path, std::chrono::system_clock::time_point now) {
    // e.g. archive.db becomes archive.db.damaged-<date>-101500, then the same name with -2, -3 and
    // so on, up to -999, while names are taken.
    const std::string base = path.string() + ".damaged-" + DatedSuffix(now);
    for (int n = 1; n < 1000; ++n) {
        const fs::path target = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        std::error_code ec;
        // A name counts as taken if any of the three files exists, so a moved archive never meets
        // a stray companion of another one.
        if (fs::exists(target, ec) || fs::exists(target.string() + "-wal", ec) ||
            fs::exists(target.string() + "-shm", ec))
            continue;
        if (!RenameNoReplace(path, target)) {
            // EEXIST means another process took the name between the check and the rename, so the
            // next number is tried.
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        for (const char* companion : {"-wal", "-shm"}) {
            const fs::path from = path.string() + companion;
            // Companion moves are best effort: a failure leaves that file at the old path, and the
            // archive still counts as moved.
            if (fs::exists(from, ec)) RenameNoReplace(from, target.string() + companion);
        }
        return target;
    }
    return std::nullopt;
}

// The column order period, drawn_at, d1, d2, d3 is shared by each SELECT passed to Read and by the
// first five columns of the Conflicts query.
ArchivedDraw RowOf(const Statement& s) {
    ArchivedDraw d;
    d.period = s.Int(0);
    d.drawnAt = s.Text(1);
    d.digit1 = static_cast<int32_t>(s.Int(2));
    d.digit2 = static_cast<int32_t>(s.Int(3));
    d.digit3 = static_cast<int32_t>(s.Int(4));
    return d;
}

bool ValidRow(const ArchivedDraw& d) {
    auto digit = [](int32_t v) { return v >= 0 && v <= 9; };
    // Rows that fail this are counted as invalid, both by the feed conversion and by Merge, and
    // are never stored.
    return d.period >= 1 && digit(d.digit1) && digit(d.digit2) && digit(d.digit3) && !d.drawnAt.empty();
}

std::optional<int64_t> PeriodValue(std::string_view text) {
    const std::string t = Trim(text);
    // Only plain digits are accepted after trimming, and at most 18 of them keep stoll within
    // int64; e.g. "2026001" gives 2026001, while "-5" and "12a" are refused.
    if (t.empty() || t.size() > 18 || t.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(t);
}

}  // namespace

fs::path DefaultArchivePath() { return OrTemporaryFolder(UserDataFolder()) / kArchiveFileName; }

// Input is oldest first and the history is built newest first. The time keeps only what follows
// the date and its space, so "YYYY-MM-DD HH:MM:SS" gives "HH:MM:SS".
DrawHistory HistoryOf(const std::vector<ArchivedDraw>& oldestFirst) {
    DrawHistory history;
    for (auto it = oldestFirst.rbegin(); it != oldestFirst.rend(); ++it)
        history.push_back(DrawRecord::Make(std::to_string(it->period),
                                           it->drawnAt.size() > 11 ? it->drawnAt.substr(11) : it->drawnAt,
                                           it->digit1, it->digit2, it->digit3));
    return history;
}

// Records are walked newest first, and each may carry a full date-time or only a clock time. A
// full date-time resets the date. A bare time later than the newer row's time means midnight was
// crossed going back, so the date steps back one day; e.g. newer 00:05, this one 23:55, gives the
// previous day.
FeedRows ArchiveRowsFromFeed(const DrawHistory& history, std::string_view now) {
    FeedRows out;
    const std::optional<std::string> nowText = NormalizeDateTime(now);
    std::string date = nowText ? nowText->substr(0, 10) : std::string("1970-01-01");
    // nowText came from NormalizeDateTime, so its time part always parses and the dereference
    // holds.
    const int nowSeconds = nowText ? *SecondsOfDay(nowText->substr(11)) : 0;
    std::optional<int> newerSeconds;
    std::string newerDrawnAt;
    for (const DrawRecord& r : history.records()) {
        const std::optional<int64_t> period = PeriodValue(r.period);
        ArchivedDraw d;
        d.digit1 = r.digit1;
        d.digit2 = r.digit2;
        d.digit3 = r.digit3;
        if (const auto full = NormalizeDateTime(Trim(r.time))) {
            d.drawnAt = *full;
            date = full->substr(0, 10);
            newerSeconds = SecondsOfDay(full->substr(11));
        } else if (const auto seconds = SecondsOfDay(Trim(r.time))) {
            // For the newest bare time, the only reference is now: e.g. 23:58 seen at 00:03 is
            // 86280 - 180 = 86100 seconds ahead, more than 900, so it is dated yesterday.
            if (!newerSeconds) {
                // Feeds run a little ahead of a slow local clock, never hours.
                if (*seconds - nowSeconds > 15 * 60) date = PreviousDate(date);
            } else if (*seconds > *newerSeconds) {
                date = PreviousDate(date);
            }
            newerSeconds = seconds;
            d.drawnAt = date + " " + ClockText(*seconds);
        } else {
            // A time that cannot be read takes the newer row's date-time, or now for the first
            // row, so the row still has a drawn_at and is judged on its period and digits.
            d.drawnAt = newerDrawnAt.empty() ? date + " " + ClockText(nowSeconds) : newerDrawnAt;
        }
        // Set before the period check, so a later row without a time inherits even a rejected
        // row's date-time.
        newerDrawnAt = d.drawnAt;
        if (!period) {
            ++out.invalid;
            continue;
        }
        d.period = *period;
        if (!ValidRow(d)) {
            ++out.invalid;
            continue;
        }
        out.rows.push_back(std::move(d));
    }
    return out;
}

// Opened and Created need no message; the other two name the damage and the new path, or the
// error.
std::string ArchiveOpenReport::Message() const {
    switch (outcome) {
        case Outcome::Opened:
        case Outcome::Created:
            return {};
        case Outcome::ReplacedDamaged:
            return "开奖存档已损坏（" + damage + "），已移至 " + movedTo.string() + "，并新建了存档。";
        case Outcome::Failed:
            return "无法打开开奖存档：" + error;
    }
    return {};
}

DrawArchive::DrawArchive(sqlite3* db, fs::path path, Clock clock, FeedZone zone)
    : db_(db), path_(std::move(path)), clock_(std::move(clock)), zone_(zone) {}

DrawArchive::~DrawArchive() { Close(db_); }

DrawArchive::Opening DrawArchive::Open(const fs::path& path, Clock clock, FeedZone zone) {
    // Without a clock the system clock is used; it dates the moved-aside name and each merge's
    // first-seen time.
    if (!clock) clock = [] { return std::chrono::system_clock::now(); };
    // Another copy of the program may be creating the same new file or switching it to WAL:
    // SQLite then answers "locked" at once, without waiting. Try again for a while.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        bool busy = false;
        Opening opening = OpenOnce(path, clock, zone, busy);
        // Only a busy failure is retried, every 20 ms for up to ten seconds; success or any other
        // failure returns at once.
        if (opening.archive || !busy || std::chrono::steady_clock::now() >= giveUp) return opening;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

DrawArchive::Opening DrawArchive::OpenOnce(const fs::path& path, Clock clock, FeedZone zone, bool& busy) {
    Opening opening;
    ArchiveOpenReport& report = opening.report;
    std::error_code ec;
    // Creating the folder first lets SQLite create a new file inside a user data folder that does
    // not exist yet.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    if (ec) {
        report.error = path.parent_path().string() + ": " + ec.message();
        return opening;
    }
    const bool existed = fs::exists(path, ec);
    // Created is assumed for a new path; ReplacedDamaged also ends with a new file created at the
    // same path.
    report.outcome = existed ? ArchiveOpenReport::Outcome::Opened : ArchiveOpenReport::Outcome::Created;
    if (existed) {
        const FileCheck check = CheckFile(path, false);
        if (!check.error.empty()) {
            busy = check.busy;
            report.outcome = ArchiveOpenReport::Outcome::Failed;
            report.error = check.error;
            return opening;
        }
        if (!check.damage.empty()) {
            // The dated name comes from the injected clock.
            const std::optional<fs::path> moved = MoveAside(path, clock());
            if (!moved) {
                report.outcome = ArchiveOpenReport::Outcome::Failed;
                report.error = check.damage + "；无法移走损坏的文件：" + std::strerror(errno);
                return opening;
            }
            report.outcome = ArchiveOpenReport::Outcome::ReplacedDamaged;
            report.damage = check.damage;
            report.movedTo = *moved;
        }
    }

    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // busy is read before Close because the handle holds the code. The lambda moves the Opening
    // out, so each failure path returns right after calling it.
    auto fail = [&](std::string why) {
        busy = db && IsBusyCode(sqlite3_extended_errcode(db));
        report.outcome = ArchiveOpenReport::Outcome::Failed;
        report.error = std::move(why);
        Close(db);
        return std::move(opening);
    };
    if (rc != SQLITE_OK) return fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_busy_timeout(db, 5000);
    std::string error;
    // WAL: a commit is one append, readers (a backtest) never block the merge. NORMAL
    // synchronisation keeps every commit through a killed process; a power cut may lose the
    // last commits but never damages the file.
    if (!Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;", &error))
        return fail(error);
    // IF NOT EXISTS: a second copy of the program may be creating the same new file.
    if (SingleInt(db, "SELECT count(*) FROM sqlite_schema") == 0) {
        // Schema, application id and version are written in one transaction, so another copy sees
        // either an empty file or a complete archive; BEGIN IMMEDIATE takes the write lock at
        // once.
        const std::string create = std::string("BEGIN IMMEDIATE;") + kSchema +
                                   "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                   "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT;";
        if (!Exec(db, create.c_str(), &error)) {
            // The code is read before ROLLBACK replaces it. busy is set after fail, because fail
            // would otherwise set it from the rollback's code.
            const bool locked = IsBusyCode(sqlite3_extended_errcode(db));
            Exec(db, "ROLLBACK");
            Opening failed = fail(error);
            busy = locked;
            return failed;
        }
    }
    // Checked after creation as well, since a file that another copy created in the meantime must
    // still be ours.
    if (std::string problem = SchemaProblem(db); !problem.empty()) return fail(problem);
    // From here on the DrawArchive owns db and closes it in its destructor.
    opening.archive.reset(new DrawArchive(db, path, std::move(clock), zone));
    return opening;
}

// Checks through a fresh read-only connection to the same path; an error takes precedence over
// damage, and an empty result means sound.
std::string DrawArchive::Check(bool full) const {
    const FileCheck check = CheckFile(path_, full);
    return check.error.empty() ? check.damage : check.error;
}

MergeResult DrawArchive::Merge(int game, const DrawHistory& feed, std::string_view now) {
    FeedRows rows = ArchiveRowsFromFeed(feed, now);
    // Converted rows merge with Merge's default mode, and rows the conversion rejected are added
    // to invalid.
    MergeResult result = Merge(game, rows.rows);
    result.invalid += rows.invalid;
    return result;
}

MergeResult DrawArchive::Merge(int game, const std::vector<ArchivedDraw>& rows, MergeMode mode) {
    MergeResult result;
    std::string error;
    // BEGIN IMMEDIATE takes the write lock before any read, so a row's find and insert cannot
    // interleave with another writer.
    if (!Exec(db_, "BEGIN IMMEDIATE", &error)) {
        result.error = error;
        return result;
    }
    // Each failure rolls back and returns a fresh result that carries only the error, so the
    // counts of a rolled-back merge are never reported.
    auto abandon = [&](std::string why) {
        Exec(db_, "ROLLBACK");
        MergeResult failed;
        failed.error = std::move(why);
        return failed;
    };
    Statement find(db_, "SELECT d1, d2, d3 FROM draws WHERE game = ?1 AND period = ?2");
    Statement insert(
        db_, "INSERT INTO draws(game, period, drawn_at, d1, d2, d3, sum) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    Statement conflict(db_,
                       "INSERT OR IGNORE INTO conflicts(game, period, drawn_at, d1, d2, d3, first_seen) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!find.ok() || !insert.ok() || !conflict.ok()) return abandon(sqlite3_errmsg(db_));
    // On the service's clock, like drawn_at, so the two can be compared.
    const std::string seenAt = FeedDateTimeText(clock_(), zone_);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ArchivedDraw& d = rows[i];
        // Invalid rows are skipped, not fatal; the rest of the batch still commits.
        if (!ValidRow(d)) {
            ++result.invalid;
            continue;
        }
        find.Bind(1, game).Bind(2, d.period);
        const int rc = find.Step();
        if (rc == SQLITE_ROW) {
            const bool same = find.Int(0) == d.digit1 && find.Int(1) == d.digit2 && find.Int(2) == d.digit3;
            // Reset right after reading, so the statement is ready for the next row whichever
            // branch follows.
            find.Reset();
            if (same) {
                ++result.unchanged;
                continue;
            }
            // RefuseConflicts undoes the whole batch and reports the index of the first differing
            // row; nothing from this call stays written.
            if (mode == MergeMode::RefuseConflicts) {
                Exec(db_, "ROLLBACK");
                MergeResult refused;
                refused.refusedAt = i;
                return refused;
            }
            ++result.conflicts;
            conflict.Bind(1, game)
                .Bind(2, d.period)
                .Bind(3, d.drawnAt)
                .Bind(4, d.digit1)
                .Bind(5, d.digit2)
                .Bind(6, d.digit3)
                .Bind(7, seenAt);
            if (conflict.Step() != SQLITE_DONE) return abandon(sqlite3_errmsg(db_));
            // INSERT OR IGNORE leaves digits already recorded for the period untouched, so
            // sqlite3_changes tells a new conflict from a repeat.
            if (sqlite3_changes(db_) > 0) ++result.newConflicts;
            conflict.Reset();
            continue;
        }
        find.Reset();
        // Any result other than no row is a read failure, and it abandons the batch.
        if (rc != SQLITE_DONE) return abandon(sqlite3_errmsg(db_));
        insert.Bind(1, game)
            .Bind(2, d.period)
            .Bind(3, d.drawnAt)
            .Bind(4, d.digit1)
            .Bind(5, d.digit2)
            .Bind(6, d.digit3)
            .Bind(7, d.sum());
        if (insert.Step() != SQLITE_DONE) return abandon(sqlite3_errmsg(db_));
        insert.Reset();
        ++result.inserted;
    }
    // A failed commit is rolled back so the connection is not left inside a transaction.
    if (!Exec(db_, "COMMIT", &error)) return abandon(error);
    return result;
}

GameSummary DrawArchive::Summary(int game) const {
    GameSummary s;
    {
        Statement q(db_, "SELECT count(*), min(period), max(period) FROM draws WHERE game = ?1");
        q.Bind(1, game);
        if (q.Step() == SQLITE_ROW) {
            s.draws = q.Int(0);
            s.firstPeriod = q.Int(1);
            s.lastPeriod = q.Int(2);
        }
    }
    if (s.draws > 0) {
        if (auto first = Find(game, s.firstPeriod)) s.firstDrawnAt = first->drawnAt;
        if (auto last = Find(game, s.lastPeriod)) s.lastDrawnAt = last->drawnAt;
        // Counts the periods absent between first and last; e.g. periods 1 to 10 with 8 rows give
        // 10 - 1 + 1 - 8 = 2 missing.
        s.missing = s.lastPeriod - s.firstPeriod + 1 - s.draws;
    }
    Statement c(db_, "SELECT count(*) FROM conflicts WHERE game = ?1");
    c.Bind(1, game);
    if (c.Step() == SQLITE_ROW) s.conflicts = c.Int(0);
    return s;
}

DrawTally DrawArchive::Tally(int game) const {
    DrawTally t;
    // At most 1,000 groups come back, however long the archive.
    Statement q(db_, "SELECT d1, d2, d3, count(*) FROM draws WHERE game = ?1 GROUP BY d1, d2, d3");
    q.Bind(1, game);
    while (q.Step() == SQLITE_ROW) {
        const int64_t n = q.Int(3);
        const std::array<int64_t, 3> digits = {q.Int(0), q.Int(1), q.Int(2)};
        t.draws += n;
        // Clamping keeps any stored value from indexing outside the arrays; the table's CHECK
        // already keeps digits in 0..9.
        for (const int64_t d : digits) t.digits[static_cast<size_t>(std::clamp<int64_t>(d, 0, 9))] += n;
        t.sums[static_cast<size_t>(std::clamp<int64_t>(digits[0] + digits[1] + digits[2], 0, 27))] += n;
    }
    return t;
}

// lag gives each period its predecessor in period order, and a step larger than one becomes the
// gap from previous+1 to period-1; e.g. periods 5 then 9 give 6..8. The first row's predecessor is
// NULL, so the comparison drops it.
std::vector<PeriodGap> DrawArchive::Gaps(int game, size_t limit) const {
    std::vector<PeriodGap> gaps;
    Statement q(
        db_,
        "SELECT previous + 1, period - 1 FROM (SELECT period, lag(period) OVER (ORDER BY period) AS previous "
        "FROM draws WHERE game = ?1) WHERE period - previous > 1 ORDER BY period LIMIT ?2");
    // The limit is capped at INT64_MAX because SQLite binds signed 64-bit integers.
    q.Bind(1, game).Bind(2, static_cast<int64_t>(std::min<size_t>(limit, INT64_MAX)));
    while (q.Step() == SQLITE_ROW) gaps.push_back({q.Int(0), q.Int(1)});
    return gaps;
}

std::vector<ArchivedConflict> DrawArchive::Conflicts(int game) const {
    std::vector<ArchivedConflict> out;
    Statement q(
        db_,
        "SELECT c.period, c.drawn_at, c.d1, c.d2, c.d3, d.drawn_at, d.d1, d.d2, d.d3 FROM conflicts c "
        "JOIN draws d ON d.game = c.game AND d.period = c.period WHERE c.game = ?1 ORDER BY c.period");
    q.Bind(1, game);
    while (q.Step() == SQLITE_ROW) {
        ArchivedConflict c;
        // The first five columns are the conflict's own, so RowOf reads them; the archived side
        // reuses the same period with the draws columns at indices 5 to 8.
        c.seen = RowOf(q);
        c.archived = {q.Int(0), q.Text(5), static_cast<int32_t>(q.Int(6)), static_cast<int32_t>(q.Int(7)),
                      static_cast<int32_t>(q.Int(8))};
        out.push_back(std::move(c));
    }
    return out;
}

std::optional<ArchivedDraw> DrawArchive::Find(int game, int64_t period) const {
    // A one-period range, so the primary key allows at most one row.
    std::vector<ArchivedDraw> rows = ReadPeriods(game, period, period);
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

std::vector<ArchivedDraw> DrawArchive::Read(const char* sql, const std::function<void(sqlite3_stmt*)>& bind,
                                            int64_t expected) const {
    std::vector<ArchivedDraw> out;
    // Long reads (a backtest's) would otherwise copy their rows again at every growth.
    out.reserve(static_cast<size_t>(std::clamp<int64_t>(expected, 0, 10'000'000)));
    Statement q(db_, sql);
    // A statement that fails to prepare also yields an empty list.
    if (!q.ok()) return out;
    bind(q.get());
    while (q.Step() == SQLITE_ROW) out.push_back(RowOf(q));
    return out;
}

std::vector<ArchivedDraw> DrawArchive::ReadAll(int game) const {
    Statement count(db_, "SELECT count(*) FROM draws WHERE game = ?1");
    count.Bind(1, game);
    // Counted first only to size the reservation.
    const int64_t expected = count.Step() == SQLITE_ROW ? count.Int(0) : 0;
    return Read(
        "SELECT period, drawn_at, d1, d2, d3 FROM draws WHERE game = ?1 ORDER BY period",
        [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, game); }, expected);
}

std::vector<ArchivedDraw> DrawArchive::ReadLast(int game, int64_t count) const {
    std::vector<ArchivedDraw> rows = Read(
        "SELECT period, drawn_at, d1, d2, d3 FROM draws WHERE game = ?1 ORDER BY period DESC LIMIT ?2",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_int64(s, 1, game);
            // A negative count becomes 0, so LIMIT returns nothing instead of SQLite treating a
            // negative limit as no limit.
            sqlite3_bind_int64(s, 2, std::max<int64_t>(count, 0));
        },
        count);
    // The newest rows are read in descending order and then reversed, so the result is oldest
    // first like the other reads.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<ArchivedDraw> DrawArchive::ReadBetween(int game, std::string_view from,
                                                   std::string_view to) const {
    // drawn_at values compare as text, and the fixed YYYY-MM-DD HH:MM:SS form orders as time does,
    // so BETWEEN selects by time with both bounds included.
    return Read(
        "SELECT period, drawn_at, d1, d2, d3 FROM draws WHERE game = ?1 AND drawn_at BETWEEN ?2 AND ?3 ORDER "
        "BY period",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_int64(s, 1, game);
            sqlite3_bind_text(s, 2, from.data(), static_cast<int>(from.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, to.data(), static_cast<int>(to.size()), SQLITE_TRANSIENT);
        });
}

std::vector<ArchivedDraw> DrawArchive::ReadPeriods(int game, int64_t firstPeriod, int64_t lastPeriod) const {
    return Read(
        "SELECT period, drawn_at, d1, d2, d3 FROM draws WHERE game = ?1 AND period BETWEEN ?2 AND ?3 ORDER "
        "BY period",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_int64(s, 1, game);
            sqlite3_bind_int64(s, 2, firstPeriod);
            sqlite3_bind_int64(s, 3, lastPeriod);
        },
        lastPeriod >= firstPeriod ? std::min<int64_t>(lastPeriod - firstPeriod + 1, 1'000'000) : 0);
}

}  // namespace qivra
