// The function-level fixture: the real desktop (or server) bundle in the test host, as
// FileMaker loads it, signed in against the emulator. The default browser is
// the suite's test browser, whose visits each test can read; every test has
// its own user-defaults folder, and no test reaches a Secret Service of the
// machine, so the keychain lives in the process's memory.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/runloop/wait.h"
#include "testing/fake_google/fake_google_gtest.h"
#include "tests/plugin/bundle_host.h"

namespace brisvane::testing {

// The whole wait of an awaited request of `slices` slices, scaled as the
// bundle scales it.
inline std::chrono::milliseconds requestWait(int slices = runloop::kRequestSlices) {
    const char* scale = std::getenv("BRISVANE_WAIT_SCALE");
    const double factor = scale ? std::atof(scale) : 1.0;
    return std::chrono::milliseconds(
        static_cast<long>(slices * runloop::kRequestSliceSeconds * 1000 * factor));
}

// A parameterised test's name: every character but a letter or digit becomes '_'.
inline std::string testNameOf(std::string name) {
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

// Settings the bundle reads from the environment, made once for the program.
class FunctionEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("BROWSER", BRISVANE_BIN_DIR "/brisvane-test-browser", 1);
        const std::string home = std::getenv("HOME");
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home + "/no-session-bus").c_str(), 1);
        // An unanswered sign-in gives up after 60 slices of 50 ms.
        setenv("BRISVANE_WAIT_SCALE", "0.05", 0);
    }
};

class FunctionTest : public fake::FakeGoogleTest {
protected:
    void SetUp() override {
        FakeGoogleTest::SetUp();
        setenv("BRISVANE_GOOGLE_API_ROOT", google_.root().c_str(), 1);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ =
            std::string(std::getenv("HOME")) + "/" + test->test_suite_name() + "." + test->name();
        std::filesystem::create_directories(folder_);
        setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        setenv("BRISVANE_TEST_BROWSER_LOG", browserLog().c_str(), 1);
        unsetenv("BRISVANE_TEST_BROWSER_STAYS_AWAY");
        host_ = loadBundle(edition());
        ASSERT_EQ(host_->initialise(57, edition().hostKind), 65);
    }

    // The bundle the host loads: the desktop one unless a suite says otherwise.
    virtual const EditionCase& edition() const { return kDesktop; }

    void TearDown() override {
        // A browser still running when the bundle is unloaded would be
        // reaped by a thread whose code is gone.
        waitForBrowsersToClose();
        host_->shutdown();
        host_.reset();
        FakeGoogleTest::TearDown();
    }

    // The plug-in initialised afresh in the same process, as after FileMaker
    // restarted it: a new engine, the keychain as it was.
    void reinitialise() {
        host_->shutdown();
        ASSERT_EQ(host_->initialise(57, edition().hostKind), 65);
    }

    std::string call(std::string_view function, std::initializer_list<const char*> args = {}) {
        return host_->call(function, texts(args)).text();
    }
    std::string loadSession(const std::string& session) {
        return call("ZORV_LoadSession", {session.c_str()});
    }
    std::string errorText() { return call("ZORV_GetLastError"); }
    std::string errorCode() { return call("ZORV_GetLastError", {"number"}); }

    std::string browserLog() const { return folder_ + "/browser.log"; }

    // The URLs the browser was opened at.
    std::vector<std::string> browserVisits() const {
        std::vector<std::string> visits;
        for (const std::string& line : fileLines(browserLog())) {
            if (line != "closed") visits.push_back(line);
        }
        return visits;
    }

    void waitForBrowsersToClose() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto closed = [this] {
            const auto lines = fileLines(browserLog());
            return std::count(lines.begin(), lines.end(), "closed") * 2 ==
                   static_cast<std::ptrdiff_t>(lines.size());
        };
        while (!closed() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(closed()) << "a browser is still open";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // its reaper's last step
    }

    std::string folder_;
    std::unique_ptr<Host> host_;
};

}  // namespace brisvane::testing
