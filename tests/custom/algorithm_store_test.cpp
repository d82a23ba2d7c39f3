/*
 * Tests the custom-algorithm store, whose rows are a name plus three formulas joined by '|'. Rows
 * are serialized to enciphered text made only of uppercase hexadecimal digits, parsed back,
 * validated, and saved to or loaded from a file. StoreFileTest gives each file test a fresh folder
 * made by mkdtemp, with a store path inside it. The file tests check several rules: a save leaves
 * nothing behind but the store's lock file, a damaged or failed store keeps its old bytes, and
 * UpdateStoreFile applies a StoreChange to what the file holds when it is called.
 */
#include "custom/algorithm_store.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/text.hpp"
#include "net/string_cipher.hpp"

namespace qivra {
namespace {

namespace fs = std::filesystem;

class StoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so it gets the string's own buffer, which
        // then holds the name of the created folder.
        std::string pattern = (fs::temp_directory_path() / "qivra_store_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "QivraData.ini").string();
    }
    void TearDown() override {
        std::error_code ec;
        // Owner rights are added back first because FailedSaveReportsAndKeepsTheOldFile leaves the
        // folder read-and-execute only, and remove_all could not delete its entries otherwise. The
        // error_code overloads keep TearDown from throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Counts only the folder's direct entries, so a subfolder counts as one.
    size_t EntryCount() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

    fs::path dir_;
    std::string path_;
};

// Two rows share a name, so a round trip shows that duplicates are kept in order and not merged.
const std::vector<CustomAlgorithm> kRows = {
    {"Qivra超神算法", "[1]+[8]+[9]+[12]/[8]*[6]|[9]+[5]+2+[2]|[1]*[9]+[5]/[2]+[10]"},
    {"同名", "[1]|[2]|[3]"},
    {"同名", "[4]|[5]|[6]"},
};

TEST(AlgorithmStore, RoundTripsThroughEncipheredGbk) {
    const auto bytes = SerializeStore(kRows);
    ASSERT_TRUE(bytes);
    // Every serialized character is an uppercase hex digit.
    EXPECT_EQ(bytes->find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // The plain text is GBK, one "name----f1|f2|f3" line per row, each ended by CR LF.
    std::string expectedPlain;
    for (const auto& r : kRows) expectedPlain += r.name + "----" + r.algorithmText + "\r\n";
    EXPECT_EQ(Decipher(*bytes, kStoredTextKey), Utf8ToGbk(expectedPlain));

    const StoreLoadResult loaded = ParseStore(*bytes);
    EXPECT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_EQ(loaded.rows, kRows);

    // An empty list serializes to an empty string, and an empty text parses to no rows without
    // error, so an empty file is a valid store.
    EXPECT_EQ(SerializeStore({}), std::string());
    EXPECT_TRUE(ParseStore("").ok());
    EXPECT_TRUE(ParseStore("").rows.empty());
}

TEST(AlgorithmStore, ShortLinesLoadWithMissingPiecesEmpty) {
    // Pieces are split at "----": a line with no separator is a name alone, "a----b----…" keeps
    // only "a" and "b", and "----|[5]|" gives an empty name.
    const std::string plain =
        *Utf8ToGbk("仅有名称\r\na----b----[1]|[2]|[3]\r\nx----[1]|[2]\r\n----|[5]|\r\n");
    const StoreLoadResult loaded = ParseStore(Encipher(plain, kStoredTextKey));
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    const std::vector<CustomAlgorithm> expected = {
        {"仅有名称", ""}, {"a", "b"}, {"x", "[1]|[2]"}, {"", "|[5]|"}};
    EXPECT_EQ(loaded.rows, expected);

    using A = std::array<std::string, 3>;
    // Missing formulas are padded with empty strings, and joining writes empty pieces as nothing
    // between the bars.
    EXPECT_EQ(SplitAlgorithmText("[1]|[2]|[3]"), (A{"[1]", "[2]", "[3]"}));
    EXPECT_EQ(SplitAlgorithmText("[1]|[2]"), (A{"[1]", "[2]", ""}));
    EXPECT_EQ(SplitAlgorithmText("|[5]|"), (A{"", "[5]", ""}));
    EXPECT_EQ(SplitAlgorithmText(""), (A{"", "", ""}));
    EXPECT_EQ(JoinAlgorithmText(A{"[1]", "", "[3]"}), "[1]||[3]");
}

TEST(AlgorithmStore, RefusesWhatWouldNotReloadTheSame) {
    // Each bad name breaks the line format: it holds the separator or a line break, ends in '-'
    // (which would run into "----"), holds invalid UTF-8 or a character GBK cannot hold, or holds
    // a NUL.
    for (const char* bad : {"a----b", "a\r\nb", "a\nb", "算法-", "bad\xff", "smile\xf0\x9f\x98\x80", "nul"}) {
        std::string name = bad;
        // A C string stops at its NUL, so the "nul" placeholder is replaced by a three-byte string
        // built with an explicit length.
        if (name == "nul") name = std::string("a\0b", 3);
        EXPECT_NE(ValidateAlgorithmName(name), "") << bad;
        // One refused row makes SerializeStore refuse the whole list.
        EXPECT_EQ(SerializeStore({{name, "[1]|[2]|[3]"}}), std::nullopt) << bad;
    }
    // Dashes are allowed inside or at the start of a name as long as no four of them run together,
    // and an empty name is allowed.
    for (const char* good : {"", "a-b", "-a", "Qivra超神算法", "a---b"})
        EXPECT_EQ(ValidateAlgorithmName(good), "") << good;
    // Formula text is refused for the separator or a line break too, but a leading '-' is fine.
    EXPECT_NE(ValidateAlgorithm({"ok", "[1]----[2]|[3]|[4]"}), "");
    EXPECT_NE(ValidateAlgorithm({"ok", "[1]|[2]\r\n|[3]"}), "");
    EXPECT_EQ(ValidateAlgorithm({"ok", "-[1]|[2]|[3]"}), "");
}

TEST_F(StoreFileTest, SavesLoadsAndClears) {
    // A store file that does not exist loads as an empty store, not as an error.
    EXPECT_TRUE(LoadStoreFile(path_).ok());  // absent: empty, no error
    EXPECT_TRUE(LoadStoreFile(path_).rows.empty());

    ASSERT_TRUE(SaveAlgorithmStore(path_, kRows).ok());
    EXPECT_EQ(Read(path_), *SerializeStore(kRows));
    EXPECT_EQ(LoadStoreFile(path_).rows, kRows);

    // A save killed midway left its temporary file; the next save removes it, and only it.
    Write(dir_ / "QivraData.ini.qivra-tmp-k1lL3d", Read(path_).substr(0, 10));
    Write(dir_ / "QivraData.ini.backup", Read(path_));
    ASSERT_TRUE(SaveAlgorithmStore(path_, {}).ok());
    EXPECT_TRUE(fs::exists(path_));
    EXPECT_EQ(fs::file_size(path_), 0u);
    EXPECT_TRUE(LoadStoreFile(path_).ok());
    EXPECT_TRUE(LoadStoreFile(path_).rows.empty());
    // The three entries are the store, the backup and the lock file.
    EXPECT_EQ(EntryCount(), 3u) << "no temporary file stays behind, only the store's lock file";
    EXPECT_EQ(LoadStoreFile((dir_ / "QivraData.ini.backup").string()).rows, kRows);

    // A missing folder is created.
    const std::string nested = (dir_ / "Qivra28" / "QivraData.ini").string();
    // The "Qivra28" parent folder does not exist before this save.
    ASSERT_TRUE(SaveAlgorithmStore(nested, kRows).ok());
    EXPECT_EQ(LoadStoreFile(nested).rows, kRows);
}

TEST_F(StoreFileTest, DamagedStoreIsReportedAndNeverOverwrittenSilently) {
    // The cipher text itself is well formed, but its plain bytes are not GBK, so the damage is
    // only seen after deciphering.
    const std::string garbledGbk = Encipher(std::string("\x81\x20\x81\x20", 4), kStoredTextKey);
    for (const std::string& damaged :
         {std::string("ABC"), std::string("ZZ"), std::string("12G4"), garbledGbk}) {
        Write(path_, damaged);
        const StoreLoadResult loaded = LoadStoreFile(path_);
        EXPECT_FALSE(loaded.ok()) << damaged;
        EXPECT_TRUE(loaded.rows.empty());
        // Without replaceDamaged, the save is refused and the damaged bytes stay as they were.
        const SaveResult saved = SaveAlgorithmStore(path_, kRows);
        EXPECT_FALSE(saved.ok()) << damaged;
        EXPECT_EQ(Read(path_), damaged);
    }
    EXPECT_TRUE(SaveAlgorithmStore(path_, kRows, /*replaceDamaged=*/true).ok());
    EXPECT_EQ(LoadStoreFile(path_).rows, kRows);

    // A line end added by an editor does not make the store damaged.
    Write(path_, *SerializeStore(kRows) + "\r\n");
    EXPECT_EQ(LoadStoreFile(path_).rows, kRows);
}

TEST_F(StoreFileTest, FailedSaveReportsAndKeepsTheOldFile) {
    ASSERT_TRUE(SaveAlgorithmStore(path_, kRows).ok());
    const std::string before = Read(path_);

    // A refused row.
    EXPECT_FALSE(SaveAlgorithmStore(path_, {{"a----b", "[1]|[2]|[3]"}}).ok());
    EXPECT_EQ(Read(path_), before);

    // The path is a folder; the parent is a file.
    const fs::path folder = dir_ / "folder";
    fs::create_directory(folder);
    // The target is a folder, so the save fails and the folder is left in place.
    EXPECT_FALSE(SaveAlgorithmStore(folder.string(), kRows).ok());
    EXPECT_TRUE(fs::is_directory(folder));
    // The parent of this path is the store file itself.
    EXPECT_FALSE(SaveAlgorithmStore((fs::path(path_) / "QivraData.ini").string(), kRows).ok());
    EXPECT_EQ(Read(path_), before);
    EXPECT_FALSE(LoadStoreFile(folder.string()).ok());

    // Root ignores permission bits, so a read-only folder would not make this save fail.
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not bind root";
    // Without write permission on the folder, no temporary file can be made there; the error must
    // name the store path.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    const SaveResult saved = SaveAlgorithmStore(path_, {});
    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.error.find(path_), std::string::npos);
    EXPECT_EQ(Read(path_), before);
}

// Remove(row, n) drops the n-th row equal to row, counting from 0, and takes the last one when
// there are fewer. When no row is equal, it gives nullopt, which means there is nothing to write.
// Add always appends.
TEST(AlgorithmStore, ChangesApplyToTheListGiven) {
    const CustomAlgorithm a{"甲", "[1]|[2]|[3]"};
    const CustomAlgorithm b{"乙", "[4]|[5]|[6]"};
    const CustomAlgorithm a2{"甲", "[7]|[8]|[9]"};
    using Rows = std::vector<CustomAlgorithm>;
    struct Case {
        const char* what;
        Rows before;
        StoreChange change;
        std::optional<Rows> after;
    };
    const Case cases[] = {
        {"add appends, a repeated name too", {a, b}, StoreChange::Add(a2), Rows{a, b, a2}},
        {"add to nothing", {}, StoreChange::Add(b), Rows{b}},
        {"remove by name and formulas", {a, a2, b}, StoreChange::Remove(a2), Rows{a, b}},
        {"remove the second of equal rows", {a, b, a}, StoreChange::Remove(a, 1), Rows{a, b}},
        {"remove the first of equal rows", {a, b, a}, StoreChange::Remove(a, 0), Rows{b, a}},
        {"fewer equal rows than counted: the last", {a, b}, StoreChange::Remove(a, 3), Rows{b}},
        {"a row already gone leaves the list", {a, b}, StoreChange::Remove(a2), std::nullopt},
        {"clear", {a, b}, StoreChange::Clear(), Rows{}},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyStoreChange(c.before, c.change), c.after) << c.what;
}

TEST_F(StoreFileTest, UpdatesApplyToTheFileAsItIsNow) {
    ASSERT_TRUE(SaveAlgorithmStore(path_, kRows).ok());
    const std::string before = Read(path_);

    // A list read earlier does not matter: the change is made to what the file holds.
    const CustomAlgorithm added{"新", "[1]+[2]|[3]|[4]"};
    // r.rows holds the list after the change, which is the file's rows plus the added one.
    StoreUpdateResult r = UpdateStoreFile(path_, StoreChange::Add(added));
    ASSERT_TRUE(r.ok()) << r.error;
    std::vector<CustomAlgorithm> expected = kRows;
    expected.push_back(added);
    EXPECT_EQ(r.rows, expected);
    EXPECT_EQ(LoadStoreFile(path_).rows, expected);

    // Taking it out again gives the old file byte for byte; a row already gone writes nothing.
    r = UpdateStoreFile(path_, StoreChange::Remove(added));
    ASSERT_TRUE(r.ok()) << r.error;
    // Serialization depends only on the rows, so removing the added row restores the earlier bytes
    // exactly.
    EXPECT_EQ(Read(path_), before);
    const auto modified = fs::last_write_time(path_);
    // Removing a row that is no longer there still succeeds and reports the current rows; the
    // unchanged write time shows the file was not rewritten.
    r = UpdateStoreFile(path_, StoreChange::Remove(added));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.rows, kRows);
    EXPECT_EQ(fs::last_write_time(path_), modified);

    // Refused rows touch nothing.
    EXPECT_FALSE(UpdateStoreFile(path_, StoreChange::Add({"a----b", "[1]|[2]|[3]"})).ok());
    EXPECT_EQ(Read(path_), before);

    r = UpdateStoreFile(path_, StoreChange::Clear());
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(fs::file_size(path_), 0u);

    // The lock file stays beside the store; nothing else does.
    EXPECT_TRUE(fs::exists(StoreLockPath(path_)));
    // The two entries are the store and its lock file.
    EXPECT_EQ(EntryCount(), 2u);
}

TEST_F(StoreFileTest, UpdatesLeaveADamagedStoreUnlessTheUserAgreed) {
    // The text starts like hex but ends in characters that are not hex digits, so the store is
    // damaged.
    const std::string damaged = "0123456789ABCDEFXYZ";
    Write(path_, damaged);
    for (const StoreChange& change : {StoreChange::Add({"新", "[1]|[2]|[3]"}), StoreChange::Clear()}) {
        const StoreUpdateResult r = UpdateStoreFile(path_, change);
        EXPECT_FALSE(r.ok());
        // The error must contain the marker word the test searches for, whatever change was asked
        // for.
        EXPECT_NE(r.error.find("损坏"), std::string::npos) << r.error;
        EXPECT_EQ(Read(path_), damaged);
    }
    const StoreUpdateResult r =
        UpdateStoreFile(path_, StoreChange::Add({"新", "[1]|[2]|[3]"}), /*replaceDamaged=*/true);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(LoadStoreFile(path_).rows, (std::vector<CustomAlgorithm>{{"新", "[1]|[2]|[3]"}}));
}

TEST_F(StoreFileTest, DefaultPathBesideTheProgramOrInTheUserDataFolder) {
    // An existing folder gets the store file directly inside it.
    EXPECT_EQ(DefaultStorePath(dir_.string()), (dir_ / "QivraData.ini").string());

    // The value is copied before setenv runs, because setenv may invalidate the pointer getenv
    // returned.
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string missing = (dir_ / "no" / "such").string();
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    // When the folder is missing, the store goes to "Qivra28" under XDG_DATA_HOME.
    EXPECT_EQ(DefaultStorePath(missing), "/xdg/data/Qivra28/QivraData.ini");
    ::unsetenv("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset, the fallback is HOME/.local/share, which is checked only when HOME
    // is an absolute path.
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        EXPECT_EQ(DefaultStorePath(missing), std::string(home) + "/.local/share/Qivra28/QivraData.ini");
    }
    // If the variable was unset at first, it stays unset from the unsetenv call above.
    if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

}  // namespace
}  // namespace qivra
