// Programs sharing one algorithm store, as real processes: changes made side by side are all
// kept, and a program killed in the middle of a save neither damages the store nor blocks the
// next save.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "custom/algorithm_store.hpp"

extern char** environ;

namespace qivra {
namespace {

namespace fs = std::filesystem;

class StoreSharingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qivra_sharing_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "QivraData.ini").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Starts the driver with these arguments after the store's path; its output goes to *out
    // when out is given.
    pid_t Driver(std::vector<std::string> args, int* out = nullptr) {
        args.insert(args.begin(), {QIVRA_STORE_DRIVER, path_});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipeFds[2] = {-1, -1};
        if (out) {
            EXPECT_EQ(::pipe(pipeFds), 0);
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        }
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, QIVRA_STORE_DRIVER, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (out) {
            ::close(pipeFds[1]);
            *out = pipeFds[0];
        }
        return pid;
    }
    static int Wait(pid_t pid) {
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        return status;
    }
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name != "QivraData.ini" && name != "QivraData.ini.lock") names.push_back(name);
        }
        return names;
    }

    fs::path dir_;
    std::string path_;
};

// The names of the rows with this prefix, in the store's order.
std::vector<std::string> NamesWith(const std::vector<CustomAlgorithm>& rows, const std::string& prefix) {
    std::vector<std::string> names;
    for (const CustomAlgorithm& r : rows)
        if (r.name.rfind(prefix, 0) == 0) names.push_back(r.name);
    return names;
}

std::vector<std::string> Numbered(const std::string& prefix, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

TEST_F(StoreSharingTest, TwoProgramsSavingSideBySideKeepEveryAlgorithm) {
    ASSERT_TRUE(SaveAlgorithmStore(path_, {{"旧", "[1]|[2]|[3]"}}).ok());
    const pid_t a = Driver({"add", "甲", "50"});
    const pid_t b = Driver({"add", "乙", "50"});
    const int statusA = Wait(a);
    const int statusB = Wait(b);
    ASSERT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0) << statusA;
    ASSERT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0) << statusB;

    const StoreLoadResult loaded = LoadStoreFile(path_);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    ASSERT_EQ(loaded.rows.size(), 101u);
    EXPECT_EQ(loaded.rows.front().name, "旧");
    EXPECT_EQ(NamesWith(loaded.rows, "甲"), Numbered("甲", 50));
    EXPECT_EQ(NamesWith(loaded.rows, "乙"), Numbered("乙", 50));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(StoreSharingTest, AProgramKilledHoldingTheLockBlocksNoSaveAndLeavesTheStoreWhole) {
    const std::vector<CustomAlgorithm> before = {{"甲", "[1]|[2]|[3]"}, {"乙", "[4]|[5]|[6]"}};
    ASSERT_TRUE(SaveAlgorithmStore(path_, before).ok());
    int out = -1;
    const pid_t holder = Driver({"hold"}, &out);
    char held[5] = {};
    ASSERT_EQ(::read(out, held, 4), 4);
    ::close(out);
    ASSERT_STREQ(held, "held");

    // While it lives, a save waits for it and then says why it gave up.
    const StoreUpdateResult refused =
        UpdateStoreFile(path_, StoreChange::Add({"丙", "[7]|[8]|[9]"}), false, std::chrono::milliseconds(50));
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.error.find(path_), std::string::npos) << refused.error;
    EXPECT_EQ(LoadStoreFile(path_).rows, before);

    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    EXPECT_TRUE(WIFSIGNALED(Wait(holder)));
    EXPECT_EQ(LoadStoreFile(path_).rows, before);
    EXPECT_EQ(Leftovers().size(), 1u) << "the killed save's temporary file";

    const StoreUpdateResult saved =
        UpdateStoreFile(path_, StoreChange::Add({"丙", "[7]|[8]|[9]"}), false, std::chrono::milliseconds(50));
    ASSERT_TRUE(saved.ok()) << saved.error;
    EXPECT_EQ(saved.rows.size(), 3u);
    EXPECT_EQ(LoadStoreFile(path_).rows, saved.rows);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(StoreSharingTest, KillsAtAnyMomentOfSavesLeaveAWholeStore) {
    std::mt19937 random(2828);
    size_t kept = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const std::string prefix = "r" + std::to_string(round) + "-";
        const pid_t child = Driver({"add", prefix, "100000"});
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 40000)(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        Wait(child);

        // The store holds the saves that finished, in order, and the next save goes through.
        const StoreUpdateResult next =
            UpdateStoreFile(path_, StoreChange::Add({"after" + std::to_string(round), "[1]|[2]|[3]"}), false,
                            std::chrono::milliseconds(500));
        ASSERT_TRUE(next.ok()) << next.error;
        const std::vector<std::string> names = NamesWith(next.rows, prefix);
        EXPECT_EQ(names, Numbered(prefix, static_cast<int>(names.size())));
        kept += names.size();
        ASSERT_EQ(next.rows.back().name, "after" + std::to_string(round));
        EXPECT_TRUE(Leftovers().empty());
    }
    EXPECT_GT(kept, 0u) << "no save finished before a kill: the rounds tested nothing";
}

}  // namespace
}  // namespace qivra
