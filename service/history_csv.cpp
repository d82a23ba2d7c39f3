/*
 * Produces the service's history of a game as archive CSV and writes it to disk. HistoryDrawCount
 * turns days into a draw count. HistoryCsv asks PublishedDraws for that many of the newest draws
 * and writes them oldest first. WriteHistoryCsvCommand checks the command's text, writes the CSV
 * to a temporary file next to the target, syncs it, and renames it over the target.
 */
#include "service/history_csv.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <vector>

#include "core/text.hpp"
#include "service/draw_schedule.hpp"

namespace qivra {

int HistoryDrawCount(int game, int days) {
    if (days <= 0) return 0;
    if (game == 0) return days * kGame0DrawsPerDay;
    // Computed in 64 bits because 99999 days of 86400 seconds exceed int range before the
    // division.
    if (game == 1) return static_cast<int>(int64_t{days} * 86400 / kGame1IntervalSeconds);
    return 0;
}

std::string HistoryCsv(int game, std::chrono::system_clock::time_point now, uint64_t seed, int days,
                       FeedZone zone, const DrawBias& bias) {
    const std::vector<ScheduledDraw> draws =
        PublishedDraws(game, now, seed, HistoryDrawCount(game, days), bias, zone);
    std::string out = "period,date-time,d1,d2,d3,sum\n";
    out.reserve(out.size() + draws.size() * 40);
    // PublishedDraws gives newest first, so the CSV walks it in reverse to list oldest first.
    for (auto it = draws.rbegin(); it != draws.rend(); ++it) {
        out += std::to_string(it->period) + ',' + it->date + ' ' + it->time + ',' + std::to_string(it->a) +
               ',' + std::to_string(it->b) + ',' + std::to_string(it->c) + ',' +
               std::to_string(it->a + it->b + it->c) + '\n';
    }
    return out;
}

int WriteHistoryCsvCommand(const std::string& game, const std::string& days, const std::string& file,
                           uint64_t seed, std::ostream& err, const DrawBias& bias) {
    const bool gameOk = game == "0" || game == "1";
    // At most five characters after trimming, and at least 1, keeps days within 1..99999.
    const bool daysOk = IsIntegerText(days) && Trim(days).size() <= 5 && IntegerValue(days) >= 1;
    if (!gameOk || !daysOk) {
        err << "qivra28-service: --history-csv wants GAME (0 or 1) and DAYS (1..99999)\n";
        return 2;
    }
    const std::string text =
        HistoryCsv(IntegerValue(game), std::chrono::system_clock::now(), seed, IntegerValue(days), {}, bias);
    // The temporary file sits beside the target, so the rename stays on one file system and
    // replaces the target in one step.
    std::string tmp = file + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    bool ok = fd >= 0;
    for (std::string_view rest = text; ok && !rest.empty();) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        // An interrupted write is retried, and a zero-byte write counts as a failure, so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) rest.remove_prefix(static_cast<size_t>(n));
    }
    // mkstemp creates the file readable by its owner alone, so it is widened to 0644 and synced
    // before the rename.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // errno is kept here because close can overwrite it; the message prefers the later errno and
    // falls back to this one.
    const int saved = errno;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) {
        // On any failure the temporary file is removed and the target is left as it was.
        if (fd >= 0) ::unlink(tmp.c_str());
        err << "qivra28-service: cannot write " << file << ": " << std::strerror(errno ? errno : saved)
            << "\n";
        return 1;
    }
    return 0;
}

}  // namespace qivra
