/*
 * Keeps the user's saved algorithms in one enciphered file and changes that file only under a
 * lock. Reading goes through ReadWholeFile, then ParseStore, which trims, deciphers, converts GBK
 * to UTF-8 and splits lines and names; SerializeStore goes the other way. Every write passes
 * through EditStoreFile: it creates the folder, takes the lock file beside the store, rereads the
 * file, lets a caller's edit produce the new list and replaces the file, all while holding the
 * lock. SaveAlgorithmStore replaces the whole list, while UpdateStoreFile applies one StoreChange
 * to whatever the file holds at that moment, rows other programs wrote included.
 */
#include "custom/algorithm_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/atomic_file.hpp"
#include "core/file_lock.hpp"
#include "core/text.hpp"
#include "core/user_dirs.hpp"
#include "net/string_cipher.hpp"

namespace qivra {

namespace {

// Splits a line into name and formulas. Names and formulas may not contain it, so the first
// occurrence on a line is always the boundary.
constexpr std::string_view kNameSeparator = "----";
// Every row, the last included, ends with CR LF.
constexpr std::string_view kLineEnd = "\r\n";
// A store of a few thousand algorithms is well under this; anything larger is not ours.
constexpr off_t kMaxStoreBytes = 16 * 1024 * 1024;

// Builds the message as what, then the path, then the system's text for the error number in
// full-width brackets.
std::string SystemError(const std::string& what, const std::string& path, int error) {
    return what + "：" + path + "（" + std::strerror(error) + "）";
}

// Either character counts, so a lone CR or a lone LF is refused just like CR LF.
bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Text that survives the round trip through GBK and the cipher (which ends at a zero byte).
bool Storable(std::string_view text) {
    return text.find('\0') == std::string_view::npos && Utf8ToGbk(text).has_value();
}

// A deciphered store holds printable text and line ends; other control bytes mean garbage.
bool LooksLikeStoreText(std::string_view plain) {
    for (char c : plain) {
        const auto u = static_cast<unsigned char>(c);
        // Tab is the only other control byte allowed through; any other byte below 0x20 marks the
        // deciphered text as garbage.
        if (u < 0x20 && c != '\r' && c != '\n' && c != '\t') return false;
    }
    return true;
}

std::string ParentDirectory(const std::string& path) {
    // Only '/' is treated as a separator. For "store.ini" the parent is ".", for "/store.ini" it
    // is "/", and for "/a/b.ini" it is "/a".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Creates the folder and any missing parents.
bool MakeDirectories(const std::string& dir) {
    struct stat st {};
    // An existing non-folder sets errno to ENOTDIR, so the caller's SystemError names the real
    // cause.
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
    if (errno != ENOENT) return false;
    const std::string parent = ParentDirectory(dir);
    // The parent of "/" is "/" and the parent of "." is ".", so the recursion stops at the top of
    // an absolute or a relative path.
    if (parent != dir && !MakeDirectories(parent)) return false;
    // EEXIST is accepted because another program may have created the same folder between the stat
    // and the mkdir.
    return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

enum class ReadStatus { Ok, Absent, Failed };

ReadStatus ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is not an error; callers treat it as an empty list.
        if (errno == ENOENT) return ReadStatus::Absent;
        error = SystemError("无法读取算法文件", path, errno);
        return ReadStatus::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // When fstat succeeded but the path is not a regular file, errno may be zero; a folder is
        // reported as EISDIR in any case.
        const int e = errno ? errno : EISDIR;
        ::close(fd);
        error = SystemError("无法读取算法文件", path, S_ISDIR(st.st_mode) ? EISDIR : e);
        return ReadStatus::Failed;
    }
    // The size is checked up front and again while reading, because the file can grow after fstat.
    if (st.st_size > kMaxStoreBytes) {
        ::close(fd);
        error = "算法文件过大，不是本软件的算法文件：" + path;
        return ReadStatus::Failed;
    }
    bytes.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is retried rather than reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            error = SystemError("无法读取算法文件", path, e);
            return ReadStatus::Failed;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
        if (bytes.size() > static_cast<size_t>(kMaxStoreBytes)) {
            ::close(fd);
            error = "算法文件过大，不是本软件的算法文件：" + path;
            return ReadStatus::Failed;
        }
    }
    ::close(fd);
    return ReadStatus::Ok;
}

}  // namespace

std::array<std::string, 3> SplitAlgorithmText(std::string_view algorithmText) {
    std::array<std::string, 3> out;
    const std::vector<std::string> pieces = SplitText(algorithmText, "|");
    // Extra pieces after the third are dropped, and missing ones stay empty: "a|b" gives "a", "b"
    // and "".
    for (size_t i = 0; i < out.size() && i < pieces.size(); ++i) out[i] = pieces[i];
    return out;
}

std::string JoinAlgorithmText(const std::array<std::string, 3>& formulas) {
    // Empty formulas still get their bars, so "a", "" and "" becomes "a||".
    return formulas[0] + "|" + formulas[1] + "|" + formulas[2];
}

std::string ValidateAlgorithmName(std::string_view name) {
    if (name.find(kNameSeparator) != std::string_view::npos) return "算法名称不能包含“----”";
    // "a-" + "----" reads back as "a" and "-…": the separator would be found one place early.
    if (!name.empty() && name.back() == '-') return "算法名称不能以“-”结尾";
    if (HasLineBreak(name)) return "算法名称不能包含换行";
    if (!Storable(name)) return "算法名称含有无法保存的字符";
    return {};
}

std::string ValidateAlgorithm(const CustomAlgorithm& algorithm) {
    if (std::string error = ValidateAlgorithmName(algorithm.name); !error.empty()) return error;
    const std::string_view text = algorithm.algorithmText;
    // A formula containing the separator would be split into the name on reading, and a line break
    // would start a new row.
    if (text.find(kNameSeparator) != std::string_view::npos || HasLineBreak(text) || !Storable(text))
        return "算法公式含有无法保存的内容（“----”、换行或无法保存的字符）";
    return {};
}

std::optional<std::string> SerializeStore(const AlgorithmList& rows) {
    std::string plain;
    for (const CustomAlgorithm& row : rows) {
        // One unstorable row refuses the whole list, so nothing partial is ever written.
        if (!ValidateAlgorithm(row).empty()) return std::nullopt;
        plain += row.name;
        plain += kNameSeparator;
        plain += row.algorithmText;
        plain += kLineEnd;
    }
    // An empty list is written as an empty file without enciphering, which ParseStore reads back
    // as no rows.
    if (plain.empty()) return std::string();
    const std::optional<std::string> gbk = Utf8ToGbk(plain);
    if (!gbk) return std::nullopt;
    return Encipher(*gbk, kStoredTextKey);
}

StoreLoadResult ParseStore(std::string_view fileBytes) {
    StoreLoadResult result;
    const std::string stored = Trim(fileBytes);  // an editor's trailing line end is harmless
    // An empty or blank file is an empty list with no error.
    if (stored.empty()) return result;
    const std::optional<std::string> gbk = Decipher(stored, kStoredTextKey);
    if (!gbk) {
        result.error = "算法文件已损坏，无法解密";
        return result;
    }
    const std::optional<std::string> plain = GbkToUtf8(*gbk);
    // A wrong key or a damaged file may still decipher and convert; the control-byte test catches
    // most such cases.
    if (!plain || !LooksLikeStoreText(*plain)) {
        result.error = "算法文件已损坏，内容无法识别";
        return result;
    }
    for (const std::string& line : SplitText(*plain, kLineEnd)) {
        const std::vector<std::string> pieces = SplitText(line, kNameSeparator);
        CustomAlgorithm row;
        // A line without the separator becomes a row with that name and an empty algorithm text.
        if (!pieces.empty()) row.name = pieces[0];
        if (pieces.size() > 1) row.algorithmText = pieces[1];
        result.rows.push_back(std::move(row));
    }
    return result;
}

StoreLoadResult LoadStoreFile(const std::string& path) {
    StoreLoadResult result;
    std::string bytes;
    switch (ReadWholeFile(path, bytes, result.error)) {
        // An absent file returns an empty list with no error.
        case ReadStatus::Absent:
            return result;
        // ReadWholeFile has already written the error into result.error.
        case ReadStatus::Failed:
            return result;
        case ReadStatus::Ok:
            break;
    }
    result = ParseStore(bytes);
    // The path is appended so the message says which file is damaged.
    if (!result.ok()) result.error += "：" + path;
    return result;
}

namespace {

// Why rows cannot be written: the first refused row's reason.
std::string UnstorableReason(const AlgorithmList& rows) {
    // Only reached after SerializeStore refused the list; if every row validates, the GBK
    // conversion of the joined text is what failed.
    for (const CustomAlgorithm& row : rows)
        if (std::string e = ValidateAlgorithm(row); !e.empty()) return e;
    return "算法含有无法保存的字符";
}

// The store's read-modify-write under its lock. edit gets the rows on disk (none for an absent
// or agreed-to-lose damaged file) and gives the rows to write, or nullopt to leave the file.
StoreUpdateResult EditStoreFile(const std::string& path, bool replaceDamaged,
                                std::chrono::milliseconds lockWait,
                                const std::function<std::optional<AlgorithmList>(const AlgorithmList&)>& edit,
                                const StoreCompanion& companion = {}) {
    StoreUpdateResult result;
    const std::string dir = ParentDirectory(path);
    if (!MakeDirectories(dir)) {
        result.error = SystemError("无法创建算法文件夹", dir, errno);
        return result;
    }
    FileLock lock;
    // The lock is taken before the file is read, so no other program can write between this read
    // and this write.
    if (const int error = lock.Acquire(StoreLockPath(path), lockWait); error != 0) {
        result.error = error == EWOULDBLOCK ? "算法文件正被另一个程序修改，请稍后再试：" + path
                                            : SystemError("无法锁定算法文件", StoreLockPath(path), error);
        return result;
    }

    std::string old;
    std::string readError;
    const ReadStatus existing = ReadWholeFile(path, old, readError);
    if (existing == ReadStatus::Failed) {
        result.error = readError;
        return result;
    }
    AlgorithmList current;
    if (existing == ReadStatus::Ok) {
        StoreLoadResult loaded = ParseStore(old);
        // A damaged file is only dropped when replaceDamaged is set; the edit then starts from an
        // empty list.
        if (!loaded.ok() && !replaceDamaged) {
            result.error = "算法文件已损坏，为免丢失未被覆盖：" + path;
            return result;
        }
        current = std::move(loaded.rows);
    }
    std::optional<AlgorithmList> next = edit(current);
    // Nothing to write, but the caller still gets the rows on disk and the companion still runs,
    // so files that go with the store stay in step with it.
    if (!next) {
        result.rows = std::move(current);
        if (companion) companion(result.rows);
        return result;
    }
    const std::optional<std::string> bytes = SerializeStore(*next);
    // The edit's result is checked again here because it may include rows read back from disk, not
    // only the caller's.
    if (!bytes) {
        result.error = UnstorableReason(*next);
        return result;
    }
    mode_t mode = 0644;
    // The old file's permission bits are kept (07777 keeps setuid, setgid and sticky too); a new
    // file gets 0644.
    if (struct stat st{}; existing == ReadStatus::Ok && ::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    if (const int error = ReplaceFileAtomically(path, *bytes, mode); error != 0) {
        result.error = SystemError("无法保存算法文件", path, error);
        return result;
    }
    result.rows = std::move(*next);
    if (companion) companion(result.rows);
    return result;
}

}  // namespace

std::string StoreLockPath(const std::string& path) { return path + ".lock"; }

SaveResult SaveAlgorithmStore(const std::string& path, const AlgorithmList& rows, bool replaceDamaged,
                              std::chrono::milliseconds lockWait) {
    SaveResult result;
    // Refused before anything is touched, the folder included.
    if (!SerializeStore(rows)) {
        result.error = UnstorableReason(rows);
        return result;
    }
    result.error =
        EditStoreFile(path, replaceDamaged, lockWait, [&rows](const AlgorithmList&) { return rows; }).error;
    return result;
}

std::optional<AlgorithmList> ApplyStoreChange(const AlgorithmList& rows, const StoreChange& change) {
    AlgorithmList next = rows;
    switch (change.kind) {
        case StoreChange::Kind::Add:
            next.push_back(change.row);
            return next;
        case StoreChange::Kind::Clear:
            next.clear();
            return next;
        case StoreChange::Kind::Remove: {
            auto chosen = next.end();
            int seen = 0;
            for (auto it = next.begin(); it != next.end(); ++it) {
                // With rows A, B, A and occurrence 1, the first A makes seen 1 and the loop goes
                // on; the second A is chosen and then breaks, so index 2 is erased.
                if (!(*it == change.row)) continue;
                chosen = it;
                // When the count is never reached, including for a negative occurrence, chosen is
                // left at the last equal row.
                if (seen++ == change.occurrence) break;
            }
            if (chosen == next.end()) return std::nullopt;
            next.erase(chosen);
            return next;
        }
    }
    // Reached only for a kind outside the three enumerators.
    return std::nullopt;
}

StoreUpdateResult UpdateStoreFile(const std::string& path, const StoreChange& change, bool replaceDamaged,
                                  std::chrono::milliseconds lockWait, const StoreCompanion& companion) {
    // Only an added row is new text. It is checked before any folder or lock is touched, and the
    // reply carries no rows.
    if (change.kind == StoreChange::Kind::Add)
        if (std::string why = ValidateAlgorithm(change.row); !why.empty()) return {{}, why};
    return EditStoreFile(
        path, replaceDamaged, lockWait,
        [&change](const AlgorithmList& rows) { return ApplyStoreChange(rows, change); }, companion);
}

std::string DefaultStorePath(const std::string& programDir) {
    // The program folder is used only when it is writable.
    if (!programDir.empty() && ::access(programDir.c_str(), W_OK) == 0)
        return (programDir.back() == '/' ? programDir : programDir + "/") + std::string(kStoreFileName);
    const std::filesystem::path folder = UserDataFolder();
    if (folder.empty()) {  // nowhere better to go
        // With no user data folder, a read-only "/opt/q" gives "/opt/q/Qivra28/QivraData.ini", and
        // an empty programDir gives "./Qivra28/QivraData.ini".
        const std::string base = programDir.empty() ? std::string(".") : programDir;
        return base + (base.back() == '/' ? "" : "/") + "Qivra28/" + std::string(kStoreFileName);
    }
    return (folder / kStoreFileName).string();
}

}  // namespace qivra
