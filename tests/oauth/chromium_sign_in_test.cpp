// The browser sign-in end to end with a real browser: headless Chromium as
// the default browser ($BROWSER, see chromium-browser.sh) against the emulator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/oauth/errors.h"
#include "tests/oauth/sign_in_fixture.h"

namespace brisvane::oauth {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class ChromiumSignInTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        out_ = (fs::path(std::getenv("HOME")) / "chromium").string();
        setenv("BROWSER",
               (std::string(BRISVANE_SOURCE_DIR) + "/tests/oauth/chromium-browser.sh").c_str(), 1);
        setenv("BRISVANE_TEST_BROWSER_OUT", out_.c_str(), 1);
    }

    void TearDown() override {
        SignInTest::TearDown();  // stops the emulator, so a browser still waiting gets its answer
        EXPECT_TRUE(browserExited()) << "Chromium is still running";
        unsetenv("BROWSER");
    }

    // Waits (bounded) for the wrapper to finish; its exit status.
    std::optional<std::string> browserExited() {
        for (int i = 0; i < 400 && !fs::exists(out_ + ".exit"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!fs::exists(out_ + ".exit")) return std::nullopt;
        return read(".exit");
    }

    std::string read(const std::string& suffix) const {
        std::ifstream in(out_ + suffix);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string out_;
};

TEST_F(ChromiumSignInTest, ApprovedInTheBrowserTheSignInCompletes) {
    present(newRequest(), openInDefaultBrowser);
    ASSERT_TRUE(waitForCompletion(40)) << read(".log");
    ASSERT_TRUE(authorization()) << error().description;
    EXPECT_TRUE(google_.oauth().isAccessTokenValid(*authorization()->accessToken()));
    EXPECT_EQ(google_.oauth().grantCount("authorization_code"), 1);
    // Chromium ended on the listener's own page.
    EXPECT_EQ(browserExited(), "0\n");
    EXPECT_THAT(read(".dom"), HasSubstr("You may close this window"));
}

TEST_F(ChromiumSignInTest, RefusedInTheBrowserTheSignInFails) {
    google_.oauth().setConsentMode(fake::ConsentMode::Refuse);
    present(newRequest(), openInDefaultBrowser);
    ASSERT_TRUE(waitForCompletion(40)) << read(".log");
    ASSERT_FALSE(authorization());
    EXPECT_EQ(error().code, kAuthorizationDenied);
    EXPECT_EQ(error().description, "access_denied");
    EXPECT_EQ(google_.requestCount("oauth2.token"), 0u);
    EXPECT_EQ(browserExited(), "0\n");
}

TEST_F(ChromiumSignInTest, ABrowserThatNeverComesBackLeavesTheFlowPendingUntilCancelled) {
    google_.oauth().setConsentMode(fake::ConsentMode::Never);
    present(newRequest(), openInDefaultBrowser);
    // Long enough for Chromium to reach the consent page, which never answers.
    runloop::waitUntil([this] { return google_.requestCount("oauth2.authorize") == 1; }, 400, 0.05);
    EXPECT_EQ(google_.requestCount("oauth2.authorize"), 1u);
    EXPECT_FALSE(waitForCompletion(2));
    // A new sign-in replaces the listener: the abandoned flow is cancelled.
    listener_.emplace(std::nullopt);
    google_.stop();
    EXPECT_TRUE(browserExited());
    runloop::RunLoop::current().runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(completions_, 0);
}

}  // namespace
}  // namespace brisvane::oauth
