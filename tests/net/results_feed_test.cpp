/*
 * Checks ParseFeed, which turns a body of CR LF lines into a DrawHistory for game 0 or game 1 and
 * accepts only bodies with at least five complete lines. It also checks LegacyHostRewrite, which
 * replaces every spelling of a legacy domain with the current host, and FeedEndpoint, which takes
 * a game's address from RemoteConfig, deciphering it when needed. The helpers build lines in each
 * game's format, newest period first, so the tests can control line count, order and damage.
 */
#include "net/results_feed.hpp"

#include <gtest/gtest.h>

#include <string>

#include "net/stored_text.hpp"
#include "net/string_cipher.hpp"

namespace qivra {
namespace {

// Game 0 format: period, date and time, three digits joined by " + ", then "= sum".
std::string Game0Line(int period, const std::string& digits = "1 + 2 + 3") {
    return std::to_string(period) + "-2020-01-01 08:05:00-" + digits + " = 6\r\n";
}
// Game 1 format: period, time, digits joined by "+" with no spaces and no sum.
std::string Game1Line(int period, const std::string& digits = "1+2+3") {
    return std::to_string(period) + "-12:34:56-" + digits + "\r\n";
}
// count lines of game 0, newest (highest period) first.
std::string Game0Body(int count, int first = 1000) {
    std::string body;
    for (int i = 0; i < count; ++i) body += Game0Line(first - i);
    return body;
}

TEST(ParseFeed, FirstLineOfEachGame) {
    struct Case {
        int game;
        std::string line;
        std::string period, time;
        int a, b, c, sum;
        std::string content;
    };
    // Game 0 time is cut to hours and minutes, while game 1 keeps the seconds. Content is rebuilt
    // from the digits with a two-digit sum, so "0+0+0" becomes "0 + 0 + 0 = 00".
    const Case cases[] = {
        // The date part holds hyphens: its group ends at the first space.
        {0, "1234567-2020-01-01 08:05:00-3 + 4 + 5 = 12\r\n", "1234567", "08:05", 3, 4, 5, 12,
         "3 + 4 + 5 = 12"},
        // The feed's own sum is ignored.
        {0, "77-2020-01-01 23:59:59-9 + 9 + 9 = 0\r\n", "77", "23:59", 9, 9, 9, 27, "9 + 9 + 9 = 27"},
        {1, "2900001-12:34:56-0+0+0\r\n", "2900001", "12:34:56", 0, 0, 0, 0, "0 + 0 + 0 = 00"},
    };
    for (const Case& c : cases) {
        std::string body = c.line;
        // Four filler lines with periods 10 down to 7 bring the body to the five-line minimum.
        // This makes at(5) the period "7" line.
        for (int i = 0; i < 4; ++i) body += c.game == 0 ? Game0Line(10 - i) : Game1Line(10 - i);
        std::optional<DrawHistory> h = ParseFeed(body, static_cast<GameIndex>(c.game));
        ASSERT_TRUE(h) << c.line;
        ASSERT_EQ(h->size(), 5);
        const DrawRecord& d = h->newest();
        EXPECT_EQ(d.period, c.period);
        EXPECT_EQ(d.time, c.time);
        EXPECT_EQ(d.digit1, c.a);
        EXPECT_EQ(d.digit2, c.b);
        EXPECT_EQ(d.digit3, c.c);
        EXPECT_EQ(d.sum, c.sum);
        EXPECT_EQ(d.content, c.content);
        // at counts from 1, so at(5) is the fifth line of the body.
        EXPECT_EQ(h->at(5).period, "7") << "feed order is kept, newest first";
    }
}

// 4 × 2^20 bytes.
constexpr size_t kFourMiB = 4u << 20;

// Lines of hyphens and spaces without " = ": the lazy groups could try every split of them.
std::string HostileLines(size_t bytes) {
    std::string line;
    // 80 characters alternating "-" and " ", followed by CR LF.
    for (int i = 0; i < 80; ++i) line += i % 2 ? " " : "-";
    line += "\r\n";
    std::string body;
    // The loop appends whole lines, so the body ends at least `bytes` long and overshoots by less
    // than one line.
    body.reserve(bytes + line.size());
    while (body.size() < bytes) body += line;
    return body;
}

// One line holding every separator, longer than the matcher may walk in one run.
std::string OverlongLine() {
    return "9-2020-01-01 08:05:00-1 + 2 + 3 = " + std::string(kFourMiB, '6') + "\r\n";
}

TEST(ParseFeed, HistoryLengthFollowsTheCompleteLines) {
    struct Case {
        const char* what;
        std::string body;
        int expected;  // 0: no history
    };
    // Four lines give nothing and five are enough. A long body is capped at a depth of 110 lines.
    // Only CR LF ends a line. Lines that do not match are skipped and counting goes on, so 3 + 3
    // matching lines around "<pre>" and "noise" give 6.
    const Case cases[] = {
        {"empty body", "", 0},
        {"four lines", Game0Body(4), 0},
        {"five lines", Game0Body(5), 5},
        {"seven lines stop at the last match", Game0Body(7), 7},
        {"120 lines give the depth", Game0Body(120), 110},
        {"an unterminated last line does not count", Game0Body(4) + "5-2020-01-01 08:05:00-1 + 2 + 3 = 6", 0},
        {"LF alone is no line end", Game0Body(4) + "5-2020-01-01 08:05:00-1 + 2 + 3 = 6\n", 0},
        {"other lines are passed over", "<pre>\r\n" + Game0Body(3) + "\r\nnoise\r\n" + Game0Body(3, 500), 6},
        {"a long line is read like any other",
         Game0Body(4) + "9-2020-01-01 08:05:00-1 + 2 + 3 = " + std::string(2000, '6') + "\r\n", 5},
        {"4 MiB of separator soup is passed over", HostileLines(kFourMiB) + Game0Body(5) + HostileLines(1000),
         5},
        // The matcher gives up on it: the body is refused rather than read with a gap.
        {"an overlong line refuses the body", Game0Body(6) + OverlongLine() + Game0Body(5, 500), 0},
        {"an overlong line past the depth is never read", Game0Body(120) + OverlongLine(), 110},
        // Broken digit groups end the history before them.
        {"letter among the digits", Game0Body(6) + Game0Line(1, "3 + x + 5") + Game0Body(3), 6},
        {"two digits only", Game0Body(5) + Game0Line(1, "3 + 4") + Game0Body(3), 5},
        {"a number above 9", Game0Body(5) + Game0Line(1, "10 + 4 + 5"), 5},
        {"a negative number", Game0Body(5) + Game0Line(1, "-1 + 4 + 5"), 5},
        {"too few left before the break", Game0Body(3) + Game0Line(1, "3 + + 5") + Game0Body(5), 0},
    };
    for (const Case& c : cases) {
        // Pc28 is read with the game 0 format that Game0Body writes.
        std::optional<DrawHistory> h = ParseFeed(c.body, GameIndex::Pc28);
        if (c.expected == 0) {
            EXPECT_FALSE(h) << c.what;
        } else {
            ASSERT_TRUE(h) << c.what;
            EXPECT_EQ(h->size(), c.expected) << c.what;
        }
    }
}

TEST(ParseFeed, GameOneLinesAndUnknownGames) {
    std::string body;
    // Line i holds digits i, 9, 9 - i. The oldest line (i = 7) has period 300 - 7 = 293 and sum 7
    // + 9 + 2 = 18.
    for (int i = 0; i < 8; ++i) body += Game1Line(300 - i, std::to_string(i) + "+9+" + std::to_string(9 - i));
    std::optional<DrawHistory> h = ParseFeed(body, GameIndex::Canada28);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->size(), 8);
    EXPECT_EQ(h->at(8).period, "293");
    EXPECT_EQ(h->at(8).sum, 7 + 9 + 2);

    EXPECT_FALSE(ParseFeed(body, GameIndex::Pc28)) << "game-1 lines are not game-0 lines";
    // Game indexes other than 0 and 1 give no history at all.
    EXPECT_FALSE(ParseFeed(Game0Body(8), static_cast<GameIndex>(2)));
    EXPECT_FALSE(ParseFeed(Game0Body(8), static_cast<GameIndex>(-1)));
    // A third argument sets the depth in place of the default 110.
    EXPECT_EQ(ParseFeed(Game0Body(20), GameIndex::Pc28, 12)->size(), 12);
}

// Only the current results host and the legacy domain matter to these tests; the other settings
// are empty.
const DeploymentSettings kSettings{"", "127.0.0.1:28028", "old-results.qivra.invalid", "", "", {}};

TEST(LegacyHostRewrite, EverySpellingBecomesTheCurrentHost) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"http://www.old-results.qivra.invalid/f.txt", "http://127.0.0.1:28028/f.txt"},
        {"http://old-results.qivra.invalid/f.txt", "http://127.0.0.1:28028/f.txt"},
        {"www.old-results.qivra.invalid/f.txt", "http://127.0.0.1:28028/f.txt"},
        {"old-results.qivra.invalid/f.txt", "http://127.0.0.1:28028/f.txt"},
        {"https://old-results.qivra.invalid/f.txt", "http://127.0.0.1:28028/f.txt"},
        {"a old-results.qivra.invalid b www.old-results.qivra.invalid",
         "a http://127.0.0.1:28028 b http://127.0.0.1:28028"},
        {"http://OLD-results.qivra.invalid/", "http://OLD-results.qivra.invalid/"},  // case-sensitive
        {"http://127.0.0.1:28028/f.txt", "http://127.0.0.1:28028/f.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LegacyHostRewrite(c.in, kSettings.legacyDomain, kSettings.resultsHost), c.out) << c.in;
    }
    // A current host under the legacy domain is not rewritten again.
    EXPECT_EQ(LegacyHostRewrite("http://old.example/x", "old.example", "new.old.example"),
              "http://new.old.example/x");
    // An empty legacy domain leaves the text as it is.
    EXPECT_EQ(LegacyHostRewrite("www.example/x", "", "h"), "www.example/x");
}

TEST(FeedEndpoint, DecodesEachGamesEndpoint) {
    RemoteConfig config;
    // Endpoint 1 is stored enciphered with kStoredTextKey. FeedEndpoint deciphers it and then
    // applies the legacy host rewrite.
    config.feedEndpoint1 = Encipher("http://www.old-results.qivra.invalid/qivra/feed0.txt", kStoredTextKey);
    config.feedEndpoint2 = " HTTPS://127.0.0.1:9/feed1.txt\r\n";  // plain addresses are taken as they are
    EXPECT_EQ(FeedEndpoint(config, GameIndex::Pc28, kSettings), "http://127.0.0.1:28028/qivra/feed0.txt");
    // Surrounding spaces and CR LF are trimmed, and the scheme keeps its case.
    EXPECT_EQ(FeedEndpoint(config, GameIndex::Canada28, kSettings), "HTTPS://127.0.0.1:9/feed1.txt");
    EXPECT_EQ(FeedEndpoint(config, static_cast<GameIndex>(2), kSettings), "");

    // Text that is empty or does not decipher into an address yields an empty address, as does an
    // unknown game.
    for (const char* damaged : {"", "ABC", "ZZ", "not a url"}) {
        config.feedEndpoint1 = damaged;
        EXPECT_EQ(FeedEndpoint(config, GameIndex::Pc28, kSettings), "") << damaged;
    }
}

}  // namespace
}  // namespace qivra
