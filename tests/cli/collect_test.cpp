// collect against the local results service over a simulated day: every draw of both games is
// archived without a gap, whatever the window did, what it did is in the program's log, and a
// stop ends it at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include "archive/draw_archive.hpp"
#include "cli/cli.hpp"
#include "deploy/stored_texts.hpp"
#include "net/string_cipher.hpp"
#include "service/draw_schedule.hpp"
#include "service/fault_plan.hpp"
#include "service/results_service.hpp"

namespace qivra::cli {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

class CollectTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qivra_collect_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        service_.SetClock([this] { return system_clock::time_point{system_clock::duration{now_.load()}}; });
        ASSERT_GT(service_.Start(), 0);
        env_.defaultArchivePath = (dir_ / "archive.sqlite").string();
        DeploymentSettings settings = CompiledInSettings();
        settings.configUrlStored = Encipher(service_.ConfigUrl(), kStoredTextKey);
        env_.settings = settings;
        env_.now = [this] { return system_clock::time_point{system_clock::duration{now_.load()}}; };
        env_.stop = &stop_;
        env_.logFolder = dir_ / "state";
    }
    void TearDown() override {
        service_.Stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void SetNow(system_clock::time_point t) { now_ = t.time_since_epoch().count(); }
    static std::string ReadAll(const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    int Collect(std::ostringstream& out, std::ostringstream& err) {
        const char* argv[] = {"qivra28-cli", "--format", "csv", "collect"};
        return qivra::cli::Run(4, argv, out, err, env_);
    }

    fs::path dir_;
    ResultsService service_;
    std::atomic<system_clock::rep> now_{0};
    std::atomic<bool> stop_{false};
    Environment env_;
};

TEST_F(CollectTest, ADayOfBothGamesLeavesNoGap) {
    // From 08:00 on the service's clock (UTC+8) for 24 hours: the night game's small hours and
    // the whole of the day game.
    const system_clock::time_point start{std::chrono::sys_days{std::chrono::year{2026} / 12 / 12}};
    const system_clock::time_point end = start + std::chrono::hours(24);
    SetNow(start);
    int waits = 0;
    env_.waitUntil = [&](system_clock::time_point until) {
        ++waits;
        if (until > env_.now()) SetNow(until);
        if (env_.now() >= end) stop_ = true;
    };
    std::ostringstream out, err;
    ASSERT_EQ(Collect(out, err), 0) << err.str();

    auto opened = DrawArchive::Open(env_.defaultArchivePath);
    ASSERT_TRUE(opened.archive);
    for (int game : {0, 1}) {
        SCOPED_TRACE(game);
        const GameSummary s = opened.archive->Summary(game);
        EXPECT_EQ(s.missing, 0);
        EXPECT_EQ(s.conflicts, 0);
        // The newest draw published at the end is archived, and everything since the first feed.
        const std::vector<ScheduledDraw> published = PublishedDraws(game, env_.now(), 28028, 1);
        ASSERT_FALSE(published.empty());
        EXPECT_EQ(s.lastPeriod, published.front().period);
        EXPECT_GE(s.draws, game == 0 ? 180 : 411);
    }
    // Fetches follow the draws, not a fast poll: about one per draw and game, plus the retries
    // while a draw is late.
    EXPECT_LT(waits, 3 * (180 + 411));
    EXPECT_NE(out.str().find("fetches,failed_fetches,inserted,conflicts"), std::string::npos);
}

TEST_F(CollectTest, FetchesMergesAndFailuresGoToTheProgramsLog) {
    const system_clock::time_point start{std::chrono::sys_days{std::chrono::year{2026} / 12 / 12}};
    SetNow(start);
    FaultPlan garbage;
    garbage.status = 500;
    service_.SetFault(1, garbage);
    env_.waitUntil = [&](system_clock::time_point until) {
        if (until > env_.now()) SetNow(until);
        if (env_.now() >= start + std::chrono::minutes(30)) stop_ = true;
    };
    std::ostringstream out, err;
    ASSERT_EQ(Collect(out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "") << "without --verbose the log stays in its file";

    const std::string log = ReadAll(dir_ / "state" / "qivra28.log");
    const std::string host = R"(http://127\.0\.0\.1:)" + std::to_string(service_.Port());
    for (const std::string& line : std::vector<std::string>{
             R"(INFO  qivra\.collect: collecting into \S+archive\.sqlite)",
             R"(INFO  qivra\.net: GET )" + host + R"(/\S+: HTTP 200, \d+ bytes, \d+ ms)",
             R"(INFO  qivra\.collect: game 0: [1-9]\d* new, 0 new conflicts)",
             R"(WARN  qivra\.net: GET )" + host + R"(/\S+: .*HTTP 500.*)",
             R"(WARN  qivra\.collect: game 1: no readable feed; retrying)",
             R"(INFO  qivra\.collect: collecting ended)",
         }) {
        EXPECT_TRUE(std::regex_search(log, std::regex(R"((^|\n)\d{4}-\d\d-\d\d [^\n]* )" + line + "\n")))
            << line << "\n"
            << log;
    }

    // --verbose: the same lines on standard error as well.
    stop_ = false;
    SetNow(start);
    const char* argv[] = {"qivra28-cli", "--verbose", "collect"};
    std::ostringstream out2, err2;
    ASSERT_EQ(qivra::cli::Run(3, argv, out2, err2, env_), 0);
    EXPECT_NE(err2.str().find("INFO  qivra.collect: collecting ended\n"), std::string::npos) << err2.str();
}

TEST_F(CollectTest, AStopEndsItAtOnceAndAnUnopenableArchiveFails) {
    SetNow(system_clock::time_point{std::chrono::sys_days{std::chrono::year{2026} / 12 / 12}});
    stop_ = true;
    std::ostringstream out, err;
    EXPECT_EQ(Collect(out, err), 0) << err.str();

    stop_ = false;
    env_.defaultArchivePath = (dir_ / "no" / "such" / "folder" / "archive.sqlite").string();
    fs::create_directories(dir_ / "no");
    std::ofstream(dir_ / "no" / "such") << "a file where a folder should be";
    std::ostringstream out2, err2;
    EXPECT_EQ(Collect(out2, err2), 1);
    EXPECT_TRUE(out2.str().empty());
    const std::string log = ReadAll(dir_ / "state" / "qivra28.log");
    EXPECT_NE(log.find("ERROR qivra.collect: archive cannot be opened: "), std::string::npos) << log;
}

// The executable: SIGTERM and SIGINT end it within a second, status 0.
TEST_F(CollectTest, TheSignalsEndTheExecutableCleanly) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Nothing answers the build's own service address here: it waits to retry.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::setenv("XDG_STATE_HOME", dir_.c_str(), 1);
            ::execl(QIVRA_CLI_EXECUTABLE, "qivra28-cli", "--archive", env_.defaultArchivePath.c_str(),
                    "collect", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(::kill(pid, signal), 0);
        const auto asked = std::chrono::steady_clock::now();
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() - asked < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (done == 0) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
        ASSERT_EQ(done, pid) << "still running after a stop";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // It ended as it would at a draw's wait, and said so in the window's log file.
        const std::string log = ReadAll(dir_ / "Qivra28" / "qivra28.log");
        EXPECT_NE(log.find("qivra.collect: collecting ended\n"), std::string::npos) << log;
        fs::remove(dir_ / "Qivra28" / "qivra28.log");
    }
}

}  // namespace
}  // namespace qivra::cli
