/*
 * Builds the command-line front end with CLI11. One Options value holds every option of every
 * subcommand; each Add*Command registers a subcommand whose parse callback only stores a deferred
 * action that captures Options, the streams and the environment by reference. Run parses first
 * (misuse gives status 2, help and version give 0), then installs a log sink when --verbose or the
 * command asked for the file log, runs the stored action, and turns a Failure or any
 * std::exception into one line on err and status 1. Search and collect may also set status
 * themselves. Actions resolve names and read stores before the archive is opened.
 */
#include "cli/cli.hpp"

#include <CLI/CLI.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "archive/archive_csv.hpp"
#include "archive/draw_archive.hpp"
#include "cli/collect.hpp"
#include "cli/figures_commands.hpp"
#include "cli/output.hpp"
#include "cli/search_command.hpp"
#include "core/command_line.hpp"
#include "core/games.hpp"
#include "core/log.hpp"
#include "core/log_file.hpp"
#include "custom/algorithm_origin.hpp"
#include "custom/algorithm_store.hpp"
#include "deploy/stored_texts.hpp"
#include "net/cookie_store.hpp"
#include "net/http_session.hpp"
#include "plans/play_types.hpp"

namespace qivra::cli {
namespace {

constexpr const char* kProgram = "qivra28-cli";
// The game count as an int, so it can serve as a loop bound and as the upper end of the --game
// range checks.
constexpr int kGameTotal = static_cast<int>(kGameCount);

// A failure the user is told of in one line; the command ends with status 1.
struct Failure {
    // Shown after the program name, e.g. "qivra28-cli: 存档无法打开：…"; Run maps it to status 1.
    std::string message;
};

// Shared by every subcommand. This works because require_subcommand(1) lets only one of them run,
// so fields such as game, file, window and kind are reused. The defaults apply to whichever
// command runs: window 100 for backtest, kind "大小" for search, backtest and significance.
struct Options {
    std::string archivePath;
    std::string format = "table";
    bool verbose = false;
    bool fileLog = false;  // the command writes the program's log file, as the window does
    int game = -1;         // -1: every game, where a command allows it
    std::string file;
    SearchRequest search;
    std::string kind = "大小";
    std::string storeName;
    std::string storePath;
    // backtest and significance
    std::vector<std::string> plans;
    std::vector<std::string> algorithms;
    bool all = false;
    std::optional<int64_t> last;
    std::string from;
    std::string to;
    int window = 100;
};

// A bound checked without its "INT in [a - b]" in --help: the option's own line says it in words.
template <typename T>
CLI::Validator Between(T min, T max) {
    return CLI::Range(min, max).description("");
}

// --kind, by the captions the catalogue gives the play types (or their numbers).
void AddKindOption(CLI::App* command, std::string& kind) {
    // Each caption gets a leading space, so the help reads "play type: A B C". Any value KindNamed
    // cannot resolve is rejected at parse time. The actions rely on this when they dereference
    // KindNamed without a check.
    std::string captions;
    for (const PlayType& t : kPlayTypes) captions += " " + std::string(t.caption);
    command->add_option("--kind", kind, "play type:" + captions)
        ->type_name("KIND")
        ->check([](const std::string& v) {
            return KindNamed(v) ? std::string() : std::string("unknown play type");
        })
        ->capture_default_str();
}

Format FormatOf(const std::string& name) {
    // --format is limited to table, csv and json by IsMember, so the fallback below is only
    // reached for "table".
    if (name == "csv") return Format::Csv;
    if (name == "json") return Format::Json;
    return Format::Table;
}

DeploymentSettings SettingsOf(const Environment& env) {
    // Settings injected by the environment win over the compiled-in ones; collect, backtest and
    // significance read them through here.
    return env.settings ? *env.settings : CompiledInSettings();
}

// --archive, else the environment's, else the user's data folder's.
std::filesystem::path ArchivePathOf(const Options& options, const Environment& env) {
    if (!options.archivePath.empty()) return options.archivePath;
    if (!env.defaultArchivePath.empty()) return env.defaultArchivePath;
    return DefaultArchivePath();
}

// Fails with a Failure when no archive object comes back. A non-empty report with a valid archive
// is only a warning, written to err, and the command goes on.
std::unique_ptr<DrawArchive> OpenArchive(const Options& options, const Environment& env, std::ostream& err) {
    DrawArchive::Opening opening = DrawArchive::Open(ArchivePathOf(options, env), env.now);
    if (!opening.archive) throw Failure{"存档无法打开：" + opening.report.Message()};
    // A damaged archive was moved aside and a new one started: the user must hear of it.
    if (const std::string told = opening.report.Message(); !told.empty())
        err << kProgram << ": " << told << "\n";
    return std::move(opening.archive);
}

// One row per game, or only onlyGame when it is 0 or above. For a game with zero draws the first
// and last period and time are JSON null rather than zeros, so an empty game is not read as period
// 0.
Form ArchiveInfo(const DrawArchive& archive, int onlyGame) {
    Form form;
    form.columns = {"game",           "name",          "draws",   "first_period", "last_period",
                    "first_drawn_at", "last_drawn_at", "missing", "gaps",         "conflicts"};
    for (int g = 0; g < kGameTotal; ++g) {
        if (onlyGame >= 0 && g != onlyGame) continue;
        const GameSummary s = archive.Summary(g);
        // static_cast<size_t>(-1) is the largest size_t. Used as the limit, it makes Gaps return
        // every gap for the count.
        const size_t gaps = archive.Gaps(g, static_cast<size_t>(-1)).size();
        using json = nlohmann::ordered_json;
        form.rows.push_back({g, std::string(qivra::kGames[static_cast<size_t>(g)].name), s.draws,
                             s.draws ? json(s.firstPeriod) : json(), s.draws ? json(s.lastPeriod) : json(),
                             s.draws ? json(s.firstDrawnAt) : json(), s.draws ? json(s.lastDrawnAt) : json(),
                             s.missing, gaps, s.conflicts});
    }
    return form;
}

void AddArchiveCommands(CLI::App& app, Options& o, std::function<void()>& action, std::ostream& out,
                        std::ostream& err, const Environment& env) {
    CLI::App* archive =
        app.add_subcommand("archive", "the draw archive: facts, CSV import and export, integrity");
    // Exactly one of info, import, export or check must follow "archive"; a bare "archive" is a
    // parse error with status 2.
    archive->require_subcommand(1);

    CLI::App* info = archive->add_subcommand("info", "size, span, gaps and conflicts of each game");
    info->add_option("--game", o.game, "only this game (0 or 1)")
        ->type_name("GAME")
        ->check(Between(0, kGameTotal - 1));
    // Callbacks run during parsing and only store the action. The archive is touched after parsing
    // has fully succeeded and logging is set up. The inner lambda captures o, out and err by
    // reference; this holds because all of them outlive the action's call in Run.
    info->callback([&] {
        action = [&] {
            const auto a = OpenArchive(o, env, err);
            Write(ArchiveInfo(*a, o.game), FormatOf(o.format), out);
        };
    });

    CLI::App* importCommand = archive->add_subcommand(
        "import",
        "merge an archive CSV into one game, all or nothing (any bad or conflicting row refuses the file)");
    importCommand->add_option("FILE", o.file, "the CSV file")->type_name("")->required();
    importCommand->add_option("--game", o.game, "the game the file holds (0 or 1)")
        ->type_name("GAME")
        ->required()
        ->check(Between(0, kGameTotal - 1));
    importCommand->callback([&] {
        action = [&] {
            const auto a = OpenArchive(o, env, err);
            // The file is merged all or nothing. On a refused file nothing is printed, and the
            // Failure carries the importer's message.
            const CsvImportResult imported = ImportArchiveCsv(*a, o.game, o.file);
            if (!imported.ok()) throw Failure{"导入失败：" + imported.Message()};
            Form form;
            form.columns = {"game", "inserted", "unchanged", "conflicts"};
            form.rows.push_back(
                {o.game, imported.merge.inserted, imported.merge.unchanged, imported.merge.conflicts});
            Write(form, FormatOf(o.format), out);
        };
    });

    CLI::App* exportCommand =
        archive->add_subcommand("export", "write one game's archive as CSV (the file is replaced whole)");
    exportCommand->add_option("FILE", o.file, "the CSV file to write")->type_name("")->required();
    exportCommand->add_option("--game", o.game, "the game (0 or 1)")
        ->type_name("GAME")
        ->required()
        ->check(Between(0, kGameTotal - 1));
    exportCommand->callback([&] {
        action = [&] {
            const auto a = OpenArchive(o, env, err);
            // On failure the existing file is left as it was, as the message tells the user.
            const CsvExportResult exported = ExportArchiveCsv(*a, o.game, o.file);
            if (!exported.ok()) throw Failure{"导出失败，原文件未改动：" + exported.error};
            Form form;
            form.columns = {"game", "rows"};
            form.rows.push_back({o.game, exported.rows});
            Write(form, FormatOf(o.format), out);
        };
    });

    CLI::App* check = archive->add_subcommand("check", "the full integrity check of the archive file");
    check->callback([&] {
        action = [&] {
            const auto a = OpenArchive(o, env, err);
            // An empty string means the check passed; any text becomes the Failure message.
            const std::string problem = a->Check(true);
            if (!problem.empty()) throw Failure{"存档检查未通过：" + problem};
            Form form;
            form.columns = {"archive", "check"};
            form.rows.push_back({a->path().string(), "ok"});
            Write(form, FormatOf(o.format), out);
        };
    });
}

void AddCollectCommand(CLI::App& app, Options& o, std::function<void()>& action, std::ostream& out,
                       std::ostream& err, const Environment& env, int& status) {
    CLI::App* collect = app.add_subcommand(
        "collect",
        "follow both games and merge every feed into the archive until stopped (SIGINT or SIGTERM)");
    collect->callback([&] {
        // Set in the parse callback, before Run decides on logging, so collect always writes the
        // log file even without --verbose.
        o.fileLog = true;
        action = [&] {
            // Used only when the environment gives no stop flag. It stays false, so collection
            // then runs until the process is signalled.
            std::atomic<bool> neverStopped{false};
            CollectSetup setup;
            setup.settings = SettingsOf(env);
            setup.archivePath = ArchivePathOf(o, env);
            setup.http = std::make_shared<HttpSession>();
            setup.now = env.now;
            setup.stop = env.stop ? env.stop : &neverStopped;
            // Captures setup by reference; setup lives in this action's frame for the whole of
            // Collect. Example: an until 1 s away sleeps five steps of 200 ms and checks the stop
            // flag before each one. If until has already passed, it returns at once.
            setup.waitUntil =
                env.waitUntil ? env.waitUntil : [&setup](std::chrono::system_clock::time_point until) {
                    // Short steps, so a stop is seen within a fifth of a second.
                    while (!setup.stop->load()) {
                        const auto left = until - std::chrono::system_clock::now();
                        if (left <= std::chrono::system_clock::duration::zero()) return;
                        std::this_thread::sleep_for(std::min<std::chrono::system_clock::duration>(
                            left, std::chrono::milliseconds(200)));
                    }
                };
            CollectCounts counts;
            // A non-zero status from Collect skips the counts table, and Run returns that status.
            status = Collect(setup, counts, err);
            if (status != 0) return;
            Form form;
            form.columns = {"fetches", "failed_fetches", "inserted", "conflicts"};
            form.rows.push_back({counts.fetches, counts.failedFetches, counts.inserted, counts.conflicts});
            Write(form, FormatOf(o.format), out);
        };
    });
}

std::string ProgramFolder() {
    std::error_code ec;
    // Resolved through /proc/self/exe, which only Linux provides. On any error the folder is empty
    // and DefaultStorePath decides from that.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.parent_path().string();
}

std::string StorePathOf(const Options& o) {
    return !o.storePath.empty() ? o.storePath : DefaultStorePath(ProgramFolder());
}

// Saves a find as the window's search does, with its origin, under the store's lock.
void SaveFind(const Options& o, const SearchFind& find, const Environment& env, std::ostream& err) {
    const std::string path = StorePathOf(o);
    const CustomAlgorithm algorithm{o.storeName, find.formulas};
    // Validation comes before the store is touched, so an invalid name or formula leaves the file
    // unchanged.
    if (const std::string why = ValidateAlgorithm(algorithm); !why.empty())
        throw Failure{"算法未保存：" + why};
    OriginsUpdate origins;
    const StoreUpdateResult saved =
        UpdateStoreAndOrigins(path, StoreChange::Add(algorithm),
                              AlgorithmOrigin::Found(env.now(), find.origin), env.now(), origins);
    if (!saved.ok()) throw Failure{"算法保存失败：" + saved.error};
    // An origins error does not undo the save: the algorithm is stored and the user is only
    // warned.
    if (!origins.error.empty()) err << kProgram << ": " << origins.error << "\n";
}

void AddSearchCommand(CLI::App& app, Options& o, std::function<void()>& action, std::ostream& out,
                      std::ostream& err, const Environment& env, int& status) {
    SearchRequest& request = o.search;
    // hardware_concurrency may report 0, hence the floor of 1. It is set before parsing, so an
    // explicit --jobs still overrides it.
    request.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string& kind = o.kind;
    CLI::App* search = app.add_subcommand(
        "search", "look for formulas meeting a threshold on the archive's newest draws, as 开始搜索 does");
    search->add_option("--game", request.game, "the game (0 or 1)")
        ->type_name("GAME")
        ->check(Between(0, 1))
        ->capture_default_str();
    AddKindOption(search, kind);
    search->add_option("--window", request.window, "periods judged, 1 to 100000 (as 组合框5)")
        ->type_name("N")
        ->check(Between(1, 100000))
        ->capture_default_str();
    search->add_option("--mode", request.mode, "0 混合算法, 1 简易算法")
        ->type_name("MODE")
        ->check(Between(0, 1))
        ->capture_default_str();
    search->add_option("--criterion", request.criterion, "0 正确≥, 1 错误≥, 2 当前连中, 3 当前连挂")
        ->type_name("CRITERION")
        ->check(Between(0, 3))
        ->capture_default_str();
    search->add_option("--threshold", request.threshold, "the value the criterion must reach, 0 to 100000")
        ->type_name("N")
        ->check(Between(0, 100000))
        ->capture_default_str();
    search->add_option("--jobs", request.jobs, "workers, 1 to 256 (default: the machine's cores)")
        ->type_name("N")
        ->check(Between(1, 256));
    search->add_option("--seed", request.seed, "seed of the formulas tried (default: random)")
        ->type_name("N");
    search
        ->add_option("--store", o.storeName,
                     "save the find under this name in the algorithm store, with where it came from")
        ->type_name("NAME");
    search
        ->add_option("--store-file", o.storePath,
                     "the algorithm store (default: the window's, QivraData.ini beside the program or in the "
                     "user's data folder)")
        ->type_name("FILE");
    search->callback([&] {
        action = [&] {
            request.kind = *KindNamed(kind);
            request.progress = env.progressOnErr;
            const auto a = OpenArchive(o, env, err);
            // No find means the search was stopped or ended without a match. Status 1 is set
            // directly and nothing goes to out.
            const std::optional<SearchFind> find = SearchArchive(*a, request, env.stop, err);
            if (!find) {
                err << "qivra28-cli: 搜索已停止，未找到符合条件的公式\n";
                status = 1;
                return;
            }
            // Saving comes before printing, so a failed save ends with status 1 and no table.
            if (!o.storeName.empty()) SaveFind(o, *find, env, err);
            Write(find->form, FormatOf(o.format), out);
        };
    });
}

std::vector<CustomAlgorithm> StoredAlgorithms(const Options& o) {
    StoreLoadResult loaded = LoadStoreFile(StorePathOf(o));
    if (!loaded.ok()) throw Failure{"算法文件无法读取：" + loaded.error};
    return std::move(loaded.rows);
}

// Read, never recorded: a script must not start an algorithm's evidence. A row the window has
// not recorded yet counts no period, as in the window before it records one.
std::vector<std::optional<AlgorithmOrigin>> StoredOrigins(const Options& o,
                                                          const std::vector<CustomAlgorithm>& algorithms) {
    // Origins are matched to algorithms by MatchOrigins. A store row with no entry yields an empty
    // optional, as the comment above says.
    const OriginsLoadResult loaded = LoadOriginsFile(OriginsPath(StorePathOf(o)));
    if (!loaded.ok()) throw Failure{"算法来源文件无法读取：" + loaded.error};
    return MatchOrigins(algorithms, loaded.entries);
}

void AddFigureCommands(CLI::App& app, Options& o, std::function<void()>& action, std::ostream& out,
                       std::ostream& err, const Environment& env) {
    CLI::App* backtest = app.add_subcommand(
        "backtest", "built-in plans and stored algorithms over the archive, one row each, as 开始回测");
    backtest->add_option("--game", o.game, "the game (0 or 1)")
        ->type_name("GAME")
        ->required()
        ->check(Between(0, 1));
    auto* plan = backtest->add_option("--plan", o.plans, "a built-in plan by name (repeatable)")
                     ->type_name("NAME")
                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    auto* algorithm =
        backtest->add_option("--algorithm", o.algorithms, "a stored algorithm by name (repeatable)")
            ->type_name("NAME")
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    auto* all = backtest->add_flag("--all", o.all, "every built-in plan and every stored algorithm");
    // --all cannot be combined with --plan or --algorithm; CLI11 reports such a mix as a parse
    // error.
    all->excludes(plan)->excludes(algorithm);
    AddKindOption(backtest, o.kind);
    auto* last = backtest->add_option("--last", o.last, "the newest N periods")
                     ->type_name("N")
                     ->check(Between(int64_t{1}, INT64_MAX));
    auto* from =
        backtest->add_option("--from", o.from, "first date (YYYY-MM-DD [HH:MM:SS])")->type_name("DATE");
    auto* to = backtest->add_option("--to", o.to, "last date (YYYY-MM-DD [HH:MM:SS])")->type_name("DATE");
    // The range is either --last or a --from/--to pair; one date alone is rejected because each
    // needs the other.
    last->excludes(from)->excludes(to);
    from->needs(to);
    to->needs(from);
    backtest->add_option("--window", o.window, "periods of the rolling accuracy, 1 to 100000")
        ->type_name("N")
        ->check(Between(1, 100000))
        ->capture_default_str();
    backtest->add_option("--store-file", o.storePath, "the algorithm store (default: the window's)")
        ->type_name("FILE");
    // A CLI::RequiredError thrown here is a ParseError, so Run reports it with "(see --help)" and
    // status 2.
    backtest->callback([&] {
        // A misuse like any other missing option: status 2, before anything is opened.
        if (o.plans.empty() && o.algorithms.empty() && !o.all)
            throw CLI::RequiredError("--plan, --algorithm or --all");
        action = [&] {
            const PredictionKind kind = *KindNamed(o.kind);
            const PlanLists plans = LoadPlanLists(SettingsOf(env));
            // The store is read only when stored algorithms are asked for, so --plan alone works
            // without any store file.
            const std::vector<CustomAlgorithm> algorithms =
                o.all || !o.algorithms.empty() ? StoredAlgorithms(o) : std::vector<CustomAlgorithm>{};
            // Every name is found before the archive is read: a typo costs nothing.
            std::vector<BacktestSubject> subjects;
            if (o.all) {
                for (const auto* list : {&plans.free, &plans.named})
                    for (const PlanDefinition& p : *list)
                        subjects.push_back(BacktestSubject::ForPlan(p, kind));
                for (const CustomAlgorithm& a : algorithms)
                    subjects.push_back(BacktestSubject::ForAlgorithm(a, kind));
            }
            for (const std::string& name : o.plans) {
                // The name goes into the plan slot here and into the algorithm slot in the loop
                // below. The first unknown name stops the command before the archive is opened.
                std::optional<BacktestSubject> subject = SubjectNamed(plans, algorithms, name, "", kind);
                if (!subject) throw Failure{"没有这个计划或算法：" + name};
                subjects.push_back(std::move(*subject));
            }
            for (const std::string& name : o.algorithms) {
                std::optional<BacktestSubject> subject = SubjectNamed(plans, algorithms, "", name, kind);
                if (!subject) throw Failure{"没有这个计划或算法：" + name};
                subjects.push_back(std::move(*subject));
            }
            const auto a = OpenArchive(o, env, err);
            Write(BacktestForm(*a, o.game, subjects, RangeOf(o.last, o.from, o.to)), FormatOf(o.format), out);
        };
    });

    CLI::App* significance = app.add_subcommand(
        "significance", "every plan and stored algorithm against chance for one play type, as 【统计检验】");
    significance->add_option("--game", o.game, "the game (0 or 1)")
        ->type_name("GAME")
        ->required()
        ->check(Between(0, 1));
    AddKindOption(significance, o.kind);
    significance->add_option("--window", o.window, "periods counted (as 组合框21)")
        ->type_name("N")
        ->check(CLI::IsMember({20, 30, 40, 50, 60, 70, 80, 90, 100}))
        ->capture_default_str();
    significance->add_option("--store-file", o.storePath, "the algorithm store (default: the window's)")
        ->type_name("FILE");
    significance->callback([&] {
        action = [&] {
            const PredictionKind kind = *KindNamed(o.kind);
            const PlanLists plans = LoadPlanLists(SettingsOf(env));
            // Significance always reads the store and its origins file, so an unreadable file
            // fails the command even without stored algorithms.
            const std::vector<CustomAlgorithm> algorithms = StoredAlgorithms(o);
            const auto a = OpenArchive(o, env, err);
            Write(
                SignificanceForm(*a, o.game, kind, o.window, plans, algorithms, StoredOrigins(o, algorithms),
                                 SettingsOf(env).feedZone, FormatOf(o.format)),
                FormatOf(o.format), out);
        };
    });
}

}  // namespace

int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err, const Environment& env) {
    CLI::App app{
        "Qivra28's archive and figures from the command line: the same archive, algorithm store and "
        "figures as the window.",
        kProgram};
    // The version text is built once while the app is being set up; a trailing newline is stripped
    // because CLI11 prints its own.
    app.set_version_flag("--version", [] {
        std::string v = CommandLineVersion(kProgram);
        if (!v.empty() && v.back() == '\n') v.pop_back();
        return v;
    }());
    app.require_subcommand(1);
    // Lets options of the main app, such as --archive or --format, be given after the subcommand
    // name.
    app.fallthrough();
    Options o;
    app.add_option("--archive", o.archivePath,
                   "the draw archive (default: the user's data folder's archive.sqlite)")
        ->type_name("PATH");
    app.add_option("--format", o.format, "how results are printed")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"table", "csv", "json"}))
        ->capture_default_str();
    app.add_flag("--verbose", o.verbose, "write the log to standard error too");

    std::function<void()> action;
    int status = 0;
    AddArchiveCommands(app, o, action, out, err, env);
    AddCollectCommand(app, o, action, out, err, env, status);
    AddSearchCommand(app, o, action, out, err, env, status);
    AddFigureCommands(app, o, action, out, err, env);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version arrive as ParseErrors with the Success exit code; app.exit prints
        // them and the run ends with 0.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            app.exit(e, out, err);
            return 0;
        }
        err << kProgram << ": " << e.what() << " (see --help)\n";
        return 2;
    }
    // No stored action means no subcommand callback ran; nothing is opened and the status is 0.
    if (!action) return 0;
    const bool logging = o.verbose || o.fileLog;
    if (logging) {
        // The folder stays empty when only --verbose asked for logging. The file log uses the
        // environment's folder when one is set, else the default.
        const std::filesystem::path folder = !o.fileLog               ? std::filesystem::path()
                                             : !env.logFolder.empty() ? env.logFolder
                                                                      : DefaultLogFolder();
        SetLogSink(std::make_shared<LogFileSink>(
            folder, kLogFileCap, [&err](std::string_view notice) { err << notice; }, kProgram,
            o.verbose ? &err : nullptr));
    }
    // Clears the sink on every way out of Run, thrown exceptions included. The installed sink
    // holds a reference to err, which must not outlive this call.
    struct SinkReset {
        bool on;
        ~SinkReset() {
            if (on) SetLogSink(nullptr);
        }
    } sinkReset{logging};
    try {
        action();
    } catch (const Failure& f) {
        err << kProgram << ": " << f.message << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << kProgram << ": " << e.what() << "\n";
        return 1;
    }
    // Zero unless search or collect set a status.
    return status;
}

}  // namespace qivra::cli
