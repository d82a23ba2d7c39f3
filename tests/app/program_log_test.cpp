// The log a user can send: where it goes, what a line holds, the cap and the older file,
// --verbose, and a state folder that cannot be written.
#include "app/program_log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/log_categories.hpp"
#include "core/log.hpp"
#include "program_fixture.hpp"

namespace qivra {
namespace {

namespace fs = std::filesystem;

// Gives each line without its newline; a file that cannot be opened gives an empty vector, because
// getline fails at once on a stream that never opened.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What a FILE* standing in for standard error received.
std::string ReadBack(std::FILE* file) {
    // Flushing first pushes out anything still buffered in the FILE*, and rewinding is needed
    // because the log's writes left the position at the end, where a read would find nothing.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    // Reads 4096-byte chunks until fread returns 0, which happens at end of file and on an error
    // alike.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    return text;
}

// Each test gets its own XDG_STATE_HOME and a stand-in for standard error.
class ProgramLogTest : public ::testing::Test {
protected:
    // qputenv changes the environment of the whole process, so the previous XDG_STATE_HOME is kept
    // here and put back in TearDown; otherwise one test's folder would leak into the tests after
    // it.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        state_ = fs::path(dir_.path().toStdString());
        // Keeps whether the variable was set at all, not only its value, so TearDown can unset it
        // when it was absent instead of leaving it set to an empty value.
        saved_ = qEnvironmentVariableIsSet("XDG_STATE_HOME") ? std::optional(qgetenv("XDG_STATE_HOME"))
                                                             : std::nullopt;
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir_.path()));
        // tmpfile opens an anonymous read-write file that is removed on close, so ReadBack can
        // rewind it and read back what the log echoed.
        echo_ = std::tmpfile();
        ASSERT_NE(echo_, nullptr);
    }
    void TearDown() override {
        if (saved_) {
            qputenv("XDG_STATE_HOME", *saved_);
        } else {
            qunsetenv("XDG_STATE_HOME");
        }
        std::fclose(echo_);
    }
    // Only echo is set here; capBytes and verbose keep ProgramLog's defaults unless a test changes
    // them.
    LogOptions Options() const {
        LogOptions options;
        options.echo = echo_;
        return options;
    }
    // The path the tests expect the log to use: qivra28.log inside a Qivra28 folder under the
    // state home.
    fs::path LogFile() const { return state_ / "Qivra28" / "qivra28.log"; }

    QTemporaryDir dir_;
    fs::path state_;
    std::optional<QByteArray> saved_;
    std::FILE* echo_ = nullptr;
};

TEST_F(ProgramLogTest, EveryLineHasTimeLevelAndCategoryAndStaysOneLine) {
    {
        // The log lives only in this block, so the file is complete and the log's handler is gone
        // before the line logged after the block.
        ProgramLog log(Options());
        EXPECT_EQ(log.FilePath(), LogFile());
        qCInfo(lcFeed) << "game" << 0 << "feed: 110 draws";
        LogWarning(kLogNet, "GET http://127.0.0.1:1/feed: failed");  // from a layer without Qt
        // The carriage return, line feed and copied timestamp check that LogText escapes line
        // breaks into a literal backslash r and backslash n, so a message cannot begin a second,
        // forged line; the expected pattern matches those backslashes.
        qCWarning(lcArchive).noquote()
            << "archive" << LogText("x\r\n2030-01-01 00:00:00.000 +0000 INFO  qivra.app: forged");
        qCWarning(lcApp).noquote() << "a message of Qt's\nwith a line break";
        // 5000 characters exceed kLogTextCap, so the line is expected to hold exactly kLogTextCap
        // y's followed by an ellipsis.
        qCInfo(lcStore).noquote() << LogText(std::string(5000, 'y'));
    }
    // Written after the ProgramLog is destroyed; the count of exactly five lines below shows it
    // never reached the file.
    qCInfo(lcFeed) << "after the log is gone";  // back to Qt's own handler, not the file

    const std::vector<std::string> lines = ReadLines(LogFile());
    ASSERT_EQ(lines.size(), 5u);
    // A date, a time with milliseconds and a signed four-digit offset, then one space; each
    // expected line starts with it, followed by a level padded to five characters.
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [+-]\d{4} )";
    const std::string expected[] = {
        stamp + R"(INFO  qivra\.feed: game 0 feed: 110 draws)",
        stamp + R"(WARN  qivra\.net: GET http://127\.0\.0\.1:1/feed: failed)",
        stamp +
            R"(WARN  qivra\.archive: archive x\\r\\n2030-01-01 00:00:00\.000 \+0000 INFO  qivra\.app: forged)",
        stamp + R"(WARN  qivra\.app: a message of Qt's\\nwith a line break)",
        stamp + "INFO  qivra\\.store: y{" + std::to_string(kLogTextCap) + "}…",
    };
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << lines[i];
    EXPECT_EQ(ReadBack(echo_), "") << "without --verbose the program's lines stay in the file";
}

TEST_F(ProgramLogTest, TheFileStaysUnderItsCapWithOneOlderFile) {
    constexpr int64_t kCap = 4096;
    LogOptions options = Options();
    options.capBytes = kCap;
    // Each line carries a stamp, level, category, number and 40 x's, so 400 of them are several
    // times the 4096-byte cap and the file rotates more than once.
    constexpr int kLines = 400;  // about ten times the cap
    {
        ProgramLog log(options);
        for (int i = 0; i < kLines; ++i)
            qCInfo(lcNet).noquote() << "line" << i << QString(40, QLatin1Char('x'));
    }
    // operator+= on a path appends to the file name itself, giving qivra28.log.1 rather than a new
    // path component.
    const fs::path older = fs::path(LogFile()) += ".1";
    ASSERT_TRUE(fs::exists(older));
    EXPECT_LE(static_cast<int64_t>(fs::file_size(LogFile())), kCap);
    EXPECT_LE(static_cast<int64_t>(fs::file_size(older)), kCap);
    // More than half the cap in the older file shows the current file is rotated only when the
    // next line would not fit, not early.
    EXPECT_GT(static_cast<int64_t>(fs::file_size(older)), kCap / 2) << "rotated only when full";
    // Exactly two entries in the folder: rotation keeps a single older file and replaces any
    // earlier one.
    EXPECT_EQ(std::distance(fs::directory_iterator(LogFile().parent_path()), fs::directory_iterator()), 2);

    // The two files hold the newest lines without a gap, the last one written last.
    std::vector<std::string> lines = ReadLines(older);
    const std::vector<std::string> current = ReadLines(LogFile());
    lines.insert(lines.end(), current.begin(), current.end());
    ASSERT_FALSE(lines.empty());
    const std::regex number(R"(.* line (\d+) x+)");
    std::smatch first;
    ASSERT_TRUE(std::regex_match(lines.front(), first, number)) << lines.front();
    // The first surviving number can be anything, since earlier rotations dropped the oldest
    // lines; from there each line must carry the next number.
    int expected = std::stoi(first[1]);
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, number)) << line;
        EXPECT_EQ(std::stoi(m[1]), expected++);
    }
    EXPECT_EQ(expected, kLines);

    // A later run appends to what is there and rotates on the same rule.
    {
        // A second ProgramLog on the same path adds to the existing file and keeps to the same
        // cap.
        ProgramLog log(options);
        qCInfo(lcApp) << "next run";
    }
    EXPECT_TRUE(ReadLines(LogFile()).back().ends_with("qivra.app: next run"));
    EXPECT_LE(static_cast<int64_t>(fs::file_size(LogFile())), kCap);
}

TEST_F(ProgramLogTest, VerboseWritesEveryLineToStandardErrorAsWell) {
    LogOptions options = Options();
    options.verbose = true;
    {
        ProgramLog log(options);
        qCInfo(lcWorker) << "network worker started";
        LogInfo(kLogArchive, "merged");
    }
    const std::vector<std::string> file = ReadLines(LogFile());
    std::istringstream echoed(ReadBack(echo_));
    std::vector<std::string> echoedLines;
    for (std::string line; std::getline(echoed, line);) echoedLines.push_back(line);
    ASSERT_EQ(file.size(), 2u);
    // The echoed text must equal the file line for line, stamp and format included.
    EXPECT_EQ(echoedLines, file);
    EXPECT_TRUE(file[0].ends_with("INFO  qivra.worker: network worker started"));
}

TEST_F(ProgramLogTest, QtsOwnWarningsStillReachStandardError) {
    {
        ProgramLog log(Options());
        // A warning with no category of the program's: it is expected on the echo stream as Qt's
        // bare text with no stamp, while it still counts among the two lines in the file.
        qWarning("QWidget: something Qt says");
        qCInfo(lcApp) << "ours";
    }
    EXPECT_EQ(ReadBack(echo_), "QWidget: something Qt says\n");
    EXPECT_EQ(ReadLines(LogFile()).size(), 2u);
}

TEST_F(ProgramLogTest, AStateFolderThatCannotBeWrittenMeansNoFileLogSaidOnce) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& state)> spoil;
    } cases[] = {
        {"the state folder is a file",
         [](const fs::path& state) { std::ofstream(state / "Qivra28") << "x"; }},
        {"the log is a folder",
         [](const fs::path& state) { fs::create_directories(state / "Qivra28" / "qivra28.log"); }},
        // Opening a FIFO for writing would wait for a reader for ever.
        {"the log is a FIFO",
         [](const fs::path& state) {
             fs::create_directories(state / "Qivra28");
             ASSERT_EQ(::mkfifo((state / "Qivra28" / "qivra28.log").c_str(), 0600), 0);
         }},
        {"the log is a link",
         [](const fs::path& state) {
             fs::create_directories(state / "Qivra28");
             // The link points at a file that does not exist; the last check in the loop expects
             // the log not to follow it and create that file.
             fs::create_symlink(state / "elsewhere.log", state / "Qivra28" / "qivra28.log");
         }},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const fs::path state(dir.path().toStdString());
        // Each case points the state home at its own folder; the fixture's TearDown restores the
        // original value afterwards.
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.path()));
        c.spoil(state);
        std::FILE* echo = std::tmpfile();
        LogOptions options;
        options.echo = echo;
        {
            ProgramLog log(options);
            // An empty FilePath is how ProgramLog shows that it has no file.
            EXPECT_EQ(log.FilePath(), fs::path()) << c.what;
            // Four warnings are logged, yet the pattern below allows only one line on the echo
            // stream: the failure to open is told once, and the warnings themselves are not
            // echoed.
            for (int i = 0; i < 3; ++i) qCWarning(lcFeed) << "feed refused";
            LogWarning(kLogNet, "fetch failed");
        }
        const std::string told = ReadBack(echo);
        std::fclose(echo);
        // The parenthesised reason must be present, but its text is not checked.
        EXPECT_TRUE(std::regex_match(
            told, std::regex(R"(qivra28: no log file: cannot write .*qivra28\.log \(.+\)\n)")))
            << c.what << ": " << told;
        EXPECT_FALSE(fs::exists(state / "elsewhere.log")) << c.what;
    }
}

TEST_F(ProgramLogTest, WorkersLogAtTheSameTimeWithoutLosingOrMixingLines) {
    LogOptions options = Options();
    // With four workers writing 300 lines each, at roughly seventy bytes a line, the total passes
    // 64 KiB, so a rotation can happen and the older file is read as well.
    options.capBytes = 64 * 1024;
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    {
        ProgramLog log(options);
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([t] {
                for (int i = 0; i < kLines; ++i) {
                    // Even lines go through LogInfo and odd lines through Qt's logging, so both
                    // entry points write to the same file at once.
                    if (i % 2 == 0) {
                        LogInfo(kLogWorker, "worker " + std::to_string(t) + " line " + std::to_string(i));
                    } else {
                        qCInfo(lcWorker).noquote() << "worker" << t << "line" << i;
                    }
                }
            });
        for (std::thread& w : workers) w.join();
    }
    // When no rotation happened there is no .1 file and ReadLines returns an empty vector, leaving
    // only the current file's lines.
    std::vector<std::string> lines = ReadLines(fs::path(LogFile()) += ".1");
    const std::vector<std::string> current = ReadLines(LogFile());
    lines.insert(lines.end(), current.begin(), current.end());
    // regex_match covers the whole line, so it fails when text from two workers was mixed into a
    // single line.
    const std::regex whole(R"(.* INFO  qivra\.worker: worker (\d) line (\d+))");
    // -1 marks a worker whose first surviving line has not been seen yet, because rotation may
    // have dropped its earlier lines.
    std::vector<int> next(kThreads, -1);
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line;
        const int t = std::stoi(m[1]);
        const int i = std::stoi(m[2]);
        // Rotation may have dropped the oldest lines, never any in between.
        if (next[static_cast<size_t>(t)] >= 0) {
            EXPECT_EQ(i, next[static_cast<size_t>(t)]);
        }
        next[static_cast<size_t>(t)] = i + 1;
    }
    for (int n : next) EXPECT_EQ(n, kLines);
}

}  // namespace
}  // namespace qivra

namespace qivra::testing {
namespace {

// The running program's own lines: what a user would send after a refused feed.
class LoggedProgram : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_TRUE(state_.isValid());
        saved_ = qEnvironmentVariableIsSet("XDG_STATE_HOME") ? std::optional(qgetenv("XDG_STATE_HOME"))
                                                             : std::nullopt;
        qputenv("XDG_STATE_HOME", QFile::encodeName(state_.path()));
        // Built with default options only after XDG_STATE_HOME points at state_, so the program's
        // lines go to the file that Log reads.
        log_ = std::make_unique<ProgramLog>();
    }
    void TearDown() override {
        // The program goes first because its worker writes its "network worker ended" line while
        // it shuts down, and that line must reach the log before the log is removed.
        ProgramFixture::TearDown();  // the program and its workers go first, as in main
        log_.reset();
        if (saved_) {
            qputenv("XDG_STATE_HOME", *saved_);
        } else {
            qunsetenv("XDG_STATE_HOME");
        }
    }
    std::string Log() const {
        std::ifstream in(state_.filePath(QStringLiteral("Qivra28/qivra28.log")).toStdString());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    int Game() { return Control<QComboBox>("组合框1")->currentIndex(); }

    QTemporaryDir state_;
    std::optional<QByteArray> saved_;
    std::unique_ptr<ProgramLog> log_;
};

TEST_F(LoggedProgram, FetchesFeedsMergesAndRefusalsAreInTheLog) {
    StartAndWaitForFirstRefresh();
    const std::string game = std::to_string(Game());
    // Gives the currently selected game's feed garbage, so the next refresh must refuse it and log
    // a warning.
    service_->SetFault(Game(), [] {
        FaultPlan garbage;
        garbage.garbage = true;
        return garbage;
    }());
    RefreshAndWait();
    // Destroying the program ends its network worker, which writes the last line the loop below
    // expects.
    program_.reset();

    const std::string log = Log();
    // The service listens on an ephemeral port, so the expected URLs are built from the port it
    // actually got.
    const std::string host = R"(http://127\.0\.0\.1:)" + std::to_string(service_->Port());
    for (const std::string& line : std::vector<std::string>{
             R"(INFO  qivra\.worker: network worker started)",
             R"(INFO  qivra\.net: GET )" + host + R"(/\S+: HTTP 200, \d+ bytes, \d+ ms)",
             R"(INFO  qivra\.feed: configuration read: version 1\.4\.0; game 0 feed: )" + host +
                 R"(\S*; game 1 feed: .*)",
             R"(INFO  qivra\.feed: game )" + game + R"( feed: 110 draws, newest period \d+)",
             R"(INFO  qivra\.archive: game )" + game +
                 R"( feed archived: 110 new, 0 already archived, 0 conflicting .*)",
             // Random bytes; the rare body that starts with a zero byte reads as empty.
             R"(WARN  qivra\.feed: game )" + game +
                 R"( feed (refused; \d+ bytes beginning .*|empty; the history stays as it was))",
             R"(INFO  qivra\.worker: network worker ended)",
         }) {
        // Each expected text must fill the end of a whole line, after the stamp and a space and
        // before a newline, not just appear somewhere in the log.
        EXPECT_TRUE(std::regex_search(log, std::regex("(^|\n)[^\n]* " + line + "\n"))) << line << "\n" << log;
    }
}

TEST_F(LoggedProgram, ACutOffConfigurationIsLoggedAsIncomplete) {
    FaultPlan cut;
    cut.truncate = true;
    // The fault is set with -1 instead of a game number; the expected warning is about the
    // configuration being cut off, with game 1's feed missing or damaged.
    service_->SetFault(-1, cut);
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitForRefresh());
    EXPECT_TRUE(std::regex_search(
        Log(),
        std::regex(
            R"(WARN  qivra\.feed: configuration incomplete: version 1\.4\.0; game 0 feed: http\S+; game 1 feed: missing or damaged;)")))
        << Log();
}

}  // namespace
}  // namespace qivra::testing
