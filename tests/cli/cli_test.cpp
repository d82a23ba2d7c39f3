// qivra28-cli as a script uses it: help and version on standard output with status 0, a misuse
// told in one line with status 2, a failure with status 1, and results alone on standard output
// as a table, CSV or JSON.
#include "cli/cli.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/figures_commands.hpp"
#include "custom/algorithm_origin.hpp"
#include "deploy/stored_texts.hpp"
#include "service/history_csv.hpp"

namespace qivra::cli {
namespace {

namespace fs = std::filesystem;

// Carries what one run gave back: its exit status and, kept apart, everything it wrote to standard
// output and to standard error, so a test can check that results and messages never mix.
struct Result {
    int status = 0;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    // Each test gets a directory of its own, made fresh, and the default archive path is pointed
    // inside it, so no test sees an archive another test built.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qivra_cli_XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place and creates the directory; a null return
        // means no directory exists, so the test stops here.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        env_.defaultArchivePath = (dir_ / "archive.sqlite").string();
    }
    // The error_code overload is used so that a directory that cannot be removed does not throw
    // during teardown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Runs the command in-process: the program name is put first as argv[0], and the two string
    // streams stand in for stdout and stderr.
    Result Cli(std::vector<std::string> args) {
        args.insert(args.begin(), "qivra28-cli");
        std::vector<const char*> argv;
        // Each pointer points into a string in args, which is not changed again before Run
        // returns, so the pointers stay valid for the whole call.
        for (const std::string& a : args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        const int status = qivra::cli::Run(static_cast<int>(argv.size()), argv.data(), out, err, env_);
        return {status, out.str(), err.str()};
    }
    // Writes in binary mode so the file holds exactly the given bytes, with no newline conversion;
    // tests compare files byte for byte later.
    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path dir_;
    Environment env_;
};

TEST_F(CliTest, HelpVersionAndMisuse) {
    const Result help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("archive"), std::string::npos);
    EXPECT_TRUE(help.err.empty());
    const Result sub = Cli({"archive", "import", "--help"});
    EXPECT_EQ(sub.status, 0);
    EXPECT_NE(sub.out.find("--game"), std::string::npos);
    const Result version = Cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("qivra28-cli (Qivra28) "), std::string::npos);

    // The empty list is a run with no arguments at all; the others cover an unknown command, a
    // missing subcommand or argument, game 2, an unknown format, an unknown option, a backtest
    // naming no subject, and a significance run missing something it needs.
    for (const std::vector<std::string>& misuse : {std::vector<std::string>{},
                                                   {"nonsense"},
                                                   {"archive"},
                                                   {"archive", "import"},
                                                   {"archive", "info", "--game", "2"},
                                                   {"--format", "xml", "archive", "info"},
                                                   {"archive", "info", "--bogus"},
                                                   {"backtest", "--game", "0"},  // no plan or algorithm
                                                   {"significance", "--game", "0", "--window", "25"}}) {
        const Result r = Cli(misuse);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(r.out.empty());
        // Exactly one newline means the whole complaint is a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // rfind with position 0 only matches at the very start, so this checks that stderr begins
        // with the program's prefix.
        EXPECT_EQ(r.err.rfind("qivra28-cli: ", 0), 0u) << r.err;
    }
    // Nothing was opened or made by a misuse.
    EXPECT_FALSE(fs::exists(env_.defaultArchivePath));
}

TEST_F(CliTest, ImportInfoExportAndCheckInEveryFormat) {
    const std::string csv =
        WriteFile("history.csv", HistoryCsv(1, std::chrono::system_clock::now(), 28028, 1));
    const Result imported = Cli({"--format", "json", "archive", "import", csv, "--game", "1"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const auto importedJson = nlohmann::json::parse(imported.out);
    // A JSON result is an array of rows even for one import, so the count is read from element 0.
    EXPECT_EQ(importedJson.at(0).at("inserted").get<int>(), HistoryDrawCount(1, 1));

    const Result info = Cli({"--format", "json", "archive", "info"});
    ASSERT_EQ(info.status, 0) << info.err;
    const auto games = nlohmann::json::parse(info.out);
    // Both games are listed even though only game 1 was imported; the empty game reports 0 draws
    // and null where a period would be.
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].at("draws").get<int>(), 0);
    EXPECT_TRUE(games[0].at("first_period").is_null());
    EXPECT_EQ(games[1].at("draws").get<int>(), HistoryDrawCount(1, 1));
    EXPECT_EQ(games[1].at("gaps").get<int>(), 0);
    EXPECT_EQ(games[1].at("name").get<std::string>(), "加拿大夜场28");

    const Result csvInfo = Cli({"--format", "csv", "archive", "info", "--game", "1"});
    ASSERT_EQ(csvInfo.status, 0);
    EXPECT_EQ(csvInfo.out.substr(0, csvInfo.out.find('\n')),
              "game,name,draws,first_period,last_period,first_drawn_at,last_drawn_at,missing,gaps,conflicts");
    // Two newlines are the header plus the single row for game 1.
    EXPECT_EQ(std::count(csvInfo.out.begin(), csvInfo.out.end(), '\n'), 2);
    const Result table = Cli({"archive", "info"});
    EXPECT_NE(table.out.find("PC蛋蛋幸运28"), std::string::npos);

    const std::string exported = (dir_ / "out.csv").string();
    const Result exportRun = Cli({"archive", "export", exported, "--game", "1"});
    ASSERT_EQ(exportRun.status, 0) << exportRun.err;
    std::ifstream in(csv, std::ios::binary), back(exported, std::ios::binary);
    std::stringstream a, b;
    a << in.rdbuf();
    b << back.rdbuf();
    // Exporting game 1 gives back the imported file byte for byte, so import and export round-trip
    // the same CSV.
    EXPECT_EQ(a.str(), b.str());

    const Result check = Cli({"--format", "csv", "archive", "check"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find(",ok"), std::string::npos);
}

TEST_F(CliTest, AFailureIsOneLineWithStatusOneAndChangesNothing) {
    const std::string bad = WriteFile("bad.csv",
                                      "period,date-time,d1,d2,d3,sum\n1,2026-12-01 09:00:00,1,2,3,6\n"
                                      "2,2026-12-01 09:05:00,1,2,3,7\n");
    const Result refused = Cli({"archive", "import", bad, "--game", "0"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.out.empty());
    EXPECT_NE(refused.err.find("第 3 行"), std::string::npos) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1);
    const Result info = Cli({"--format", "json", "archive", "info", "--game", "0"});
    // The first row was valid, yet game 0 still holds no draws: the refused import kept none of
    // its rows.
    EXPECT_EQ(nlohmann::json::parse(info.out).at(0).at("draws").get<int>(), 0);

    const Result missing = Cli({"archive", "import", (dir_ / "none.csv").string(), "--game", "0"});
    EXPECT_EQ(missing.status, 1);
    const Result unwritable =
        Cli({"archive", "export", (dir_ / "no" / "such" / "x.csv").string(), "--game", "0"});
    EXPECT_EQ(unwritable.status, 1);
}

TEST_F(CliTest, SearchFindsAFormulaAndSaysHowLikelyLuckWas) {
    // Run before any import, so game 1 has no draws to search and the run fails with status 1.
    const Result tooFew = Cli({"search", "--game", "1"});
    EXPECT_EQ(tooFew.status, 1);
    EXPECT_NE(tooFew.err.find("期数不足"), std::string::npos) << tooFew.err;

    const std::string csv =
        WriteFile("history.csv", HistoryCsv(1, std::chrono::system_clock::now(), 28028, 1));
    ASSERT_EQ(Cli({"archive", "import", csv, "--game", "1"}).status, 0);
    // The same checks must hold whether the search runs on one job or two.
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const Result found = Cli({"--format", "json", "search", "--game", "1", "--kind", "单双", "--window",
                                  "20", "--threshold", "16", "--seed", "9", "--jobs", jobs});
        ASSERT_EQ(found.status, 0) << found.err;
        const auto row = nlohmann::json::parse(found.out).at(0);
        EXPECT_GE(row.at("right").get<int>(), 16);
        // Right plus wrong always equals the window of 20, and 20 consecutive periods span newest
        // minus oldest of 19.
        EXPECT_EQ(row.at("right").get<int>() + row.at("wrong").get<int>(), 20);
        EXPECT_EQ(row.at("kind").get<std::string>(), "单双");
        EXPECT_EQ(row.at("newest_period").get<int64_t>() - row.at("oldest_period").get<int64_t>(), 19);
        const double expected = row.at("expected_by_luck").get<double>();
        EXPECT_GT(expected, 0);
        // The luck chance is the chance of at least one chance find when on average
        // expected_by_luck are found; for example, an expected count of 0.5 gives 1 - e^-0.5,
        // about 0.39.
        EXPECT_NEAR(row.at("luck_chance").get<double>(), 1 - std::exp(-expected), 1e-12);
        EXPECT_GE(row.at("tried").get<int64_t>(), 1);
    }
    // A kind the command does not know is a misuse, with status 2.
    EXPECT_EQ(Cli({"search", "--kind", "大大"}).status, 2);

    // --store saves the find with where it came from, beside what the store held.
    const std::string store = (dir_ / "QivraData.ini").string();
    ASSERT_TRUE(SaveAlgorithmStore(store, {{"旧的", "1|2|3"}}).ok());
    const Result stored = Cli({"--format", "json", "search", "--game", "1", "--threshold", "16", "--seed",
                               "3", "--store", "脚本找到", "--store-file", store});
    ASSERT_EQ(stored.status, 0) << stored.err;
    const auto row = nlohmann::json::parse(stored.out).at(0);
    const StoreLoadResult rows = LoadStoreFile(store);
    // The store held one row before; the find is added after it, as the second row.
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[1], (CustomAlgorithm{"脚本找到", row.at("formulas").get<std::string>()}));
    const auto origins = MatchOrigins(rows.rows, LoadOriginsFile(OriginsPath(store)).entries);
    ASSERT_TRUE(origins[1].has_value());
    EXPECT_EQ(origins[1]->source, AlgorithmOrigin::Source::Searched);
    EXPECT_EQ(origins[1]->search->tried, row.at("tried").get<uint64_t>());
    EXPECT_EQ(origins[1]->search->newestPeriod, row.at("newest_period").get<int64_t>());
    // The row saved without an origin matches as Unknown, while the stored find carries the
    // search's own count of tries and its newest period.
    EXPECT_EQ(origins[0]->source, AlgorithmOrigin::Source::Unknown);
    EXPECT_EQ(
        Cli({"search", "--game", "1", "--threshold", "16", "--store", "bad----name", "--store-file", store})
            .status,
        1);
}

// Many subjects in one run print, row by row, what one run per subject prints, whatever the
// range, play type or format; a name not found fails the whole run before anything is printed.
TEST_F(CliTest, BacktestOfManySubjectsGivesEachOneSubjectRunsRow) {
    const std::string csv =
        WriteFile("history.csv", HistoryCsv(1, std::chrono::system_clock::now(), 28028, 1));
    ASSERT_EQ(Cli({"archive", "import", csv, "--game", "1"}).status, 0);
    const std::string store = (dir_ / "QivraData.ini").string();
    ASSERT_TRUE(
        SaveAlgorithmStore(store, {{"甲", "[1]+[4]|[2]*[5]|[9]"}, {"乙", "[7]|[8]+[11]|[16]*3"}}).ok());
    const PlanLists plans = LoadPlanLists(CompiledInSettings());
    ASSERT_GE(plans.named.size(), 2u);
    const std::string free = plans.free.front().label, named = plans.named.back().label;

    struct Case {
        // Plans and algorithms in the order typed; the same name may appear twice, as in the
        // second case.
        std::vector<std::string> subjects;  // the many-subject options
        std::vector<std::string> range;     // range and play type, shared by every run
        std::string format;
    };
    const std::vector<Case> cases = {
        {{"--plan", named, "--algorithm", "乙", "--plan", free, "--algorithm", "甲"}, {}, "json"},
        {{"--plan", free, "--plan", free}, {"--last", "150", "--kind", "杀组"}, "csv"},
        {{"--algorithm", "甲", "--plan", named}, {"--kind", "组合", "--last", "3"}, "table"},
        {{"--all"}, {"--kind", "单双"}, "json"},
    };
    // Splits text into lines without their newline characters.
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subjects.front() + " " + c.format);
        std::vector<std::string> args = {"--format", c.format,       "backtest", "--game",
                                         "1",        "--store-file", store};
        args.insert(args.end(), c.range.begin(), c.range.end());
        // The many-subject run shares the format, game, store and range options with every single
        // run, and only adds its subjects.
        std::vector<std::string> many = args;
        many.insert(many.end(), c.subjects.begin(), c.subjects.end());
        const Result all = Cli(many);
        ASSERT_EQ(all.status, 0) << all.err;

        // The subjects one at a time: plans as given, then algorithms as given; --all is every
        // free plan, every named plan, then the store.
        std::vector<std::pair<std::string, std::string>> singles;
        if (c.subjects.front() == "--all") {
            // For --all, the expected order is free plans, then named plans, then the two
            // algorithms in the order they were saved to the store.
            for (const auto* list : {&plans.free, &plans.named})
                for (const PlanDefinition& p : *list) singles.push_back({"--plan", p.label});
            singles.push_back({"--algorithm", "甲"});
            singles.push_back({"--algorithm", "乙"});
        } else {
            // Plans are collected first and algorithms second, whatever order they were typed in,
            // since that is the order the many-subject run prints its rows.
            for (const char* option : {"--plan", "--algorithm"})
                for (size_t i = 0; i + 1 < c.subjects.size(); i += 2)
                    if (c.subjects[i] == option) singles.push_back({option, c.subjects[i + 1]});
        }
        std::vector<std::string> oneByOne;
        nlohmann::json rows = nlohmann::json::array();
        for (const auto& [option, name] : singles) {
            std::vector<std::string> one = args;
            one.insert(one.end(), {option, name});
            const Result single = Cli(one);
            ASSERT_EQ(single.status, 0) << name << ": " << single.err;
            if (c.format == "json") {
                rows.push_back(nlohmann::json::parse(single.out).at(0));
            } else {
                const std::vector<std::string> l = lines(single.out);
                // A single run in CSV or table form prints one header line and one row; the header
                // is kept once and the rows are appended.
                ASSERT_EQ(l.size(), 2u);
                if (oneByOne.empty()) oneByOne.push_back(l[0]);
                oneByOne.push_back(l[1]);
            }
        }
        if (c.format == "json") {
            // In JSON the whole array of the many-subject run must equal the single runs' rows in
            // order.
            EXPECT_EQ(nlohmann::json::parse(all.out), rows);
            EXPECT_GT(rows.at(0).at("judged").get<int64_t>(), 0);
        } else if (c.format == "csv") {
            EXPECT_EQ(lines(all.out), oneByOne);
        } else {
            // A table's columns are as wide as its widest cell, so only the cells are compared.
            const auto cells = [](const std::string& line) {
                std::vector<std::string> out;
                std::istringstream in(line);
                for (std::string cell; in >> cell;) out.push_back(cell);
                return out;
            };
            const std::vector<std::string> got = lines(all.out);
            ASSERT_EQ(got.size(), oneByOne.size());
            for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(cells(got[i]), cells(oneByOne[i]));
        }
    }

    for (const std::vector<std::string>& misuse :
         {std::vector<std::string>{"--all", "--plan", free}, {"--all", "--algorithm", "甲"}}) {
        std::vector<std::string> args = {"backtest", "--game", "1"};
        args.insert(args.end(), misuse.begin(), misuse.end());
        EXPECT_EQ(Cli(args).status, 2);
    }
    const Result unknown =
        Cli({"backtest", "--game", "1", "--store-file", store, "--plan", free, "--algorithm", "丙"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.out.empty());
    EXPECT_NE(unknown.err.find("丙"), std::string::npos) << unknown.err;
}

// The executable itself: statuses reach the shell, results stdout, errors stderr.
TEST_F(CliTest, TheExecutableAnswersAsTheFunctionDoes) {
    // The built binary is run through the shell, with paths in single quotes; --archive points it
    // at this test's own archive.
    const std::string base =
        std::string(QIVRA_CLI_EXECUTABLE) + " --archive '" + env_.defaultArchivePath + "' ";
    const std::string outFile = (dir_ / "stdout").string(), errFile = (dir_ / "stderr").string();
    const auto run = [&](const std::string& args) {
        // Standard output and standard error go to separate files; std::system returns a wait
        // status, not the exit code itself.
        const int raw = std::system((base + args + " > '" + outFile + "' 2> '" + errFile + "'").c_str());
        // The exit code is read only if the process exited normally; a run ended by a signal gives
        // -1, which fails every check below.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(run("--format json archive info"), 0);
    // An unknown subcommand exits with 2 and a missing input file with 1, just as Run returns
    // in-process.
    EXPECT_EQ(run("archive frobnicate"), 2);
    EXPECT_EQ(run("archive import /nonexistent.csv --game 0"), 1);
}

}  // namespace
}  // namespace qivra::cli
