// The engine's cursor where the host cannot see: the state a folder walk
// keeps or resets, the system log of the walk, and folders or records of the
// wrong kind for their type, which raise rather than reach an adapter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "engine/bv_funcs.h"
#include "platform/syslog/syslog.h"
#include "tests/engine/auth_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;
using ::testing::SizeIs;

// Gives each test an engine built on the fixture's auth_ and already loaded with the demo Windows
// session, so folder calls reach the emulated service in google_.
class CursorTest : public AuthTest {
protected:
    // The base setup runs first so auth_ exists before init; the ASSERT stops the test, printing
    // the engine's last error, if the session fails to load.
    void SetUp() override {
        AuthTest::SetUp();
        funcs_ = BVFuncs::init(auth_);
        ASSERT_TRUE(funcs_->loadSession(demoWinSession())) << funcs_->getLastError();
    }
    // Releases the engine before the base fixture's own teardown, the reverse of SetUp.
    void TearDown() override {
        funcs_.reset();
        AuthTest::TearDown();
    }

    // Gives nullopt when the engine holds no current folder, so a cleared folder and a changed one
    // are told apart when compared with what getFirstFolder returned.
    std::optional<std::string> currentFolderId() const {
        if (!funcs_->m_objCurrentFolder()) return std::nullopt;
        return folderId(*funcs_->m_objCurrentFolder());
    }

    std::shared_ptr<BVFuncs> funcs_;
};

TEST_F(CursorTest, FolderWalkKeepsItsPlaceWhenATypeIsRefusedOrHasNoFolders) {
    const auto first = funcs_->getFirstFolder("mail");
    ASSERT_TRUE(first);
    const size_t labels = funcs_->m_foldersMail()->size();

    // An unknown type touches no list.
    EXPECT_EQ(funcs_->getFirstFolder("Event"), "!!ERROR!!");
    // Optional(SizeIs(...)) needs the list both present and still holding the same number of
    // labels.
    EXPECT_THAT(funcs_->m_foldersMail(), Optional(SizeIs(labels)));

    // No labels (the list went unanswered, so it failed): the lists are
    // reset, but the current folder and its type stay; the record says the
    // wait ran out.
    google_.injectFault("gmail.users.labels.list", fake::Fault::unanswered());
    // The upper-case name is taken as the mail type, so unlike "Event" it reaches the labels
    // request, which the injected fault leaves unanswered.
    EXPECT_EQ(funcs_->getFirstFolder("MAIL"), "!!ERROR!!");
    // The error record joins a message, a code and the operation's name with CRLF.
    EXPECT_EQ(funcs_->getLastError(),
              "Message: The request timed out.\r\nCode: -1001\r\nExtended: GetFirstFolder");
    EXPECT_EQ(funcs_->m_foldersMail(), std::nullopt);
    EXPECT_EQ(currentFolderId(), first);
    EXPECT_EQ(funcs_->m_strFolderType(), "mail");
    // With the lists reset, the walk cannot go on from the kept current folder.
    EXPECT_EQ(funcs_->getNextFolder(), "!!ERROR!!");
    EXPECT_THAT(funcs_->getLastError(), ::testing::StartsWith("Message: No folders acquired"));
}

// Each folder operation turns the field filter and the new-record flag off, while the filter text
// stays for later use.
TEST_F(CursorTest, FolderOperationsSwitchTheFiltersOffAndKeepTheirTexts) {
    // The mixed-case type is stored in lower case, as the next line shows.
    ASSERT_TRUE(funcs_->openFolder("INBOX", std::string("Mail")));
    EXPECT_EQ(funcs_->m_strFolderType(), "mail");
    EXPECT_FALSE(funcs_->m_bOpenedCalendar());
    // Each operation is named for SCOPED_TRACE; its result is ignored, since only the state it
    // leaves is checked.
    const std::vector<std::pair<const char*, std::function<void()>>> folderOperations = {
        {"open", [&] { funcs_->openFolder("INBOX", std::string("mail")); }},
        {"first", [&] { funcs_->getFirstFolder("mail"); }},
        {"next", [&] { funcs_->getNextFolder(); }},
    };
    for (const auto& [what, operation] : folderOperations) {
        SCOPED_TRACE(what);
        // The filter is turned on again in every round because the previous operation turned it
        // off; field "from" and value "ann" give the text "from:ann".
        ASSERT_TRUE(funcs_->filterByField("from", "ann", false));
        // The flag is set directly, so that clearing it can be seen.
        funcs_->setM_bNewRecord(true);
        operation();
        EXPECT_FALSE(funcs_->m_bFilterByFilterString());
        EXPECT_FALSE(funcs_->m_bNewRecord());
        EXPECT_EQ(funcs_->m_strFilterString(), "from:ann");
    }
}

// The capture starts after the signed-out engine is built, so ElementsAre compares exactly the
// four lines getFirstFolder logs, in order.
TEST_F(CursorTest, FirstFolderLogsItsWayBeforeSignIn) {
    const auto signedOut = BVFuncs::init(makeAuth());
    systemlog::SyslogCapture log;
    EXPECT_EQ(signedOut->getFirstFolder("mail"), "!!ERROR!!");
    EXPECT_THAT(log.lines(),
                ElementsAre("Entered BVFuncs::getFirstFolder", "Clearing existing error",
                            "Entered try. Checking authentication state",
                            "ERROR - Authentication state is invalid. Returning !!ERROR!!"));
}

// The type names the adapter; an object of another kind is never handed to
// it: the operation reports the mismatch as an exception.
TEST_F(CursorTest, ObjectsOfTheWrongKindRaiseInsteadOfReachingAnAdapter) {
    // Each object is built from JSON holding only an id, which is enough to give it its kind.
    const Folder taskList = rest::tasks::TaskList(rest::Json{{"id", "list-1"}});
    const Record message = rest::gmail::Message(rest::Json{{"id", "m-1"}});
    const Record task = rest::tasks::Task(rest::Json{{"id", "t-1"}});
    // label also names the operation in the error's Extended part; type is set as both the folder
    // and the record type; succeeds turns the call's result into pass or fail.
    struct Case {
        const char* label;
        const char* type;
        std::optional<Folder> folder;
        std::optional<Record> record;
        std::function<bool(BVFuncs&)> succeeds;
        const char* mismatch;
    };
    const Case cases[] = {
        {"GetFolderProperty", "mail", taskList, std::nullopt,
         [](BVFuncs& f) { return f.getFolderProperty("name") != "!!ERROR!!"; },
         "Expected a Gmail label, got a task list."},
        {"GetRecordCount", "mail", taskList, std::nullopt,
         [](BVFuncs& f) { return f.getRecordCount() >= 0; },
         "Expected a Gmail label, got a task list."},
        {"NewFolder", "mail", taskList, std::nullopt,
         [](BVFuncs& f) { return f.newFolder("Archive"); },
         "Expected a Gmail label, got a task list."},
        {"GetFirstRecord", "mail", taskList, std::nullopt,
         [](BVFuncs& f) { return f.getFirstRecord() != "!!ERROR!!"; },
         "Expected a Gmail label, got a task list."},
        {"GetFieldValue", "task", std::nullopt, message,
         [](BVFuncs& f) { return f.getFieldValue("title", std::nullopt) != "!!ERROR!!"; },
         "Expected a task, got a Gmail message."},
        {"SetFieldValue", "mail", std::nullopt, task,
         [](BVFuncs& f) { return f.setFieldValue("subject", "Hi", std::nullopt); },
         "Expected a Gmail message, got a task."},
        {"SaveRecord", "mail", std::nullopt, task,
         [](BVFuncs& f) { return f.saveRecord(std::nullopt) != "!!ERROR!!"; },
         "Expected a Gmail message, got a task."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every piece of state is set anew for each case, and a nullopt clears the folder or the
        // record, so nothing carries over from the previous case.
        funcs_->setM_strFolderType(std::string(c.type));
        funcs_->setM_strRecordType(std::string(c.type));
        funcs_->setM_objCurrentFolder(c.folder);
        funcs_->setM_objCurrentRecord(c.record);
        // Clearing the requests makes the IsEmpty check count only what this case sent.
        google_.clearRequests();

        EXPECT_FALSE(c.succeeds(*funcs_));
        // For example, GetRecordCount gives "Message: Exception: Expected a Gmail label, got a
        // task list.\r\nCode: -400\r\nExtended: GetRecordCount".
        EXPECT_EQ(funcs_->getLastError(), std::string("Message: Exception: ") + c.mismatch +
                                              "\r\nCode: -400\r\nExtended: " + c.label);
        EXPECT_THAT(google_.requests(), ::testing::IsEmpty());
    }
}

}  // namespace
}  // namespace brisvane::testing
