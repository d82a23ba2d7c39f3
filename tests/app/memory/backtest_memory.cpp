// Resident memory around long backtests on the page's worker: before, and after each of four
// runs with the last outcome held as the page holds it. Prints figures; asserts nothing.
//
//   backtest_memory [periods]   (100000 by default)

#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/backtest_worker.hpp"
#include "archive/draw_archive.hpp"

namespace {

// Reads the second field of /proc/self/statm, the resident page count, and scales it by the page
// size in kilobytes. With 4096-byte pages the factor is 4, so 2500 pages give 10000 kB. An
// unreadable file leaves resident at 0.
long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Builds count draws spaced 210 seconds apart. For p = 1, seconds is 210, which gives "2026-01-01
// 00:03:30", and h is 7919, which gives the digits 9, 1 and 9.
std::vector<qivra::ArchivedDraw> Rows(int64_t count) {
    std::vector<qivra::ArchivedDraw> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int64_t p = 1; p <= count; ++p) {
        const int64_t h = p * 7919;
        qivra::ArchivedDraw d;
        d.period = p;
        const int64_t seconds = p * 210;
        char buf[32];
        std::snprintf(buf, sizeof buf, "2026-%02d-%02d %02d:%02d:%02d",
                      static_cast<int>(1 + seconds / 2419200 % 12),
                      static_cast<int>(1 + seconds / 86400 % 28), static_cast<int>(seconds / 3600 % 24),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
        d.drawnAt = buf;
        d.digit1 = static_cast<int32_t>(h % 10);
        d.digit2 = static_cast<int32_t>(h / 10 % 10);
        d.digit3 = static_cast<int32_t>(h / 100 % 10);
        rows.push_back(std::move(d));
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qivra;
    // std::atoll returns 0 for text that is not a number.
    const int64_t periods = argc > 1 ? std::atoll(argv[1]) : 100000;
    std::string folder = (std::filesystem::temp_directory_path() / "qivra_memory_XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's own writable buffer.
    if (!::mkdtemp(folder.data())) return 1;
    const std::filesystem::path path = std::filesystem::path(folder) / "archive.sqlite";
    {
        // The archive is opened and filled in its own scope, so its handle is gone before the
        // baseline is read.
        DrawArchive::Opening opening = DrawArchive::Open(path);
        if (!opening.archive || !opening.archive->Merge(1, Rows(periods)).ok()) return 1;
    }
    const long before = ResidentKb();

    BacktestWorker worker;
    // Each callback replaces this, so only the newest outcome stays alive, as on the page.
    std::optional<BacktestOutcome> kept;
    auto run = [&] {
        // Each run has its own mutex, flag and condition variable. The caller blocks until the
        // callback has set done, so the four runs never overlap on the worker.
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        BacktestRequest request;
        request.archivePath = path;
        request.game = 1;
        request.subject =
            BacktestSubject::ForAlgorithm({"三位和", "[1]+[2]+[3]|[4]|[5]"}, PredictionKind::Size);
        request.range = BacktestRange::All();
        request.window = 100;
        worker.Start(request, {}, [&](BacktestOutcome outcome) {
            const std::lock_guard lock(m);
            kept = std::move(outcome);
            done = true;
            cv.notify_one();
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return done; });
    };
    std::vector<long> after;
    for (int i = 0; i < 4; ++i) {
        run();
        after.push_back(ResidentKb());
    }
    // Every run waited for its callback, so kept holds the fourth outcome here.
    worker.Stop();
    const BacktestFigures& f = kept->figures;
    std::printf("periods %lld, judged %lld, chart points %zu\n", static_cast<long long>(periods),
                static_cast<long long>(f.result.judged), f.rolling.accuracy.size());
    // Sums the reserved capacities of the retained result's two per-period vectors.
    std::printf("kept per period: %zu bytes\n",
                f.result.predictedSums.capacity() + f.result.hitFlags.capacity());
    std::printf("resident before: %ld kB\n", before);
    for (size_t i = 0; i < after.size(); ++i)
        std::printf("after run %zu: %ld kB (%+ld)\n", i + 1, after[i], after[i] - before);
    std::error_code ec;
    // The error_code overload stops a failed cleanup from throwing after the figures are printed.
    std::filesystem::remove_all(folder, ec);
    return 0;
}
