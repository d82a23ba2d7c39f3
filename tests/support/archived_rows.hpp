#pragma once
// Archive rows for the tests of the evidence: game 1's draws every 210 s from 2026-12-01
// 00:00:00 on the feed's clock, random digits, and the instant a feed-clock text names.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "archive/draw_archive.hpp"
#include "core/clock.hpp"
#include "custom/algorithm_origin.hpp"

namespace qivra::testing {

// A sum of 14 or more (大) comes with probability bigShare; at 0.5 the digits are plain draws.
inline std::vector<ArchivedDraw> NightRows(int64_t firstPeriod, int count, uint64_t seed,
                                           double bigShare = 0.5) {
    std::mt19937_64 engine(seed);
    std::uniform_int_distribution<int> digit(0, 9);
    std::bernoulli_distribution big(bigShare);
    std::vector<ArchivedDraw> rows;
    for (int i = 0; i < count; ++i) {
        ArchivedDraw d;
        d.period = firstPeriod + i;
        const int64_t s = int64_t{i} * 210;
        char buf[32];
        std::snprintf(buf, sizeof buf, "2026-12-%02lld %02lld:%02lld:%02lld",
                      static_cast<long long>(1 + s / 86400), static_cast<long long>(s / 3600 % 24),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
        d.drawnAt = buf;
        const bool wantBig = bigShare == 0.5 || big(engine);
        do {
            d.digit1 = digit(engine);
            d.digit2 = digit(engine);
            d.digit3 = digit(engine);
        } while (bigShare != 0.5 && (d.digit1 + d.digit2 + d.digit3 >= 14) != wantBig);
        rows.push_back(d);
    }
    return rows;
}

// "2026-12-01 08:00:00" on the feed's clock.
inline std::chrono::system_clock::time_point FeedAt(const std::string& text) {
    const std::string utc = text.substr(0, 10) + "T" + text.substr(11) + "Z";
    return *ParseUtcText(utc) - FeedZone{}.utcOffset;
}

}  // namespace qivra::testing
