// qivra28-cli as a script would run it, against the same commands called in-process: a backtest
// of every shipped plan and stored algorithm over 100,000 archived periods in one run (output
// checked equal), a search on two workers against one, resident memory of collect over a
// simulated day, and the CPU a waiting collect takes between draws.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "archive/draw_archive.hpp"
#include "bench/table.hpp"
#include "cli/cli.hpp"
#include "custom/algorithm_store.hpp"
#include "deploy/stored_texts.hpp"
#include "net/string_cipher.hpp"
#include "plans/plan_definition.hpp"
#include "service/results_service.hpp"

// This is passed to posix_spawn so the child inherits the bench's environment.
extern char** environ;

namespace qivra::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// The seed, the batching and the date formula match the archive bench, so WriteArchive writes the
// same draws.
constexpr int64_t kArchived = 100000;
constexpr int64_t kFirstPeriod = 5000000;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// pid is -1 when no child was started.
struct Child {
    pid_t pid = -1;
    int out = -1;  // the child's standard output
};

// The child's standard output goes into the pipe and its standard error to /dev/null. A failed
// pipe or a failed spawn leaves pid at -1.
Child Spawn(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // posix_spawn takes non-const char pointers. The strings in args outlive the call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Child c;
    if (posix_spawn(&c.pid, QIVRA_CLI_PATH, &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    c.out = fds[0];
    return c;
}

// Runs the executable to its end: its output, its status, and the CPU seconds it used.
struct ChildRun {
    std::string out;
    int status = -1;
    double cpuSeconds = 0;
};
// Output is drained before waiting, so a child that fills the pipe buffer cannot block forever.
// status stays -1 if the child ended by a signal or never started.
ChildRun RunChild(const std::vector<std::string>& args) {
    ChildRun r;
    Child c = Spawn(args);
    if (c.pid < 0) return r;
    char buf[4096];
    for (ssize_t n; (n = ::read(c.out, buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<size_t>(n));
    ::close(c.out);
    int status = 0;
    rusage usage{};
    ::wait4(c.pid, &status, 0, &usage);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // User and system time are summed from their seconds and microseconds parts.
    r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return r;
}

// argv keeps the program name at position 0, as for the child, so both paths parse the same
// arguments. The command's standard error is discarded.
int RunInProcess(const std::vector<std::string>& args, std::string& out) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream o, e;
    const int status = cli::Run(static_cast<int>(argv.size()), argv.data(), o, e);
    out = o.str();
    return status;
}

// The number of plan labels across both files sets the expected row count of backtest --all.
std::vector<std::string> ShippedPlanNames() {
    std::vector<std::string> names;
    for (const char* file : {"free_plans.txt", "named_plans.txt"}) {
        std::ifstream in(std::string(QIVRA_PLAN_DEFINITIONS_DIR) + "/" + file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        for (const PlanDefinition& p : ParsePlanList(text.str()).plans) names.push_back(p.label);
    }
    return names;
}

// These are the same ten formulas as the archive bench, named 算法1 to 算法10. SaveAlgorithmStore
// writes them for --store-file.
std::vector<CustomAlgorithm> Algorithms() {
    const char* formulas[10] = {"[1]+[4]|[2]*[5]-[9]|([3]+[18])/2", "[7]|[8]+[11]+[12]|[16]*3",
                                "[1]/[2]|[10]-[13]|[17]*[6]+1.5",   "[3]*[6]|[9]+[12]|[15]-[18]",
                                "[2]+[5]+[8]|[11]*[14]|[17]/3",     "([1]+[2])*[3]|[4]|[5]+[6]",
                                "[13]-[1]|[14]-[2]|[15]-[3]",       "[1]*[2]*[3]|[4]*[5]|[6]*7",
                                "[18]/[17]|[16]/[15]|[14]/[13]",    "[1]+[7]+[13]|[2]+[8]+[14]|[3]+[9]+[15]"};
    std::vector<CustomAlgorithm> out;
    for (int a = 0; a < 10; ++a) out.push_back({"算法" + std::to_string(a + 1), formulas[a]});
    return out;
}

// Every batch is merged inside the loop because kArchived is a multiple of 10000. The archive
// closes when the function returns, before any command opens the file.
bool WriteArchive(const fs::path& path) {
    auto archive = DrawArchive::Open(path).archive;
    if (!archive) return false;
    std::mt19937_64 rng(2828);
    std::vector<ArchivedDraw> batch;
    for (int64_t p = kFirstPeriod; p < kFirstPeriod + kArchived; ++p) {
        ArchivedDraw d;
        d.period = p;
        const int64_t minute = p % 1440;
        char at[64];
        std::snprintf(at, sizeof at, "2026-%02d-%02d %02d:%02d:00", static_cast<int>(1 + p / 40000 % 12),
                      static_cast<int>(1 + p / 1440 % 28), static_cast<int>(minute / 60),
                      static_cast<int>(minute % 60));
        d.drawnAt = at;
        d.digit1 = static_cast<int32_t>(rng() % 10);
        d.digit2 = static_cast<int32_t>(rng() % 10);
        d.digit3 = static_cast<int32_t>(rng() % 10);
        batch.push_back(std::move(d));
        if (batch.size() == 10000) {
            archive->Merge(0, batch);
            batch.clear();
        }
    }
    return true;
}

// The column of a CSV result, from its header line.
std::string CsvField(const std::string& csv, const std::string& column) {
    std::istringstream in(csv);
    std::string header, row;
    std::getline(in, header);
    std::getline(in, row);
    auto split = [](const std::string& line) {
        std::vector<std::string> cells;
        std::stringstream s(line);
        for (std::string cell; std::getline(s, cell, ',');) cells.push_back(cell);
        return cells;
    };
    const auto names = split(header), values = split(row);
    for (size_t i = 0; i < names.size() && i < values.size(); ++i)
        if (names[i] == column) return values[i];
    return {};
}

// With an even count this takes the upper of the two middle values. With five rounds it takes the
// third.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? NAN : v[v.size() / 2];
}

// The first field of /proc/loadavg is the one-minute load average.
std::string LoadNote() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return "load average " + one;
}

int Backtests(const fs::path& archive, const fs::path& store) {
    const std::vector<std::string> args = {
        "qivra28-cli", "--archive", archive.string(), "--format", "csv",          "backtest",    "--game",
        "0",           "--kind",    "组合",           "--all",    "--store-file", store.string()};
    // Expected output is one row per subject plus a CSV header line.
    const size_t subjects = ShippedPlanNames().size() + Algorithms().size();
    // Five rounds, in-process then as a child, so that load falls on both.
    std::vector<double> inRounds, childRounds, childCpu;
    // Each round times the in-process run first, then the child. A wrong status, row count or
    // differing output stops the bench with status 1.
    for (int round = 0; round < 5; ++round) {
        std::string mine;
        auto t = Clock::now();
        const int status = RunInProcess(args, mine);
        inRounds.push_back(Since(t));
        t = Clock::now();
        const ChildRun theirs = RunChild(args);
        childRounds.push_back(Since(t));
        childCpu.push_back(theirs.cpuSeconds);
        // Rows are counted as newline characters in the in-process output.
        const auto rows = static_cast<size_t>(std::count(mine.begin(), mine.end(), '\n'));
        if (status != 0 || theirs.status != 0 || theirs.out != mine || rows != subjects + 1) {
            std::fprintf(
                stderr,
                "bench_cli: RESULTS CHECK FAILED: backtest --all: status %d / %d, %zu rows, outputs %s\n",
                status, theirs.status, rows, theirs.out == mine ? "equal" : "differ");
            return 1;
        }
    }
    // The row passes when the child's median is at most 1.2× the in-process median and under one
    // second.
    const double in = Median(inRounds), out = Median(childRounds);
    // Subtracting the algorithms from the subject count leaves the number of shipped plans.
    PrintRow("qivra28-cli backtest --all: the " + std::to_string(subjects - Algorithms().size()) +
                 " shipped plans and " + std::to_string(Algorithms().size()) + " stored algorithms over " +
                 std::to_string(kArchived) +
                 " archived periods in one run, as a child process (outputs checked equal), median of 5; the "
                 "child's CPU time " +
                 Duration(Median(childCpu)) + " on " + std::to_string(std::thread::hardware_concurrency()) +
                 " cores; " + LoadNote(),
             Duration(out), "the same command through cli::Run in-process " + Duration(in), Times(out / in),
             "≤ 1.2× and < 1 s", out / in <= 1.2 && out < 1);
    return 0;
}

// Formulas per second of the whole command: rounds of one worker and of two, taken in turns.
int Searches(const fs::path& archive) {
    // Index 0 holds the one-worker totals and index 1 the two-worker totals. Both settings run
    // with the same four seeds, alternating, so load is shared between them.
    double tried[2] = {0, 0}, wall[2] = {0, 0}, cpu[2] = {0, 0};
    for (int seed = 1; seed <= 4; ++seed)
        for (int jobs : {1, 2}) {
            const std::vector<std::string> args = {"qivra28-cli",
                                                   "--archive",
                                                   archive.string(),
                                                   "--format",
                                                   "csv",
                                                   "search",
                                                   "--game",
                                                   "0",
                                                   "--kind",
                                                   "大小",
                                                   "--window",
                                                   "100",
                                                   "--criterion",
                                                   "0",
                                                   "--threshold",
                                                   "74",
                                                   "--jobs",
                                                   std::to_string(jobs),
                                                   "--seed",
                                                   std::to_string(seed)};
            const auto t = Clock::now();
            const ChildRun r = RunChild(args);
            const double seconds = Since(t);
            // A search whose output lacks a tried column counts as a failure, just as a nonzero
            // status does.
            const std::string n = CsvField(r.out, "tried");
            if (r.status != 0 || n.empty()) {
                std::fprintf(stderr, "bench_cli: search --jobs %d --seed %d ended with %d\n", jobs, seed,
                             r.status);
                return 1;
            }
            tried[jobs - 1] += std::stod(n);
            wall[jobs - 1] += seconds;
            cpu[jobs - 1] += r.cpuSeconds;
        }
    // Rates use summed totals. Example: 400,000 formulas over 8 seconds in all gives 50,000 per
    // second.
    const double one = tried[0] / wall[0], two = tried[1] / wall[1];
    PrintRow(
        "qivra28-cli search --jobs 2 (大小, window 100, 正确 ≥ 74, 4 seeds, start-up and archive read "
        "included); per CPU-second " +
            Rate(tried[1] / cpu[1]) + " against " + Rate(tried[0] / cpu[0]) + "; " + LoadNote(),
        Rate(two), "--jobs 1 " + Rate(one), Times(two / one), "≥ 1.8×", two / one >= 1.8);
    return 0;
}

long Ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The command name in parentheses may contain spaces, so parsing starts after the last ')'.
    // The two characters skipped are ')' and the following space, which leaves field 3 first.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Fields 14 and 15 are the user and system times in clock ticks.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// A collect against the local service, measured over a minute once it has started.
int CollectIdle(const fs::path& dir) {
    ResultsService service;
    // Start returns the port it got. The label records whether the bench's own service holds the
    // build's port.
    const int port = service.Start("127.0.0.1", QIVRA_SERVICE_PORT);
    const std::string whose = port == QIVRA_SERVICE_PORT ? "the local service started by the bench"
                                                         : "whatever answers on the build's port (busy)";
    Child c = Spawn({"qivra28-cli", "--archive", (dir / "collect.sqlite").string(), "collect"});
    if (c.pid < 0) return 1;
    // The first five seconds are skipped, so start-up work falls outside the measured minute.
    std::this_thread::sleep_for(std::chrono::seconds(5));  // its first fetches of both games
    const long before = Ticks(c.pid);
    const auto t = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(60));
    const long after = Ticks(c.pid);
    const double seconds = Since(t);
    ::kill(c.pid, SIGTERM);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    ::close(c.out);
    service.Stop();
    // Ticks divided by ticks per second and by the wall seconds gives the share of one core.
    // Example: 6 ticks at 100 per second over 60 s is 0.001, which is 0.1 %.
    const double share =
        static_cast<double>(after - before) / static_cast<double>(::sysconf(_SC_CLK_TCK)) / seconds;
    char measured[64];
    std::snprintf(measured, sizeof measured, "%.3f %% of a core (%ld ticks)", 100 * share, after - before);
    PrintRow("qivra28-cli collect over a minute between draws, against " + whose +
                 " (real clock: at most one draw of 加拿大夜场28 falls in it)",
             measured, "one core", "—", "≤ 0.1 %", before >= 0 && after >= before && share <= 0.001);
    return 0;
}

// This reads the bench's own memory, since CollectDay runs the command inside this process.
long ResidentKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// collect in-process against the local service over a simulated day, the clock moved to each
// wait's end as the collect test moves it: resident memory after the first hour, which warms
// every path, against the end of the day, as the soak test measures the window.
int CollectDay(const fs::path& dir) {
    using std::chrono::system_clock;
    // One count drives both the service's clock and the command's, so both see the same simulated
    // time.
    std::atomic<system_clock::rep> ticks{0};
    const auto now = [&ticks] { return system_clock::time_point{system_clock::duration{ticks.load()}}; };
    ResultsService service;
    service.SetClock(now);
    if (service.Start() <= 0) {
        std::fprintf(stderr, "bench_cli: the local results service did not start\n");
        return 1;
    }
    cli::Environment env;
    env.defaultArchivePath = (dir / "day.sqlite").string();
    DeploymentSettings settings = CompiledInSettings();
    // The configuration address stored in the settings is the local service's own, in the
    // enciphered form the field holds.
    settings.configUrlStored = Encipher(service.ConfigUrl(), kStoredTextKey);
    env.settings = settings;
    env.now = now;
    std::atomic<bool> stop{false};
    env.stop = &stop;
    env.logFolder = dir / "state";
    const system_clock::time_point start{std::chrono::sys_days{std::chrono::year{2026} / 12 / 12}};
    const system_clock::time_point end = start + std::chrono::hours(24);
    ticks = start.time_since_epoch().count();
    long hour = 0, firstHourKb = -1, peakKb = 0, lastKb = -1;
    env.waitUntil = [&](system_clock::time_point until) {
        // The clock only moves forward. A wait whose end has already passed leaves it unchanged.
        if (until > now()) ticks = until.time_since_epoch().count();
        const long h = std::chrono::duration_cast<std::chrono::hours>(now() - start).count();
        // The first sample is taken once the clock passes one hour. firstHourKb is set only then,
        // and later hours update lastKb and peakKb.
        if (h > hour) {
            hour = h;
            lastKb = ResidentKb();
            if (firstHourKb < 0) firstHourKb = lastKb;
            peakKb = std::max(peakKb, lastKb);
        }
        // Setting stop at the day's end is what makes cli::Run return.
        if (now() >= end) stop = true;
    };
    const char* argv[] = {"qivra28-cli", "--format", "csv", "collect"};
    std::ostringstream out, err;
    const auto t = Clock::now();
    const int status = cli::Run(4, argv, out, err, env);
    const double seconds = Since(t);
    service.Stop();
    const std::string inserted = CsvField(out.str(), "inserted");
    // A run that archived nothing readable or never reached the first hour fails, because there is
    // no baseline to compare.
    if (status != 0 || inserted.empty() || firstHourKb < 0) {
        std::fprintf(stderr, "bench_cli: collect over a simulated day ended with %d: %s\n", status,
                     err.str().c_str());
        return 1;
    }
    // The row passes when memory at the end of the day is at most 5 MiB above the first-hour
    // sample.
    const long grownKb = lastKb - firstHourKb;
    char measured[96], baseline[96];
    std::snprintf(measured, sizeof measured, "%.1f MiB at the end of the day (peak %.1f MiB)",
                  lastKb / 1024.0, peakKb / 1024.0);
    std::snprintf(baseline, sizeof baseline, "after the first hour %.1f MiB", firstHourKb / 1024.0);
    char growth[64];
    std::snprintf(growth, sizeof growth, "%+.1f MiB", grownKb / 1024.0);
    PrintRow("qivra28-cli collect in-process over a simulated day of both games against the local service (" +
                 inserted + " draws archived, " + Duration(seconds) + " of real time), resident memory",
             measured, baseline, growth, "flat: ≤ 5 MiB above the first hour", grownKb <= 5 * 1024);
    return 0;
}

}  // namespace
}  // namespace qivra::bench

// bench_cli [--no-collect]
int main(int argc, char** argv) {
    using namespace qivra::bench;
    std::string pattern = (fs::temp_directory_path() / "qivra_bench_cli_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    // Each step runs only if the previous one returned 0. --no-collect, if given as the first
    // argument, skips only the one-minute idle measurement.
    const fs::path archive = dir / "archive.sqlite", store = dir / "QivraData.ini";
    int status = 1;
    if (WriteArchive(archive) && qivra::SaveAlgorithmStore(store.string(), Algorithms()).ok()) {
        status = Backtests(archive, store);
        if (status == 0) status = Searches(archive);
        if (status == 0) status = CollectDay(dir);
        if (status == 0 && !(argc > 1 && std::string(argv[1]) == "--no-collect")) status = CollectIdle(dir);
    }
    std::error_code ec;
    // The temporary directory is removed whatever the outcome, and its errors are ignored.
    fs::remove_all(dir, ec);
    return status;
}
