/*
 * Tests PluginLogger, which writes stamped, tab-indented lines to a log file, together with the
 * free functions that build and delete its default path under a base folder. A logger writes a
 * start banner when built with a usable path and an end banner when destroyed, while
 * EnteringFunction and ExitingFunction move a depth that sets later indents. Each test works in
 * its own folder under HOME, named after the test, and parse strips the stamp so expectations
 * compare only tabs and text.
 */
#include "common/plugin_logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>

#include "bundle_host.h"

namespace fs = std::filesystem;
using brisvane::CreateDefaultPath;
using brisvane::DeleteLog;
using brisvane::PluginLogger;
using brisvane::testing::fileLines;

namespace {

const std::string kStart = "************* SESSION STARTED *************";
const std::string kEnd = "************* SESSION ENDED *************";
const std::string kCleared = "************* CONTENT CLEARED *************";

// A line as the logger writes it: "yy-mm-dd HH:MM:SS", tabs, then the text.
struct Line {
    std::string stamp;
    size_t tabs = 0;
    std::string text;
};

// Needs a whole-line match of a stamp, one or more tabs, then the text: a stamp followed by two
// tabs and "in outer" gives tabs 2 and text "in outer". A line of any other shape records a
// failure and yields tabs 0 with empty text.
Line parse(const std::string& raw) {
    static const std::regex shape(R"((\d\d-\d\d-\d\d \d\d:\d\d:\d\d)(\t+)(.*))");
    std::smatch m;
    if (!std::regex_match(raw, m, shape)) {
        ADD_FAILURE() << "not a log line: " << raw;
        return {};
    }
    return {m[1], static_cast<size_t>(m[2].length()), m[3]};
}

std::vector<std::pair<size_t, std::string>> tabsAndTexts(const std::string& path) {
    std::vector<std::pair<size_t, std::string>> out;
    for (const std::string& raw : fileLines(path)) {
        const Line line = parse(raw);
        out.emplace_back(line.tabs, line.text);
    }
    return out;
}

class PluginLoggerTest : public testing::Test {
protected:
    // Two folder levels that do not exist yet lie between the base and the log, so the logger has
    // to create them.
    void SetUp() override {
        base_ = fs::path(std::getenv("HOME")) /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(base_);
        logPath_ = (base_ / "a" / "b" / "LogFile.txt").string();
    }
    fs::path base_;
    std::string logPath_;
};

using Lines = std::vector<std::pair<size_t, std::string>>;

}  // namespace

TEST_F(PluginLoggerTest, CreatesMissingFoldersAndStartsWithTheBanner) {
    {
        // Scoped so that the destructor writes the end banner before the final comparison.
        PluginLogger logger("BRISVANE", logPath_, base_.string());
        const auto lines = fileLines(logPath_);
        ASSERT_EQ(lines.size(), 1u);
        const Line first = parse(lines[0]);
        EXPECT_EQ(first.tabs, 1u);
        EXPECT_EQ(first.text, kStart);
        // The stamp is the local time of writing, two-digit year first.
        char now[32];
        const std::time_t t = std::time(nullptr);
        std::strftime(now, sizeof now, "%y-%m-%d", std::localtime(&t));
        EXPECT_EQ(first.stamp.substr(0, 8), now);
    }
    EXPECT_EQ(tabsAndTexts(logPath_), (Lines{{1, kStart}, {1, kEnd}}));
}

// The expected tabs trace a depth that starts at 0. An enter line is written at depth plus one and
// then raises the depth, while an exit line lowers it first. Plain lines sit one tab past the
// depth, and parameters sit at it. The unmatched exit takes the depth to -1, yet the indent stays
// at one tab.
TEST_F(PluginLoggerTest, IndentationFollowsTheDepthOfTracedFunctions) {
    {
        PluginLogger logger("BRISVANE", logPath_, base_.string());
        logger.EnteringFunction("outer");
        logger.WriteLine("in outer");
        logger.EnteringFunction("inner");
        logger.WriteLine("in inner");
        logger.WriteParameter("name", "value");
        logger.ExitingFunction("inner");
        logger.ExitingFunction("outer");
        logger.ExitingFunction("unbalanced");
        logger.WriteLine("below zero");
        EXPECT_EQ(logger.depth(), -1);
    }
    EXPECT_EQ(tabsAndTexts(logPath_), (Lines{
                                          {1, kStart},
                                          {1, "FUNCTION ENTER: outer"},
                                          {2, "in outer"},
                                          {2, "FUNCTION ENTER: inner"},
                                          {3, "in inner"},
                                          {2, "PARAM: name VAL: value"},
                                          {2, "FUNCTION EXIT: inner"},
                                          {1, "FUNCTION EXIT: outer"},
                                          {1, "FUNCTION EXIT: unbalanced"},
                                          {1, "below zero"},
                                          {1, kEnd},
                                      }));
}

TEST_F(PluginLoggerTest, ClearLogLeavesOnlyTheClearedBanner) {
    PluginLogger logger("BRISVANE", logPath_, base_.string());
    logger.WriteLine("something");
    logger.ClearLog();
    // Checked while the logger still lives, so there is no end banner yet, and the earlier banner
    // and line are gone.
    EXPECT_EQ(tabsAndTexts(logPath_), (Lines{{1, kCleared}}));
}

TEST_F(PluginLoggerTest, NoFileStaysOpenBetweenLines) {
    PluginLogger logger("BRISVANE", logPath_, base_.string());
    fs::remove_all(base_ / "a");
    // The file is not held open: this write recreates the removed folders and a new file holding
    // only this line.
    logger.WriteLine("after the folder was removed");
    EXPECT_EQ(tabsAndTexts(logPath_), (Lines{{1, "after the folder was removed"}}));
}

// A plain file stands where a folder must go. The line and the clear are dropped without an
// exception, nothing is created, and the file keeps its content.
TEST_F(PluginLoggerTest, APathThatCannotBeMadeDropsEveryLineQuietly) {
    std::ofstream(base_ / "plain-file") << "x";
    const std::string blocked = (base_ / "plain-file" / "sub" / "LogFile.txt").string();
    {
        PluginLogger logger("BRISVANE", blocked, base_.string());
        logger.WriteLine("dropped");
        logger.ClearLog();
    }
    EXPECT_FALSE(fs::exists(base_ / "plain-file" / "sub"));
    EXPECT_EQ(fileLines((base_ / "plain-file").string()), std::vector<std::string>{"x"});
}

TEST_F(PluginLoggerTest, ALinkAtTheLogsPlaceIsNotFollowed) {
    const fs::path target = base_ / "elsewhere.txt";
    std::ofstream(target) << "untouched\n";
    fs::create_directories(fs::path(logPath_).parent_path());
    // The log's own path is made a symbolic link to another file, whose content must stay as it
    // was.
    fs::create_symlink(target, logPath_);
    {
        PluginLogger logger("BRISVANE", logPath_, base_.string());
        logger.WriteLine("must not land in the link's target");
        logger.ClearLog();
    }
    EXPECT_EQ(fileLines(target.string()), std::vector<std::string>{"untouched"});
}

// A FIFO or a device at the log's path is an error of the log: nothing
// blocks on it and nothing replaces it.
TEST_F(PluginLoggerTest, AFifoAtTheLogsPlaceNeitherHangsNorIsReplaced) {
    fs::create_directories(fs::path(logPath_).parent_path());
    ASSERT_EQ(::mkfifo(logPath_.c_str(), 0600), 0);
    // Runs on another thread with a ten-second bound, because opening a FIFO for writing can wait
    // for a reader. The FIFO must also survive ClearLog.
    auto logged = std::async(std::launch::async, [this] {
        PluginLogger logger("BRISVANE", logPath_, base_.string());
        logger.WriteLine("dropped");
        logger.ClearLog();
    });
    ASSERT_EQ(logged.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the logger blocked on the FIFO";
    EXPECT_TRUE(fs::is_fifo(logPath_));
}

TEST_F(PluginLoggerTest, TheDefaultPathIsBuiltUnderTheBaseFolder) {
    const std::string expected = (base_ / "QRVN" / "BRISVANE" / "LogFile.txt").string();
    std::string path = "unchanged";
    // Fills the output argument with base/QRVN/name/LogFile.txt and reports success.
    EXPECT_TRUE(CreateDefaultPath("BRISVANE", path, base_.string()));
    EXPECT_EQ(path, expected);

    // A logger given no path writes there.
    fs::remove_all(base_ / "QRVN");
    { PluginLogger logger("BRISVANE", "", base_.string()); }
    EXPECT_EQ(tabsAndTexts(expected), (Lines{{1, kStart}, {1, kEnd}}));

    // The base folder itself is never created; without it the path stays as it was.
    path = "unchanged";
    EXPECT_FALSE(CreateDefaultPath("BRISVANE", path, (base_ / "missing").string()));
    EXPECT_EQ(path, "unchanged");
    EXPECT_FALSE(fs::exists(base_ / "missing"));
}

TEST_F(PluginLoggerTest, SetLogPathAndDeleteLogWorkOnTheDefaultPlace) {
    const std::string defaultPath = (base_ / "QRVN" / "BRISVANE" / "LogFile.txt").string();
    {
        // With neither a path nor a usable base there is no file: the first line is dropped and no
        // start banner is written, and SetLogPath begins writing without one as well.
        PluginLogger logger("BRISVANE", "", (base_ / "missing").string());  // no path at all
        EXPECT_EQ(logger.logPath(), "");
        logger.WriteLine("dropped");
        logger.SetLogPath(logPath_);
        logger.WriteLine("kept");
    }
    EXPECT_EQ(tabsAndTexts(logPath_), (Lines{{1, "kept"}, {1, kEnd}}));

    { PluginLogger logger("BRISVANE", "", base_.string()); }
    ASSERT_TRUE(fs::exists(defaultPath));
    // DeleteLog finds the file from the same name and base folder and removes it.
    DeleteLog("BRISVANE", base_.string());
    EXPECT_FALSE(fs::exists(defaultPath));
}
