/*
 * Tests the writer of system log lines: captures that collect the lines written while they live,
 * the cut of long lines at kMaxLineBytes without splitting a UTF-8 character, and the echo to
 * stderr that BRISVANE_SYSLOG_STDERR turns on.
 */
#include "platform/syslog/syslog.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace brisvane::systemlog;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(Syslog, ACaptureCollectsTheLinesWrittenWhileItLives) {
    // "before" and "after" are written with no capture alive, so they appear in no capture's
    // lines.
    syslogLine("before");
    std::vector<std::string> outer;
    {
        SyslogCapture capture;
        syslogLine("one");
        {
            // While the inner capture lives, "two" goes to it alone: the outer capture ends with
            // only "one" and "three".
            SyslogCapture inner;
            syslogLine("two");
            EXPECT_EQ(inner.lines(), std::vector<std::string>{"two"});
        }
        syslogLine("three");
        outer = capture.lines();
    }
    syslogLine("after");
    EXPECT_EQ(outer, (std::vector<std::string>{"one", "three"}));
}

TEST(Syslog, LongLinesAreCutAtFourKilobytesOnACharacterBoundary) {
    SyslogCapture capture;
    syslogLine(std::string(kMaxLineBytes, 'a'));
    // A line one byte over the limit loses exactly that byte.
    syslogLine(std::string(kMaxLineBytes + 1, 'b'));
    // "é" is two bytes; placed across the limit it must go whole.
    syslogLine(std::string(kMaxLineBytes - 1, 'c') + "\xC3\xA9" + "tail");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(kMaxLineBytes, 'a'));
    EXPECT_EQ(lines[1], std::string(kMaxLineBytes, 'b'));
    // kMaxLineBytes - 1 bytes of 'c' plus the two-byte "é" would end one byte past the limit, so
    // the whole character is dropped, along with everything after it.
    EXPECT_EQ(lines[2], std::string(kMaxLineBytes - 1, 'c'));
}

TEST(Syslog, EchoesToStderrOnlyWhenTheEnvironmentAsksForIt) {
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {nullptr, false}};
    for (const auto& [setting, echoed] : cases) {
        SCOPED_TRACE(setting ? setting : "(unset)");
        if (setting) {
            setenv("BRISVANE_SYSLOG_STDERR", setting, 1);
        } else {
            unsetenv("BRISVANE_SYSLOG_STDERR");
        }
        CaptureStderr();
        syslogLine("echo test line");
        const std::string err = GetCapturedStderr();
        // The echo must be exactly the line plus a newline. For "0" and for an unset variable,
        // stderr must stay empty.
        EXPECT_EQ(err == "echo test line\n", echoed) << err;
    }
    // Unsetting the variable keeps later tests in this process from echoing.
    unsetenv("BRISVANE_SYSLOG_STDERR");
}
