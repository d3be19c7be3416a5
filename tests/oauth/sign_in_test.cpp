// The browser sign-in against the emulator, with a scripted browser: the
// request, the redirect, the code exchange, and every way it can end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/oauth/build_settings.h"
#include "platform/oauth/errors.h"
#include "platform/oauth/pkce.h"
#include "tests/oauth/scripted_browser.h"
#include "tests/oauth/sign_in_fixture.h"

namespace brisvane::oauth {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::queryParameter;
using testing::ScriptedBrowser;
using ::testing::StartsWith;

// Scopes are joined with single spaces: {"a","b"} gives "a b", and an empty list gives "".
std::string joinedSignInScopes() {
    std::string text;
    for (std::string_view scope : kSignInScopes)
        text += (text.empty() ? "" : " ") + std::string(scope);
    return text;
}

TEST_F(SignInTest, ApprovalEndsWithAnAuthorizationFromTheExchangedCode) {
    // The emulator accepts only the client id and secret of this build.
    google_.oauth().requireClient(buildClientId(), buildClientSecret());
    const AuthorizationRequest request = newRequest();
    ScriptedBrowser browser;
    // std::ref makes the launcher call this very object, whose visits are read below.
    present(request, std::ref(browser));
    ASSERT_TRUE(waitForCompletion());
    ASSERT_TRUE(authorization()) << error().description;

    // The browser went to Google, back to the listener, and on to the success page.
    const auto& visits = browser.visits();
    // The three visits are the authorization page, the redirect back to the listener, and the
    // success page it sends the browser on to.
    ASSERT_EQ(visits.size(), 3u);
    EXPECT_THAT(visits[0].url, StartsWith(endpoints_.authorizationUrl + "?"));
    EXPECT_THAT(visits[1].url, StartsWith(redirectUrl_ + "?state=" + request.state + "&code="));
    EXPECT_EQ(visits[2].url, listener_->successPageUrl());
    EXPECT_EQ(visits[2].status, 200);

    const auto sent = google_.requests("oauth2.authorize");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].queryValue("redirect_uri"), redirectUrl_);
    EXPECT_EQ(sent[0].queryValue("scope"), joinedSignInScopes());
    // The challenge sent in the browser must be the S256 of the verifier later sent in the
    // exchange.
    EXPECT_EQ(sent[0].queryValue("code_challenge"), s256Challenge(request.codeVerifier));

    const auto exchanges = google_.requests("oauth2.token");
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_THAT(exchanges[0].body, HasSubstr("grant_type=authorization_code"));
    EXPECT_THAT(exchanges[0].body, HasSubstr("code_verifier=" + request.codeVerifier));

    const auto granted = authorization();
    ASSERT_TRUE(granted->accessToken());
    EXPECT_TRUE(google_.oauth().isAccessTokenValid(*granted->accessToken()));
    EXPECT_TRUE(granted->refreshToken());
    EXPECT_EQ(granted->scope(), joinedSignInScopes());
    EXPECT_FALSE(granted->needsRefresh());
    ASSERT_TRUE(granted->expiry());
    // The expiry must lie between 3500 and 3599 s from now, leaving room for the time the exchange
    // took.
    const auto left = *granted->expiry() - std::chrono::system_clock::now();
    EXPECT_GT(left, std::chrono::seconds(3500));
    EXPECT_LE(left, std::chrono::seconds(3599));
    EXPECT_EQ(granted->client().redirectUri, redirectUrl_);
    EXPECT_EQ(completions_, 1);
}

TEST_F(SignInTest, AForgedRedirectIsRefusedAndTheRealOneStillCompletes) {
    const AuthorizationRequest request = newRequest();
    int forgedStatus = 0;
    ScriptedBrowser browser;
    // Before opening the real URL, the launcher sends the listener a redirect with a wrong state.
    // It must get 400, and the real code must be exchanged exactly once.
    present(request, [&](const std::string& url) {
        forgedStatus =
            ScriptedBrowser::get(redirectUrl_ + "?state=forged&code=4%2Fattacker").status;
        return browser(url);
    });
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(forgedStatus, 400);
    ASSERT_TRUE(authorization());
    EXPECT_EQ(google_.oauth().grantCount("authorization_code"), 1);
}

TEST_F(SignInTest, TheRedirectIsTakenOnceOnly) {
    ScriptedBrowser browser;
    present(newRequest(), std::ref(browser));
    ASSERT_TRUE(waitForCompletion());
    ASSERT_TRUE(authorization());
    const std::string firstToken = *authorization()->accessToken();

    // The same redirect again, as a reload or a replay would send it.
    EXPECT_EQ(ScriptedBrowser::get(browser.visits()[1].url).status, 400);
    runloop::RunLoop::current().runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(completions_, 1);
    EXPECT_EQ(*authorization()->accessToken(), firstToken);
    EXPECT_EQ(google_.oauth().grantCount("authorization_code"), 1);
}

TEST_F(SignInTest, TheEmulatorChecksTheVerifierAgainstTheChallenge) {
    AuthorizationRequest request = newRequest();
    // The browser carries the challenge of the original verifier; the exchange sends another.
    request.codeVerifier = makePkce().verifier;
    ScriptedBrowser browser;
    present(request, std::ref(browser));
    ASSERT_TRUE(waitForCompletion());
    ASSERT_FALSE(authorization());
    EXPECT_EQ(error().code, kTokenEndpointError);
    EXPECT_EQ(error().description, "invalid_grant: Invalid code verifier.");
    const std::string code = *queryParameter(browser.visits()[1].url, "code");
    // None of the code, the verifier or the client secret may leak into the error's description or
    // details.
    for (const std::string& secret : {code, request.codeVerifier, request.client.clientSecret}) {
        EXPECT_THAT(error().description, Not(HasSubstr(secret)));
        EXPECT_THAT(error().details.value_or(""), Not(HasSubstr(secret)));
    }
}

TEST_F(SignInTest, RefusedConsentEndsWithTheBrowsersErrorAndNoExchange) {
    google_.oauth().setConsentMode(fake::ConsentMode::Refuse);
    ScriptedBrowser browser;
    present(newRequest(), std::ref(browser));
    ASSERT_TRUE(waitForCompletion());
    ASSERT_FALSE(authorization());
    EXPECT_EQ(error().code, kAuthorizationDenied);
    EXPECT_EQ(error().description, "access_denied");
    EXPECT_EQ(google_.requestCount("oauth2.token"), 0u);
    // After the refusal, the browser still ends on a page that answers 200.
    EXPECT_EQ(browser.visits().back().status, 200);
}

TEST_F(SignInTest, AFailedExchangeIsReported) {
    // The token endpoint answers 503, and the flow reports the emulator's message as the
    // description.
    google_.injectFault("oauth2.token", fake::Fault::httpStatus(503, "Backend Error"));
    ScriptedBrowser browser;
    present(newRequest(), std::ref(browser));
    ASSERT_TRUE(waitForCompletion());
    ASSERT_FALSE(authorization());
    EXPECT_EQ(error().code, kTokenEndpointError);
    EXPECT_EQ(error().description, "Backend Error");
}

TEST_F(SignInTest, ABrowserThatCannotOpenOrAStoppedListenerEndTheFlowWithThatError) {
    present(newRequest(), [](const std::string&) {
        return std::optional<PlatformError>(
            PlatformError{"no browser", kBrowserNotOpened, std::nullopt});
    });
    // The failure is reported later, from the loop, never from within presentAuthorizationRequest.
    EXPECT_EQ(completions_, 0) << "the completion never runs inside the call";
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(error().code, kBrowserNotOpened);

    completions_ = 0;
    // With the listener stopped, the flow fails with kListenerNotStarted before it ever calls the
    // launcher.
    listener_->stop();
    bool opened = false;
    present(newRequest(), [&](const std::string&) {
        opened = true;
        return std::optional<PlatformError>();
    });
    ASSERT_TRUE(waitForCompletion());
    EXPECT_EQ(error().code, kListenerNotStarted);
    EXPECT_FALSE(opened);
}

// Stopping the listener cancels the flow whether the redirect is still
// waiting for the loop or the code exchange is already under way.
class CancelledSignInTest : public SignInTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CancelledSignInTest, AStoppedListenerCancelsThePendingFlow) {
    // When true, the token request is held unanswered, so the cancel comes during the exchange.
    // When false, the cancel comes while the redirect's delivery is still waiting on the loop.
    const bool exchangeStarted = GetParam();
    if (exchangeStarted) {
        google_.injectFault("oauth2.token", fake::Fault::unanswered());
    }
    ScriptedBrowser browser;
    present(newRequest(), std::ref(browser));
    if (exchangeStarted) {
        runloop::waitUntil([&] { return google_.requestCount("oauth2.token") == 1; }, 100, 0.02);
        // Exactly one request, the held exchange, is in flight when the listener is destroyed.
        ASSERT_EQ(http::Client::forCurrentThread().activeCount(), 1u);
    }
    listener_.reset();
    // The token's answer, held till now, arrives after the flow was cancelled.
    google_.releaseHeld();
    runloop::waitUntil([] { return http::Client::forCurrentThread().activeCount() == 0; }, 100,
                       0.05);
    runloop::RunLoop::current().runFor(std::chrono::milliseconds(100));
    EXPECT_EQ(completions_, 0);
    // The exchange was sent only in the case where it was held.
    EXPECT_EQ(google_.requestCount("oauth2.token"), exchangeStarted ? 1u : 0u);
}

// ::testing::Bool() runs the test once with false and once with true.
INSTANTIATE_TEST_SUITE_P(BeforeAndDuringTheExchange, CancelledSignInTest, ::testing::Bool());

}  // namespace
}  // namespace brisvane::oauth
