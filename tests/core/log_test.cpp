#include "core/log.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace qivra {
namespace {

TEST(LogSafe, EscapesWhatCouldForgeOrHideALine) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain 幸运28 第123期", "plain 幸运28 第123期"},
        {"a\r\nfake 12:00:00 INFO qivra.app: x", "a\\r\\nfake 12:00:00 INFO qivra.app: x"},
        {"tab\there", "tab\\there"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"nul\0byte"s, "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x85 next", "c1 \\u0085 next"},  // NEL
        {"bidi \xe2\x80\xae"
         "cba",
         "bidi \\u202ecba"},                                   // right-to-left override
        {"sep \xe2\x80\xa8 line", "sep \\u2028 line"},         // line separator
        {"gbk \xd0\xd2\xd4\xcb", "gbk \\xd0\\xd2\\xd4\\xcb"},  // not UTF-8
        {"cut \xe5\xb9", "cut \\xe5\\xb9"},                    // truncated sequence
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"backslash \\x41 stays", "backslash \\x41 stays"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LogSafe(c.text), c.shown) << c.shown;
}

TEST(LogSafe, CapsByCharactersAndMarksTheCut) {
    EXPECT_EQ(LogSafe(std::string(kLogTextCap, 'a')), std::string(kLogTextCap, 'a'));
    EXPECT_EQ(LogSafe(std::string(kLogTextCap + 1, 'a')), std::string(kLogTextCap, 'a') + "…");
    // A multi-byte character or an escape counts once and is never cut in half.
    EXPECT_EQ(LogSafe("期期期期", 2), "期期…");
    EXPECT_EQ(LogSafe("\n\n\n", 2), "\\n\\n…");
    EXPECT_EQ(LogSafe("\xff\xff\xff", 1), "\\xff…");
    // A huge body gives a short line.
    EXPECT_LT(LogSafe(std::string(1 << 20, '\x01')).size(), 4 * kLogTextCap + 8);
}

TEST(LogSafeUrl, KeepsHostAndPathOnly) {
    struct Case {
        const char* url;
        const char* shown;
    } cases[] = {
        {"http://127.0.0.1:28028/qivra/feed0.txt", "http://127.0.0.1:28028/qivra/feed0.txt"},
        {"https://results.example/feed?session=SECRET&x=1", "https://results.example/feed"},
        {"https://user:pass@results.example/feed#token=SECRET", "https://results.example/feed"},
        {"https://results.example?sid=SECRET", "https://results.example"},
        {"http://a@b@host/p", "http://host/p"},
        {"/relative/path?q=SECRET", "/relative/path"},
        {"http://host/p\r\nInjected: 1", "http://host/p\\r\\nInjected: 1"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LogSafeUrl(c.url), c.shown) << c.url;
}

TEST(LogSink, ReachesTheInstalledSinkOnlyWhileInstalled) {
    struct Recorder : LogSink {
        std::vector<std::string> seen;
        void Write(LogLevel level, std::string_view category, std::string_view message) override {
            seen.push_back(std::to_string(static_cast<int>(level)) + " " + std::string(category) + " " +
                           std::string(message));
        }
    };
    Log(LogLevel::Warning, kLogNet, "before any sink");  // goes nowhere, harmlessly
    auto recorder = std::make_shared<Recorder>();
    SetLogSink(recorder);
    LogWarning(kLogArchive, "merge failed");
    LogInfo(kLogNet, "fetched");
    SetLogSink(nullptr);
    LogInfo(kLogNet, "after");
    EXPECT_EQ(recorder->seen,
              (std::vector<std::string>{"2 qivra.archive merge failed", "1 qivra.net fetched"}));
}

TEST(LogSink, WorkersLogWhileTheSinkIsReplaced) {
    // Each sink adds what it saw to the total as it goes, which may be while a worker is
    // still inside it: every line must reach exactly one sink, and none a freed one.
    static std::atomic<int> total{0};
    struct CountingSink : LogSink {
        int lines = 0;
        std::mutex mutex;
        ~CountingSink() override { total += lines; }
        void Write(LogLevel, std::string_view, std::string_view) override {
            std::lock_guard lock(mutex);
            ++lines;
        }
    };
    total = 0;
    SetLogSink(std::make_shared<CountingSink>());
    constexpr int kThreads = 4;
    constexpr int kLines = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < kLines; ++i) LogInfo(kLogWorker, "line");
        });
    for (int i = 0; i < 200; ++i) SetLogSink(std::make_shared<CountingSink>());
    for (std::thread& w : workers) w.join();
    SetLogSink(nullptr);
    EXPECT_EQ(total.load(), kThreads * kLines);
}

}  // namespace
}  // namespace qivra
