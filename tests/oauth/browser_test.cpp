// Opening the default browser: which program, with which arguments, and what
// it inherits.
#include "platform/oauth/browser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/oauth/errors.h"
#include "platform/oauth/redirect_listener.h"

namespace brisvane::oauth {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The recorder script is used as the browser program. The tests read the files it leaves at the
// BRISVANE_TEST_BROWSER_OUT path, with the suffixes .args, .fds, .pid and .done.
const std::string kRecorder = std::string(BRISVANE_SOURCE_DIR) + "/tests/oauth/record-arguments.sh";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each NUL ends a part, and text after the last NUL is dropped. "a\0b\0" gives {"a","b"}, "a\0b"
// gives {"a"}, and an empty text gives no parts.
std::vector<std::string> splitAtNul(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '\0') {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    return parts;
}

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a folder under HOME named after the test, so no two tests share output
        // files.
        folder_ = fs::path(std::getenv("HOME")) /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder_);
        out_ = folder_ / "run";
        setenv("BRISVANE_TEST_BROWSER_OUT", out_.c_str(), 1);
        // PATH is saved because one test prepends its folder to it. TearDown restores it, with an
        // unset PATH kept as the empty string.
        savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        unsetenv("BROWSER");
    }

    // The stand-in's arguments, once it has run (bounded wait).
    std::vector<std::string> recordedArguments() {
        // Polls for the .done marker up to 3000 times at 10 ms, which is about 30 s. The .args
        // file is read only after the marker appears. If the marker never appears, the failure is
        // recorded and the read of the missing file gives an empty list.
        for (int i = 0; i < 3000 && !fs::exists(out_.string() + ".done"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(fs::exists(out_.string() + ".done")) << "the browser never ran";
        return splitAtNul(readFile(out_.string() + ".args"));
    }

    fs::path folder_;
    fs::path out_;
    std::string savedPath_;
};

TEST_F(BrowserTest, BrowserGetsTheUrlAsItsOneArgumentUninterpreted) {
    setenv("BROWSER", kRecorder.c_str(), 1);
    // The URL holds command substitution, backticks, ';', '|', quotes and '*'. Any shell
    // interpreting it would create the file checked below.
    const std::string url =
        "http://127.0.0.1:1/auth?a=1&b=$(touch pwned)`touch pwned`;touch pwned |x' \"y\" *";
    ASSERT_EQ(openInDefaultBrowser(url), std::nullopt);
    // The program must see exactly two arguments: its own path, and the URL byte for byte as one
    // argument.
    EXPECT_THAT(recordedArguments(), ElementsAre(kRecorder, url));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(folder_ / "pwned"));
}

TEST_F(BrowserTest, WithoutBrowserXdgOpenIsUsed) {
    unsetenv("BROWSER");
    // Copying the recorder under the name xdg-open into a folder placed first on PATH makes it the
    // xdg-open that is found.
    fs::copy_file(kRecorder, folder_ / "xdg-open");
    setenv("PATH", (folder_.string() + ":" + savedPath_).c_str(), 1);
    ASSERT_EQ(openInDefaultBrowser("https://example.com/"), std::nullopt);
    EXPECT_THAT(recordedArguments(),
                ElementsAre((folder_ / "xdg-open").string(), "https://example.com/"));
}

TEST_F(BrowserTest, TheBrowserInheritsNoSocketOrFile) {
    // The started listener holds a socket and the ofstream holds a file open. Neither may appear
    // in the descriptor listing the recorder writes.
    RedirectListener listener(std::nullopt);
    ASSERT_TRUE(std::holds_alternative<std::string>(listener.start()));
    std::ofstream openFile(folder_ / "held-open");
    setenv("BROWSER", kRecorder.c_str(), 1);
    ASSERT_EQ(openInDefaultBrowser("http://127.0.0.1:1/"), std::nullopt);
    recordedArguments();
    const std::string inherited = readFile(out_.string() + ".fds");
    // Requiring " -> " means the listing really names targets, so an empty listing cannot pass the
    // two negative checks below.
    EXPECT_THAT(inherited, HasSubstr(" -> ")) << "the listing names the descriptors' targets";
    EXPECT_THAT(inherited, Not(HasSubstr("socket:")));
    EXPECT_THAT(inherited, Not(HasSubstr("held-open")));
}

// No thread waits for the browser (the plug-in may be unloaded while it runs):
// a browser that has ended is reaped when the next one is opened.
TEST_F(BrowserTest, AnEndedBrowserIsReapedWhenTheNextOneOpens) {
    setenv("BROWSER", kRecorder.c_str(), 1);
    ASSERT_EQ(openInDefaultBrowser("http://127.0.0.1:1/first"), std::nullopt);
    recordedArguments();
    const pid_t first = std::stoi(readFile(out_.string() + ".pid"));
    // The script has marked itself done; wait until it has exited too,
    // leaving it to be reaped.
    siginfo_t exited{};
    for (int i = 0; i < 3000; ++i) {
        exited.si_pid = 0;  // left as it was while the child still runs
        // WNOHANG leaves si_pid at 0 while the child still runs. WNOWAIT leaves the exited child
        // waitable, so the next launch still has something to reap.
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(first), &exited, WEXITED | WNOHANG | WNOWAIT), 0);
        if (exited.si_pid == first) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(exited.si_pid, first) << "the first browser never exited";
    // The .done marker is removed so that the next recordedArguments waits for the second run
    // instead of returning at once.
    fs::remove(out_.string() + ".done");
    ASSERT_EQ(openInDefaultBrowser("http://127.0.0.1:1/second"), std::nullopt);
    recordedArguments();
    int status = 0;
    // waitpid failing with ECHILD means the first pid had already been reaped by the second
    // launch.
    EXPECT_EQ(waitpid(first, &status, WNOHANG), -1) << "the first browser was left unreaped";
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(BrowserTest, AProgramThatCannotStartIsReported) {
    setenv("BROWSER", (folder_ / "no-such-browser").c_str(), 1);
    const auto error = openInDefaultBrowser("http://127.0.0.1:1/?code=secret-code");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, kBrowserNotOpened);
    EXPECT_THAT(error->details.value_or(""), HasSubstr("no-such-browser"));
    // The code in the URL's query must appear in neither the description nor the details.
    EXPECT_THAT(error->description + error->details.value_or(""), Not(HasSubstr("secret-code")));
}

}  // namespace
}  // namespace brisvane::oauth
