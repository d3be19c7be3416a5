// What the sign-in and engine suites share: the emulator as every Google
// endpoint, a keychain over a store the test can make fail, a user-defaults
// file of the test's own, a scripted browser, and session strings built from
// the emulator's demo tokens.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/bv_auth.h"
#include "platform/http/client.h"
#include "platform/keystore/keychain.h"
#include "platform/runloop/run_loop.h"
#include "platform/text/base64.h"
#include "testing/fake_google/demo_tokens.h"
#include "testing/fake_google/fake_google_gtest.h"
#include "tests/engine/scripted_browser.h"

namespace brisvane::testing {

// A store in process memory whose writes, removals or look-ups can be made to
// fail as a keychain can.
class SwitchableStore : public keystore::SecretStore {
public:
    bool failStore = false;
    bool failRemove = false;
    bool throwOnFind = false;

    keystore::Lookup find(const std::string& service, const std::string& account) override {
        if (throwOnFind) throw std::runtime_error("the keychain went away");
        return memory_.find(service, account);
    }
    std::optional<PlatformError> store(const std::string& service, const std::string& account,
                                       const std::string& secret) override {
        if (failStore) return refused();
        return memory_.store(service, account, secret);
    }
    std::optional<PlatformError> remove(const std::string& service,
                                        const std::string& account) override {
        if (failRemove) return refused();
        return memory_.remove(service, account);
    }

    // How many items there are of this service (0 or 1).
    int count(const std::string& service) {
        auto found = memory_.find(service, keystore::kAccount);
        auto* item = std::get_if<std::optional<std::string>>(&found);
        return item && *item ? 1 : 0;
    }

private:
    static PlatformError refused() {
        return PlatformError{"The Secret Service refused the request.",
                             keystore::kSecretServiceFailed, "locked"};
    }
    keystore::MemorySecretStore memory_;
};

// Runs this thread's loop until `done` holds, for at most `seconds` of real time.
inline bool runLoopUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        runloop::RunLoop::current().runFor(std::chrono::milliseconds(20), done);
    }
    return done();
}

inline constexpr const char* kItemName = "Brisvane Test: Brisvane";

// "session_source=WIN&" and a JSON object, in Base64.
inline std::string winSession(const std::string& json, bool withPrefix = true) {
    return text::base64Encode((withPrefix ? "session_source=WIN&" : "") + json);
}

inline std::string demoWinSession() {
    return winSession(std::string("{\"access_token\":\"") + fake::kDemoAccessToken +
                      "\",\"refresh_token\":\"" + fake::kDemoRefreshToken + "\"}");
}

class AuthTest : public fake::FakeGoogleTest {
protected:
    void SetUp() override {
        FakeGoogleTest::SetUp();
        setenv("BRISVANE_GOOGLE_API_ROOT", google_.root().c_str(), 1);
        const std::string home = std::getenv("HOME");
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        defaultsPath_ =
            home + "/defaults-" + test->test_suite_name() + "-" + test->name() + ".json";
        std::remove(defaultsPath_.c_str());
        store_ = std::make_shared<SwitchableStore>();
        auth_ = makeAuth();
    }

    void TearDown() override {
        auth_.reset();
        // Nothing of this test may still be running when the next one starts:
        // answers the test held back go out, and their exchanges end.
        google_.releaseHeld();
        runLoopUntil([] { return http::Client::forCurrentThread().activeCount() == 0; }, 5);
        FakeGoogleTest::TearDown();  // also ends a visit waiting on a page that never answers
        browser_.join();
    }

    // A sign-in object over this test's keychain and browser.
    std::shared_ptr<BVAuth> makeAuth(std::vector<std::string> listenerHosts = {"127.0.0.1"}) {
        return BVAuth::init(BVAuth::Environment{
            std::make_shared<keystore::Keychain>(store_, keystore::UserDefaults(defaultsPath_)),
            browser_.launcher(), kItemName, std::nullopt, std::move(listenerHosts)});
    }

    keystore::Keychain keychain() const {
        return keystore::Keychain(store_, keystore::UserDefaults(defaultsPath_));
    }

    std::shared_ptr<SwitchableStore> store_;
    std::string defaultsPath_;
    ScriptedBrowser browser_;
    std::shared_ptr<BVAuth> auth_;
};

}  // namespace brisvane::testing
