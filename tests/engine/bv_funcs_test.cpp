/*
 * Tests BVFuncs, the engine layer over the sign-in object. It routes load, save, authorize and
 * disconnect through BVAuth and copies BVAuth's error into its own record, formatted with "\r\n"
 * separators. It hands the service and token to its four adapters, and resets its state flags
 * while keeping the walk cursor. EngineTest builds BVFuncs over the fixture's auth_, gives it a
 * cursor with walkSomewhere, and checks adapters, flags and cursor with the helpers. Several cases
 * show that the engine's saved-session check does not look at the keychain alone.
 */
#include "engine/bv_funcs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/oauth/errors.h"
#include "platform/syslog/syslog.h"
#include "tests/engine/auth_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;
using ::testing::StartsWith;

// The engine's record text separates its lines with "\r\n", where BVAuth's toString uses "\n";
// success carries no Extended line.
constexpr const char* kSuccess = "Message: Success\r\nCode: 0";
// The engine's own not-signed-in record: same code as BVAuth's, but its own message and
// "SaveSession" as Extended.
constexpr const char* kNotSignedIn =
    "Message: System not authenticated. Please authenticate with Google before proceeding."
    "\r\nCode: -16001\r\nExtended: SaveSession";

class EngineTest : public AuthTest {
protected:
    void SetUp() override {
        AuthTest::SetUp();
        // Shares the fixture's sign-in object, so both see the same keychain and browser.
        funcs_ = BVFuncs::init(auth_);
    }
    void TearDown() override {
        // The engine is dropped before the fixture's teardown releases held answers and waits for
        // exchanges to end.
        funcs_.reset();
        AuthTest::TearDown();
    }

    // A cursor in the middle of a walk, with every flag on.
    void walkSomewhere() {
        funcs_->setM_intFolderIdx(3);
        funcs_->setM_intRecordIdx(5);
        funcs_->setM_strFolderType("task");
        funcs_->setM_strRecordType("task");
        funcs_->setM_strFilterString("title|Report");
        // A folder wrapping a task list with id "list-1", which expectWalkKept looks for.
        funcs_->setM_objCurrentFolder(Folder(rest::tasks::TaskList(rest::Json{{"id", "list-1"}})));
        funcs_->setM_bNewRecord(true);
        funcs_->setM_bOpenedCalendar(true);
        funcs_->setM_bFilterByLastMod(true);
        funcs_->setM_bFilterByFilterString(true);
    }

    // The four flags walkSomewhere turns on; successful loads, authorizes and sign-outs turn them
    // off.
    void expectFlagsReset() const {
        EXPECT_FALSE(funcs_->m_bNewRecord());
        EXPECT_FALSE(funcs_->m_bOpenedCalendar());
        EXPECT_FALSE(funcs_->m_bFilterByLastMod());
        EXPECT_FALSE(funcs_->m_bFilterByFilterString());
    }

    // The cursor fields walkSomewhere set, which those operations leave alone.
    void expectWalkKept() const {
        EXPECT_EQ(funcs_->m_intFolderIdx(), 3);
        EXPECT_EQ(funcs_->m_intRecordIdx(), 5);
        EXPECT_EQ(funcs_->m_strFolderType(), "task");
        EXPECT_EQ(funcs_->m_strRecordType(), "task");
        EXPECT_EQ(funcs_->m_strFilterString(), "title|Report");
        ASSERT_TRUE(funcs_->m_objCurrentFolder());
        EXPECT_EQ(folderId(*funcs_->m_objCurrentFolder()), "list-1");
    }

    // Every adapter holds the sign-in object's service and this token.
    void expectAdaptersSignedIn(const std::optional<std::string>& token) const {
        EXPECT_EQ(funcs_->calHandler()->service(), auth_->calService());
        EXPECT_EQ(funcs_->mailHandler()->service(), auth_->gmailService());
        // The mail adapter keeps the user id "me", even after sign-out.
        EXPECT_EQ(funcs_->mailHandler()->userID(), "me");
        EXPECT_EQ(funcs_->cntctHandler()->service(), auth_->peopleService());
        EXPECT_EQ(funcs_->taskHandler()->service(), auth_->taskService());
        for (const AdapterSession* adapter : adapters()) {
            EXPECT_NE(adapter->service(), nullptr);
            EXPECT_EQ(adapter->accessTokenString(), token);
        }
    }

    // Raw pointers borrowed from adapters that funcs_ holds, valid while funcs_ lives.
    std::vector<const AdapterSession*> adapters() const {
        return {funcs_->calHandler().get(), funcs_->mailHandler().get(),
                funcs_->cntctHandler().get(), funcs_->taskHandler().get()};
    }

    std::shared_ptr<BVFuncs> funcs_;
};

TEST_F(EngineTest, BeforeSignInSavingFailsWithTheEnginesOwnError) {
    // A stored authorization is not a signed-in engine.
    ASSERT_TRUE(makeAuth()->loadSession(demoWinSession()));

    EXPECT_FALSE(funcs_->isAuthenticated());
    EXPECT_EQ(funcs_->saveSession(), "!!ERROR!!");
    EXPECT_EQ(funcs_->getLastError(), kNotSignedIn);
    // Code 0 on auth_ shows the engine answered from its own state without asking auth_.
    EXPECT_EQ(auth_->lastError()->Code(), 0);  // the sign-in object was not asked
}

TEST_F(EngineTest, AccountOperationsAnswerTheOneAccountAndClearTheRecord) {
    struct Case {
        const char* what;
        std::function<std::string(BVFuncs&)> run;
        std::string answer;
    };
    // Both account walks answer "0", and opening an account, or none, answers false.
    const Case cases[] = {
        {"first account", [](BVFuncs& f) { return f.getFirstAccount(); }, "0"},
        {"next account", [](BVFuncs& f) { return f.getNextAccount(); }, "0"},
        {"open account",
         [](BVFuncs& f) { return f.openAccount(std::string("work@example.com")) ? "yes" : "no"; },
         "no"},
        {"open no account", [](BVFuncs& f) { return f.openAccount(std::nullopt) ? "yes" : "no"; },
         "no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Leaves a -16001 record behind so that the success check below proves the operation
        // itself cleared it.
        funcs_->saveSession();  // leaves -16001 behind
        EXPECT_EQ(c.run(*funcs_), c.answer);
        EXPECT_EQ(funcs_->getLastError(), kSuccess);
    }
}

TEST_F(EngineTest, EmptySessionStringIsRefusedBeforeTheSignInObject) {
    systemlog::SyslogCapture log;
    EXPECT_FALSE(funcs_->loadSession(""));
    EXPECT_EQ(funcs_->getLastError(),
              "Message: Session Data parameter cannot be empty.\r\nCode: -16008\r\n"
              "Extended: LoadSession");
    // No listener was made: the empty string never reached auth_.
    EXPECT_EQ(auth_->redirectHTTPHandler(), nullptr);
    EXPECT_THAT(log.lines(), ElementsAre("Entered BVFuncs::loadSession", "Clearing error",
                                         "ERROR - Session data parameter cannot be empty.",
                                         "Exiting BVFuncs::loadSession"));
}

TEST_F(EngineTest, LoadedSessionReachesEveryAdapterAndResetsOnlyTheFlags) {
    walkSomewhere();
    systemlog::SyslogCapture log;

    ASSERT_TRUE(funcs_->loadSession(demoWinSession())) << funcs_->getLastError();
    EXPECT_EQ(funcs_->getLastError(), kSuccess);
    EXPECT_TRUE(funcs_->isAuthenticated());
    expectAdaptersSignedIn(std::string(fake::kDemoAccessToken));
    expectFlagsReset();
    expectWalkKept();
    // BVAuth's own lines appear nested between the engine's entry and its flag reset.
    EXPECT_THAT(log.lines(),
                ElementsAre("Entered BVFuncs::loadSession", "Clearing error",
                            "Calling [authHandler loadSession]..", "Entered loadSession",
                            "Saving authorization to keychain", "Result: TRUE",
                            "Resetting state flags", "Exiting BVFuncs::loadSession"));

    const std::string session = funcs_->saveSession();
    // The engine hands back the MAC form, whichever form was loaded.
    EXPECT_THAT(text::base64Decode(session), Optional(StartsWith("session_source=MAC&")));
    EXPECT_EQ(funcs_->getLastError(), kSuccess);
}

TEST_F(EngineTest, FailedLoadCopiesTheSignInObjectsErrorAndPushesNothing) {
    walkSomewhere();
    systemlog::SyslogCapture log;

    // A WIN string without a refresh token fails inside auth_; the engine copies that record,
    // adding "\r\n" separators.
    EXPECT_FALSE(funcs_->loadSession(winSession(R"({"access_token":"a"})")));
    EXPECT_EQ(funcs_->getLastError(),
              "Message: Failed to load session. Is the persistence string malformed?\r\n"
              "Code: -16001\r\nExtended: loadSession");
    // Flags are reset only on success, and no adapter received a service.
    EXPECT_TRUE(funcs_->m_bNewRecord());
    for (const AdapterSession* adapter : adapters()) EXPECT_EQ(adapter->service(), nullptr);
    const auto lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    // The error is the next-to-last line, before the exit line.
    EXPECT_EQ(lines[lines.size() - 2],
              "ERROR - Failed to load session. Is the persistence string malformed?");
}

TEST_F(EngineTest, ExceptionsBecomeTheOperationsOwnError) {
    ASSERT_TRUE(funcs_->loadSession(demoWinSession()));
    // Switched on after a successful load, so each operation below reaches the keychain and
    // raises.
    store_->throwOnFind = true;  // every keychain look-up now raises
    struct Case {
        const char* label;
        std::function<bool(BVFuncs&)> succeeds;
    };
    const Case cases[] = {
        {"Authorize", [](BVFuncs& f) { return f.authorize(); }},
        {"Disconnect", [](BVFuncs& f) { return f.disconnect(); }},
        {"SaveSession", [](BVFuncs& f) { return f.saveSession() != "!!ERROR!!"; }},
        {"LoadSession", [](BVFuncs& f) { return f.loadSession(demoWinSession()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(c.succeeds(*funcs_));
        // Every operation turns the exception into code -400, with its own label as Extended.
        EXPECT_EQ(funcs_->getLastError(),
                  std::string("Message: Exception: the keychain went away\r\nCode: -400\r\n"
                              "Extended: ") +
                      c.label);
    }
}

TEST_F(EngineTest, SignOutTakesTheSessionFromTheAdaptersAndKeepsTheWalk) {
    ASSERT_TRUE(funcs_->loadSession(demoWinSession()));
    walkSomewhere();

    ASSERT_TRUE(funcs_->disconnect()) << funcs_->getLastError();
    EXPECT_EQ(funcs_->getLastError(), kSuccess);
    for (const AdapterSession* adapter : adapters()) {
        EXPECT_EQ(adapter->service(), nullptr);
        EXPECT_EQ(adapter->accessTokenString(), std::nullopt);
    }
    // Sign-out clears each adapter's service and token but keeps the mail user id and the walk.
    EXPECT_EQ(funcs_->mailHandler()->userID(), "me");
    expectFlagsReset();
    expectWalkKept();

    EXPECT_FALSE(funcs_->isAuthenticated());
    EXPECT_EQ(funcs_->saveSession(), "!!ERROR!!");
    EXPECT_EQ(funcs_->getLastError(), kNotSignedIn);
}

TEST_F(EngineTest, FailedSignOutCopiesTheSignInObjectsError) {
    ASSERT_TRUE(funcs_->loadSession(demoWinSession()));
    store_->failRemove = true;

    EXPECT_FALSE(funcs_->disconnect());
    EXPECT_EQ(funcs_->getLastError(),
              "Message: Failed to remove the authorization from the keychain.\r\nCode: -16009\r\n"
              "Extended: disconnect");
    // A refused removal leaves every adapter signed in with the loaded token.
    expectAdaptersSignedIn(std::string(fake::kDemoAccessToken));
}

TEST_F(EngineTest, AuthorizeAfterALoadPushesTheSessionAgainWithoutBrowser) {
    ASSERT_TRUE(funcs_->loadSession(demoWinSession()));
    // One adapter loses its service, to show that authorize hands it out again from the stored
    // authorization without a browser.
    funcs_->calHandler()->setService(nullptr);
    walkSomewhere();

    ASSERT_TRUE(funcs_->authorize()) << funcs_->getLastError();
    EXPECT_THAT(browser_.urls(), IsEmpty());
    expectAdaptersSignedIn(std::string(fake::kDemoAccessToken));
    expectFlagsReset();
    expectWalkKept();
}

TEST_F(EngineTest, RefusedSignInCopiesTheOAuthError) {
    google_.oauth().setConsentMode(fake::ConsentMode::Refuse);
    walkSomewhere();

    EXPECT_FALSE(funcs_->authorize());
    EXPECT_THAT(funcs_->getLastError(), StartsWith("Message: access_denied"));
    // Through the engine's lastError() the OAuth code itself can be checked, not only the
    // formatted text.
    EXPECT_EQ(funcs_->lastError()->Code(), oauth::kAuthorizationDenied);
    // A refused sign-in resets no flag and hands no adapter a service.
    EXPECT_TRUE(funcs_->m_bNewRecord());
    for (const AdapterSession* adapter : adapters()) EXPECT_EQ(adapter->service(), nullptr);
}

}  // namespace
}  // namespace brisvane::testing
