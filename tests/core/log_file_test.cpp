// The log file as a program without Qt writes it: the window's line format, echoed on request,
// and a folder that cannot be written told once under the program's own name.
#include "core/log_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qivra {
namespace {

namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qivra_log_file_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(LogFileTest, LinesHaveTheWindowsFormatInTheFileAndTheEcho) {
    std::ostringstream echo;
    {
        LogFileSink sink(dir_ / "state", kLogFileCap, nullptr, "qivra28-cli", &echo);
        EXPECT_EQ(sink.FilePath(), dir_ / "state" / "qivra28.log");
        sink.Write(LogLevel::Info, "qivra.collect", "game 1: 3 new");
        sink.Write(LogLevel::Warning, "qivra.net", "forged\n2030-01-01 INFO  qivra.app: x");
        sink.Write(LogLevel::Error, "qivra.archive", std::string(3000, 'y'));
    }
    std::ifstream in(dir_ / "state" / "qivra28.log");
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(file, echo.str());
    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 3u);
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [+-]\d{4} )";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(stamp + R"(INFO  qivra\.collect: game 1: 3 new)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + R"(WARN  qivra\.net: forged\\n2030.*)")))
        << lines[1];
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex(stamp + "ERROR qivra\\.archive: y{" + std::to_string(kLogMessageCap) + "}…")));
}

TEST_F(LogFileTest, AFolderThatCannotBeWrittenIsToldOnceAndOnlyEchoRemains) {
    std::ofstream(dir_ / "state") << "a file where the folder should be";
    std::string told;
    std::ostringstream echo;
    LogFileSink sink(
        dir_ / "state", kLogFileCap, [&](std::string_view text) { told += text; }, "qivra28-cli", &echo);
    EXPECT_EQ(sink.FilePath(), fs::path());
    sink.Write(LogLevel::Info, "qivra.collect", "one");
    sink.Write(LogLevel::Info, "qivra.collect", "two");
    EXPECT_TRUE(std::regex_match(
        told, std::regex(R"(qivra28-cli: no log file: cannot write .*qivra28\.log \(.+\)\n)")))
        << told;
    EXPECT_EQ(Lines(echo.str()).size(), 2u);

    // No folder at all: nothing is written and nothing is told.
    told.clear();
    LogFileSink echoOnly(
        {}, kLogFileCap, [&](std::string_view text) { told += text; }, "qivra28-cli");
    echoOnly.Write(LogLevel::Info, "qivra.collect", "three");
    EXPECT_EQ(echoOnly.FilePath(), fs::path());
    EXPECT_EQ(told, "");
}

}  // namespace
}  // namespace qivra
