// Two copies of the program merging the same feeds into one archive at the same moment: every
// merge succeeds and every period is archived once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive/draw_archive.hpp"
#include "archive_fixture.hpp"

namespace qivra {
namespace {

using testing::Rows;
using testing::TempFolder;

constexpr int kWriters = 3;
constexpr int kMerges = 60;
constexpr int kFeedLines = 100;
constexpr int kStep = 5;

// The feed both copies read at refresh m: the same rows for every writer.
std::vector<ArchivedDraw> Feed(int m) {
    return Rows(1 + int64_t{m} * kStep, int64_t{m} * kStep + kFeedLines);
}

// Each child opens the archive itself (the first of them creates it) and merges every feed;
// its exit status says how far it got.
pid_t StartWriter(const std::filesystem::path& path, int startPipe) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    char go = 0;
    if (::read(startPipe, &go, 1) != 1) ::_exit(2);
    DrawArchive::Opening o = DrawArchive::Open(path);
    if (!o.archive) ::_exit(3);
    for (int m = 0; m < kMerges; ++m) {
        const MergeResult r = o.archive->Merge(0, Feed(m));
        if (!r.ok() || r.conflicts != 0) ::_exit(4);
    }
    ::_exit(0);
}

TEST(ArchiveConcurrency, ProcessesMergingTheSameFeedsTogetherArchiveEachPeriodOnce) {
    TempFolder dir;
    const auto path = dir / "archive.sqlite";
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> writers;
    for (int i = 0; i < kWriters; ++i) {
        const pid_t child = StartWriter(path, start[0]);
        ASSERT_GE(child, 0);
        writers.push_back(child);
    }
    // All start at once, on a file none has created yet.
    ::close(start[0]);
    const std::string go(kWriters, 'g');
    ASSERT_EQ(::write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    ::close(start[1]);
    for (pid_t child : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
    }

    auto archive = testing::OpenArchive(path);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->ReadAll(0), Rows(1, int64_t{kMerges - 1} * kStep + kFeedLines));
    const GameSummary summary = archive->Summary(0);
    EXPECT_EQ(summary.conflicts, 0);
    EXPECT_EQ(summary.missing, 0);
    EXPECT_EQ(archive->Check(true), "");
}

}  // namespace
}  // namespace qivra
