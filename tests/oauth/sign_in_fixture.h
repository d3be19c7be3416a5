// What the sign-in tests share: the emulator, a started listener, and a
// completion that records what the flow ended with.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/http/client.h"
#include "platform/http/google_endpoints.h"
#include "platform/oauth/scopes.h"
#include "platform/oauth/sign_in.h"
#include "platform/runloop/run_loop.h"
#include "platform/runloop/wait.h"
#include "testing/fake_google/fake_google_gtest.h"

namespace brisvane::oauth {

class SignInTest : public fake::FakeGoogleTest {
protected:
    void SetUp() override {
        FakeGoogleTest::SetUp();
        endpoints_ = http::googleEndpointsFor(google_.root());
        listener_.emplace(std::nullopt);
        auto started = listener_->start();
        ASSERT_TRUE(std::holds_alternative<std::string>(started));
        redirectUrl_ = std::get<std::string>(started);
    }

    void TearDown() override {
        listener_.reset();
        // Nothing of this test may still be running when the next one starts.
        runloop::waitUntil([] { return http::Client::forCurrentThread().activeCount() == 0; }, 100,
                           0.05);
        FakeGoogleTest::TearDown();
    }

    AuthorizationRequest newRequest() {
        return makeAuthorizationRequest(endpoints_.authorizationUrl,
                                        clientSettings(endpoints_, redirectUrl_), kSignInScopes);
    }

    void present(const AuthorizationRequest& request, const BrowserLauncher& launcher) {
        presentAuthorizationRequest(request, *listener_, launcher,
                                    [this](AuthorizationResult result) {
                                        ++completions_;
                                        result_ = std::move(result);
                                    });
    }

    // Runs the loop until the flow has completed, for at most `seconds`.
    bool waitForCompletion(double seconds = 10) {
        return runloop::waitUntil([this] { return completions_ > 0; },
                                  static_cast<int>(seconds * 20), 0.05);
    }

    std::shared_ptr<Authorization> authorization() const {
        auto* granted = std::get_if<std::shared_ptr<Authorization>>(&*result_);
        return granted ? *granted : nullptr;
    }

    PlatformError error() const { return std::get<PlatformError>(*result_); }

    http::GoogleEndpoints endpoints_;
    std::optional<RedirectListener> listener_;
    std::string redirectUrl_;
    int completions_ = 0;
    std::optional<AuthorizationResult> result_;
};

}  // namespace brisvane::oauth
