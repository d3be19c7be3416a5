/*
 * Drives the sign-in object against the emulated Google endpoints, covering browser sign-in, reuse
 * of a stored authorization, refused and unanswered consent, listener replacement and failure,
 * sign-out, session strings and server refresh. Each test starts from AuthTest's empty keychain,
 * its own defaults file and a scripted browser. It then compares what the object exposes (service
 * objects, token, error record, listener) with what the emulator recorded and what the keychain
 * holds. Table-driven tests run each case under SCOPED_TRACE and set only the switches that case
 * needs, so the order of the rows can matter.
 */
#include "engine/bv_auth.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/oauth/errors.h"
#include "platform/syslog/syslog.h"
#include "tests/engine/auth_fixture.h"
#include "tests/engine/browser_fetch.h"

namespace brisvane::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The exact scope parameter a browser sign-in must send: four scopes, space-separated, compared as
// one string, so their order counts.
constexpr const char* kSignInScopes =
    "https://www.googleapis.com/auth/tasks https://mail.google.com/ "
    "https://www.googleapis.com/auth/calendar https://www.googleapis.com/auth/contacts";

// Null for a null service, and also null when the service's authorizer is not an
// oauth::Authorization, because the dynamic cast then fails; callers cannot tell those two cases
// apart.
std::shared_ptr<oauth::Authorization> authorizationOf(
    const std::shared_ptr<rest::Service>& service) {
    return service ? std::dynamic_pointer_cast<oauth::Authorization>(service->authorizer())
                   : nullptr;
}

// The authorization on the calendar service, after checking that all five
// service objects carry that same one.
std::shared_ptr<oauth::Authorization> sharedAuthorization(BVAuth& auth) {
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void;
    // callers assert on the returned pointer where they need it non-null.
    const auto authorization = authorizationOf(auth.calService());
    EXPECT_NE(authorization, nullptr);
    // Compared by pointer, so all five services must hold the very same authorization object, not
    // equal copies.
    for (const auto& service :
         {auth.taskService(), auth.gmailService(), auth.peopleService(), auth.driveService()}) {
        EXPECT_EQ(authorizationOf(service), authorization);
    }
    return authorization;
}

// Checks all three fields of an error record at once.
void expectRecord(const BVError& record, const std::string& message, int32_t code,
                  const std::string& extended) {
    EXPECT_EQ(record.Message(), message);
    EXPECT_EQ(record.Code(), code);
    EXPECT_EQ(record.Extended(), extended);
}

using SignInTest = AuthTest;

TEST_F(SignInTest, BrowserSignInAuthorizesEveryServiceAndStoresTheAuthorization) {
    // The error record is streamed into the failure message, so a failed sign-in shows its cause.
    ASSERT_TRUE(auth_->authenticate()) << auth_->lastError()->toString();

    const auto authorization = sharedAuthorization(*auth_);
    ASSERT_NE(authorization, nullptr);
    ASSERT_TRUE(auth_->accessTokenString());
    EXPECT_EQ(auth_->accessTokenString(), authorization->accessToken());
    EXPECT_TRUE(google_.oauth().isAccessTokenValid(*auth_->accessTokenString()));

    // Exactly one keychain item under the item name, plus the "OAuth2: " flag in the test's own
    // defaults file.
    EXPECT_EQ(store_->count(kItemName), 1);
    EXPECT_TRUE(keychain().defaults().boolForKey(std::string("OAuth2: ") + kItemName));
    // The stored archive is decoded back and must carry the same refresh token as the live
    // authorization.
    const auto stored = oauth::Authorization::fromArchive(keychain().read(kItemName).value_or(""));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->refreshToken(), authorization->refreshToken());

    // The browser was sent once, for the sign-in scopes, back to this sign-in's listener.
    EXPECT_EQ(browser_.urls().size(), 1u);
    // The emulator records every request under an endpoint name; exactly one authorize request
    // means the browser was not sent twice.
    const auto asked = google_.requests("oauth2.authorize");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].queryValue("scope"), kSignInScopes);
    ASSERT_NE(auth_->redirectHTTPHandler(), nullptr);
    EXPECT_EQ(asked[0].queryValue("redirect_uri"), auth_->redirectHTTPHandler()->redirectUrl());
    // The listener is bound to the loopback host that makeAuth passes by default.
    EXPECT_THAT(asked[0].queryValue("redirect_uri").value_or(""), StartsWith("http://127.0.0.1:"));
    // One authorization-code grant: the code from the redirect was exchanged once.
    EXPECT_EQ(google_.oauth().grantCount("authorization_code"), 1);
}

TEST_F(SignInTest, StoredAuthorizationSignsInWithoutBrowserOrRequest) {
    ASSERT_TRUE(auth_->authenticate());
    const std::optional<std::string> token = auth_->accessTokenString();
    // Tokens are expired and the request log cleared, so a refresh or any other call by the later
    // object would show up below.
    google_.oauth().expireAccessTokens();
    google_.clearRequests();

    const auto later = makeAuth();  // as a later process would make it
    ASSERT_TRUE(later->authenticate());

    // Still one browser visit, the one from the first sign-in; the later object reuses the expired
    // token as stored and starts no listener.
    EXPECT_EQ(browser_.urls().size(), 1u);
    EXPECT_THAT(google_.requests(), IsEmpty());
    EXPECT_EQ(later->redirectHTTPHandler(), nullptr);
    EXPECT_EQ(later->accessTokenString(), token);
    EXPECT_NE(sharedAuthorization(*later), nullptr);
}

TEST_F(SignInTest, RefusedConsentReportsTheOAuthError) {
    google_.oauth().setConsentMode(fake::ConsentMode::Refuse);
    EXPECT_FALSE(auth_->authenticate());

    // The message begins with the OAuth error code from the emulator, and the failed sign-in
    // leaves nothing in the keychain.
    EXPECT_THAT(auth_->lastError()->Message(), StartsWith("access_denied"));
    EXPECT_EQ(auth_->lastError()->Code(), oauth::kAuthorizationDenied);
    EXPECT_EQ(auth_->calService(), nullptr);
    EXPECT_EQ(store_->count(kItemName), 0);
}

TEST_F(SignInTest, UnansweredBrowserTimesOutYetALateAnswerStillSignsIn) {
    // The scripted browser holds the page unanswered, so authenticate returns only after its
    // timeout.
    browser_.stayAway(true);
    EXPECT_FALSE(auth_->authenticate());
    expectRecord(*auth_->lastError(), "Authorization Error", -16009,
                 "Authorization canceled or timed out.");
    EXPECT_EQ(auth_->calService(), nullptr);

    // The flow stays pending on the listener: the user's answer, arriving
    // during a later run of the loop, signs in and stores the authorization.
    browser_.comeBackNow();
    // The late answer needs the run loop turning; runLoopUntil gives it up to ten seconds.
    ASSERT_TRUE(runLoopUntil([&] { return auth_->calService() != nullptr; }));
    EXPECT_NE(sharedAuthorization(*auth_), nullptr);
    EXPECT_EQ(store_->count(kItemName), 1);
    EXPECT_EQ(auth_->lastError()->Code(), -16009);  // the record is never cleared
}

TEST_F(SignInTest, NextSignInReplacesTheListenerAndCancelsItsFlow) {
    browser_.stayAway(true);
    EXPECT_FALSE(auth_->authenticate());
    // The second authenticate starts a new listener with a different redirect URL while the first
    // flow is still pending.
    const std::string firstRedirect = auth_->redirectHTTPHandler()->redirectUrl().value_or("");
    EXPECT_FALSE(auth_->authenticate());
    EXPECT_NE(auth_->redirectHTTPHandler()->redirectUrl(), firstRedirect);

    // The first page, answered now, finds its listener gone.
    ASSERT_EQ(browser_.urls().size(), 2u);
    // The first page's redirect chain ends at a listener that is gone, so no last page answers.
    EXPECT_FALSE(fetchFollowingRedirects(browser_.urls()[0], 5));
    // A condition that never holds spins the loop for 0.2 s, giving any late callback its chance
    // before the checks that nothing signed in.
    runLoopUntil([] { return false; }, 0.2);
    EXPECT_EQ(auth_->calService(), nullptr);
    EXPECT_EQ(store_->count(kItemName), 0);
}

TEST_F(SignInTest, ListenerThatCannotStartFailsSignInAndLoad) {
    // The listener cannot bind to a documentation-range address, so the flow stops before any
    // browser visit.
    const auto auth = makeAuth({"192.0.2.1"});  // an address of no interface here
    systemlog::SyslogCapture log;

    EXPECT_FALSE(auth->authenticate());
    EXPECT_EQ(auth->lastError()->Code(), oauth::kListenerNotStarted);
    EXPECT_THAT(browser_.urls(), IsEmpty());

    // Loading a session needs the listener as well and fails with the same code, storing nothing.
    EXPECT_FALSE(auth->loadSession(demoWinSession()));
    EXPECT_EQ(auth->lastError()->Code(), oauth::kListenerNotStarted);
    EXPECT_EQ(auth->calService(), nullptr);
    EXPECT_EQ(store_->count(kItemName), 0);
    // The cause goes to the system log under this fixed prefix.
    EXPECT_THAT(log.lines(), Contains(StartsWith("Unexpected error starting redirect handler: ")));
}

using SignOutTest = AuthTest;

TEST_F(SignOutTest, RemovesTheItemAndDropsTheServiceObjects) {
    ASSERT_TRUE(auth_->authenticate());
    const std::optional<std::string> token = auth_->accessTokenString();

    // Sign-out removes both the keychain item and the defaults flag, and drops the service objects
    // and the listener.
    ASSERT_TRUE(auth_->disconnect());
    EXPECT_EQ(store_->count(kItemName), 0);
    EXPECT_FALSE(keychain().defaults().boolForKey(std::string("OAuth2: ") + kItemName));
    EXPECT_EQ(auth_->calService(), nullptr);
    EXPECT_EQ(auth_->taskService(), nullptr);
    EXPECT_EQ(auth_->redirectHTTPHandler(), nullptr);
    // Unlike the calendar and task services, the Gmail getter answers a fresh service, with no
    // authorizer, rather than null.
    const auto gmail = auth_->gmailService();  // made afresh, without authorization
    ASSERT_NE(gmail, nullptr);
    EXPECT_EQ(gmail->authorizer(), nullptr);
    // The token stays readable after sign-out.
    EXPECT_EQ(auth_->accessTokenString(), token);

    // With nothing stored, the next sign-in needs the browser again: the second visit.
    ASSERT_TRUE(auth_->authenticate());  // the browser again
    EXPECT_EQ(browser_.urls().size(), 2u);
}

TEST_F(SignOutTest, WithNothingStoredKeepsALoadedAuthorization) {
    ASSERT_TRUE(auth_->loadSession(demoWinSession()));
    const auto loaded = sharedAuthorization(*auth_);
    // The item is removed behind the object's back; disconnect then finds nothing to remove, still
    // succeeds and keeps the authorization already loaded.
    keychain().remove(kItemName);  // as another process signing out would

    EXPECT_TRUE(auth_->disconnect());
    EXPECT_EQ(authorizationOf(auth_->calService()), loaded);
    EXPECT_EQ(auth_->accessTokenString(), fake::kDemoAccessToken);
}

TEST_F(SignOutTest, ItemThatCannotBeRemovedIsReported) {
    ASSERT_TRUE(auth_->loadSession(demoWinSession()));
    // A refused removal fails disconnect with -16009 and "disconnect", and the loaded
    // authorization stays in force.
    store_->failRemove = true;

    EXPECT_FALSE(auth_->disconnect());
    expectRecord(*auth_->lastError(), "Failed to remove the authorization from the keychain.",
                 -16009, "disconnect");
    EXPECT_NE(sharedAuthorization(*auth_), nullptr);
}

using SessionTest = AuthTest;

TEST_F(SessionTest, SavedStringLoadsElsewhereAndSavesTheSameAgain) {
    ASSERT_TRUE(auth_->loadSession(demoWinSession())) << auth_->lastError()->toString();
    // The saved string is always the MAC form: URL-encoded pairs after "session_source=MAC&",
    // Base64-encoded, with five scopes including drive.
    const std::string saved = auth_->saveSession();
    EXPECT_EQ(text::base64Decode(saved),
              "session_source=MAC&access_token=demo-access-token&refresh_token=demo-refresh-token"
              "&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Ftasks%20https%3A%2F%2Fmail.google."
              "com%2F%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fcalendar%20https%3A%2F%2Fwww."
              "googleapis.com%2Fauth%2Fcontacts%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive");

    // Disconnect removes the stored item, so the second object's load writes it afresh rather than
    // finding it already there.
    ASSERT_TRUE(auth_->disconnect());
    const auto elsewhere = makeAuth();
    ASSERT_TRUE(elsewhere->loadSession(saved)) << elsewhere->lastError()->toString();
    EXPECT_EQ(elsewhere->accessTokenString(), fake::kDemoAccessToken);
    EXPECT_EQ(sharedAuthorization(*elsewhere)->refreshToken(), fake::kDemoRefreshToken);
    // Saving again gives the identical string, so a load and a save round-trip exactly.
    EXPECT_EQ(elsewhere->saveSession(), saved);
}

TEST_F(SessionTest, SavingNeedsTheStoredAuthorization) {
    // With nothing stored, saving answers the "!!ERROR!!" marker with -16001 and "SaveSession".
    EXPECT_EQ(auth_->saveSession(), "!!ERROR!!");
    expectRecord(*auth_->lastError(), "System not authenticated to Google.", -16001, "SaveSession");

    // The string comes from the keychain, not from the service objects.
    ASSERT_TRUE(auth_->loadSession(demoWinSession()));
    // The services stay loaded while the item is gone, and saving still fails: it reads only the
    // keychain.
    keychain().remove(kItemName);
    EXPECT_NE(auth_->calService(), nullptr);
    EXPECT_EQ(auth_->saveSession(), "!!ERROR!!");
    EXPECT_EQ(auth_->lastError()->Code(), -16001);
}

// A load that answers no signs nothing in: no service object, no token.
TEST_F(SessionTest, LoadWhoseKeychainWriteFailsSignsNothingIn) {
    store_->failStore = true;
    EXPECT_FALSE(auth_->loadSession(demoWinSession()));
    expectRecord(*auth_->lastError(), "Failed to save the authorization to the keychain.", -16009,
                 "loadSession");
    EXPECT_EQ(auth_->calService(), nullptr);
    // The Gmail getter still answers a service, but one with no authorizer.
    EXPECT_EQ(auth_->gmailService()->authorizer(), nullptr);
    EXPECT_EQ(auth_->accessTokenString(), std::nullopt);

    // Nothing was stored, so signing in goes through the browser.
    store_->failStore = false;
    // Browser sign-in still works once the store accepts writes again.
    ASSERT_TRUE(auth_->authenticate());
    EXPECT_EQ(browser_.urls().size(), 1u);
}

TEST_F(SessionTest, FailedLoadLeavesAnEarlierSignInInForce) {
    struct Case {
        const char* what;
        std::string session;
        std::string message;
        int32_t code;
    };
    // Both expected messages are reused across several rows below.
    const std::string malformed = "Failed to load session. Is the persistence string malformed?";
    const std::string notJson = "The session data could not be read as JSON.";
    const Case cases[] = {
        {"WIN form that is not JSON", winSession("{\"access_token\":"), notJson, 3840},
        {"not Base64", "session_source=WIN&{}",
         "The session string is not Base64 text of UTF-8 bytes.", 3840},
        {"WIN form without refresh_token", winSession(R"({"access_token":"a"})"), malformed,
         -16001},
        {"MAC form without refresh_token",
         text::base64Encode("session_source=MAC&access_token=a&scope=s"), malformed, -16001},
        {"a keychain that refuses the write",
         winSession(R"({"access_token":"a","refresh_token":"r"})"),
         "Failed to save the authorization to the keychain.", -16009},
    };
    // An earlier, successful load whose state every failing case below must leave untouched.
    ASSERT_TRUE(auth_->loadSession(demoWinSession()));
    const auto earlier = sharedAuthorization(*auth_);
    const auto* listener = auth_->redirectHTTPHandler();
    const std::optional<std::string> storedBefore = keychain().read(kItemName);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the -16009 row makes the store refuse writes; every other row turns the switch back
        // off.
        store_->failStore = c.code == -16009;
        EXPECT_FALSE(auth_->loadSession(c.session));
        EXPECT_EQ(auth_->lastError()->Message(), c.message);
        EXPECT_EQ(auth_->lastError()->Code(), c.code);
        // Extended is checked only for rows not coded 3840.
        if (c.code != 3840) {
            EXPECT_EQ(auth_->lastError()->Extended(), "loadSession");
        }
        EXPECT_EQ(authorizationOf(auth_->calService()), earlier);
        EXPECT_EQ(auth_->accessTokenString(), fake::kDemoAccessToken);
        // The keychain item and the listener object are unchanged after each failed load.
        EXPECT_EQ(keychain().read(kItemName), storedBefore);
        EXPECT_EQ(auth_->redirectHTTPHandler(), listener);
    }
}

TEST_F(SessionTest, LoadLogsItsStepsAndNothingOfTheSession) {
    ASSERT_TRUE(auth_->loadSession(demoWinSession()));
    // The MAC-form input is the save of the successful WIN load just above.
    const std::string macSession = auth_->saveSession();
    struct Case {
        const char* what;
        std::string session;
        std::vector<std::string> lines;
    };
    // The WIN form logs fewer steps than the MAC form, and the MAC form without tokens logs an
    // error and never reaches the save or the result line.
    const Case cases[] = {
        {"MAC form",
         macSession,
         {"Entered loadSession", "Session string is a Mac-source string",
          "Authorizing from the persistence string...",
          "Persistence string valid and system authorized.", "Saving authorization to keychain",
          "Result: TRUE"}},
        {"WIN form",
         demoWinSession(),
         {"Entered loadSession", "Saving authorization to keychain", "Result: TRUE"}},
        {"MAC form without tokens",
         text::base64Encode("session_source=MAC&scope=s"),
         {"Entered loadSession", "Session string is a Mac-source string",
          "Authorizing from the persistence string...",
          "ERROR: Unable to authorize with the persistence string."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture per case, so each list holds only that load's lines.
        systemlog::SyslogCapture log;
        auth_->loadSession(c.session);
        EXPECT_THAT(log.lines(), ElementsAreArray(c.lines));
    }
}

// The server's refresh, however it fails, leaves one record a script can
// check, with the cause when Google did not simply refuse; its log lines name
// the step and never a token.
TEST_F(SessionTest, AFailedServerRefreshRecordsWhyAndLogsItsSteps) {
    enum class Setup { nothingLoaded, refreshTokenRevoked, answerCutShort };
    struct Case {
        const char* what;
        Setup setup;
        std::string record;
        std::vector<std::string> lines;
    };
    // The shared record of a refused or unreadable refresh; the unreadable case appends its cause
    // after a colon.
    const std::string failed =
        "Message: Failed to generate a persistence string. Please reauthenticate.\nCode: -16001"
        "\nExtended: refreshToken";
    // The revoked refresh token stays revoked: that case comes last.
    const Case cases[] = {
        {"nothing loaded",
         Setup::nothingLoaded,
         "Message: Authorization is null. System is not authenticated.\nCode: -16000",
         {"Entered refreshToken", "Authorization is nil. WHY"}},
        {"unreadable",
         Setup::answerCutShort,
         failed + ": The token endpoint's answer carries no access token.",
         {"Entered refreshToken", "Executed synchronous refresh",
          "Error generating persistence string."}},
        {"refused",
         Setup::refreshTokenRevoked,
         failed,
         {"Entered refreshToken", "Executed synchronous refresh",
          "Error generating persistence string.",
          "The authorization can no longer be renewed: signing out."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sign-in object per case, so one case's sign-out does not reach the next, though
        // all of them share the same keychain.
        auth_ = makeAuth();
        auth_->useRequestForm(editions::RequestForm::sessionBearer);
        if (c.setup != Setup::nothingLoaded) {
            // Only the "nothing loaded" case skips the load, and its record is the -16000 one.
            ASSERT_TRUE(auth_->loadSession(demoWinSession()));
        }
        if (c.setup == Setup::refreshTokenRevoked) {
            google_.oauth().revokeRefreshToken(fake::kDemoRefreshToken);
        }
        if (c.setup == Setup::answerCutShort) {
            // The token endpoint answers with a broken body, which the record reports as carrying
            // no access token.
            google_.injectFault("oauth2.token", fake::Fault::malformedBody());
        }
        systemlog::SyslogCapture log;
        EXPECT_FALSE(auth_->refreshToken());
        EXPECT_EQ(auth_->lastError()->toString(), c.record);
        EXPECT_THAT(log.lines(), ElementsAreArray(c.lines));
        // Only a refresh that may yet succeed keeps the session.
        const bool kept = c.setup == Setup::answerCutShort;
        // A revoked refresh token or nothing loaded leaves no server authorization or calendar
        // service; a broken answer keeps both.
        EXPECT_EQ(auth_->serverAuth() != nullptr, kept);
        EXPECT_EQ(auth_->calService() != nullptr, kept);
        // Faults are cleared so an injected one does not reach the next case.
        google_.clearFaults();
    }
}

}  // namespace
}  // namespace brisvane::testing
