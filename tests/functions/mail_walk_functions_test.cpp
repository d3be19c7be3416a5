// Walking Gmail through the host as FileMaker calls it: labels with
// ZORV_GetFirstFolder / ZORV_GetNextFolder, a label's messages with
// ZORV_OpenFolder, ZORV_GetRecordCount, ZORV_GetFirstRecord /
// ZORV_GetNextRecord and ZORV_GetAllRecords, the filters the walk sends, and
// how failed and unanswered requests reach the caller.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::SizeIs;
using ::testing::StartsWith;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

constexpr const char* kList = "gmail.users.messages.list";
constexpr const char* kGet = "gmail.users.messages.get";
constexpr const char* kLabels = "gmail.users.labels.list";

class MailWalkTest : public SignedInFunctionTest {
protected:
    // Five messages in the inbox and one only in "Receipts", a day apart.
    void fillMailbox() {
        for (int day = 1; day <= 5; ++day) {
            google_.gmail().addMessage(mailOn(day, "Inbox " + std::to_string(day)), {"INBOX"});
        }
        google_.gmail().addLabel("Receipts");
        google_.gmail().addMessage(mailOn(6, "Receipt"), {"Receipts"});
    }
};

TEST_F(MailWalkTest, LabelsWalkInTheServicesOrderToEnd) {
    google_.gmail().addLabel("Receipts");
    std::vector<std::string> labelIds;
    for (const auto& label : google_.gmail().labels()) labelIds.push_back(label.id);
    ASSERT_THAT(labelIds, SizeIs(::testing::Gt(2u)));

    std::vector<std::string> walked{call("ZORV_GetFirstFolder", {"MAIL"})};
    for (const std::string& id : walk("ZORV_GetNextFolder")) walked.push_back(id);
    EXPECT_THAT(walked, ElementsAreArray(labelIds));
    EXPECT_EQ(errorText(), kSuccessText);

    // Past the end the walk stays on the last label.
    EXPECT_EQ(call("ZORV_GetNextFolder"), "END");
    EXPECT_EQ(call("ZORV_GetFolderProperty", {"id"}), labelIds.back());
    EXPECT_EQ(google_.requestCount(kLabels), 1u);
}

TEST_F(MailWalkTest, FirstFolderWritesItsSystemLogLines) {
    setenv("BRISVANE_SYSLOG_STDERR", "1", 1);
    ::testing::internal::CaptureStderr();
    const std::string first = call("ZORV_GetFirstFolder", {"mail"});
    const std::string log = ::testing::internal::GetCapturedStderr();
    unsetenv("BRISVANE_SYSLOG_STDERR");

    EXPECT_EQ(log,
              "Entering ZORV_GetFirstFolder\n"
              "Folder type: mail\n"
              "Calling [m_objFuncs getFirstfolder]...\n"
              "Entered BVFuncs::getFirstFolder\n"
              "Clearing existing error\n"
              "Entered try. Checking authentication state\n"
              "Result: " +
                  first +
                  "\n"
                  "Assigning string result and returning to FileMaker.\n");
}

TEST_F(MailWalkTest, MessagesOfALabelWalkOverEveryPageToEnd) {
    fillMailbox();
    google_.setPageSize(2);  // five messages: three pages

    ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0") << errorText();
    EXPECT_EQ(call("ZORV_GetRecordCount"), "5");
    google_.clearRequests();

    std::vector<std::string> walked{call("ZORV_GetFirstRecord")};
    for (const std::string& id : walk("ZORV_GetNextRecord")) walked.push_back(id);
    EXPECT_THAT(walked, ElementsAreArray(messageIdsUnder("INBOX")));
    EXPECT_EQ(errorText(), kSuccessText);
    EXPECT_EQ(call("ZORV_GetNextRecord"), "END");

    const auto lists = google_.requests(kList);
    ASSERT_THAT(lists, SizeIs(3));
    EXPECT_EQ(lists[0].queryValue("labelIds"), "INBOX");
    EXPECT_EQ(lists[2].queryValue("labelIds"), "INBOX");
    // The walk opens each message it moves to, once; those after the cursor
    // are read ahead, several at a time.
    std::vector<std::string> fetched;
    for (const auto& get : google_.requests(kGet)) {
        fetched.push_back(get.rawPath.substr(get.rawPath.rfind('/') + 1));
    }
    EXPECT_THAT(fetched, ::testing::UnorderedElementsAreArray(walked));
}

TEST_F(MailWalkTest, AllMessagesWalkWithoutAFolder) {
    fillMailbox();
    ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0");

    const std::string first = call("ZORV_GetAllRecords", {"Mail"});
    EXPECT_EQ(first, google_.gmail().messagesNewestFirst().front().id);
    EXPECT_EQ(google_.requests(kList).back().queryValue("labelIds"), std::nullopt);
    // The cached list answers the count; the folder is gone.
    EXPECT_EQ(call("ZORV_GetRecordCount"), "6");
    EXPECT_EQ(call("ZORV_GetFirstRecord"), "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: No folder currently opened.\r\nCode: -16007\r\nExtended: GetFirstRecord");
    EXPECT_THAT(walk("ZORV_GetNextRecord"), SizeIs(5));
}

TEST_F(MailWalkTest, EmptyLabelAnswersEndWithAClearRecord) {
    const std::string labelId = google_.gmail().addLabel("Empty");
    ASSERT_EQ(call("ZORV_OpenFolder", {labelId.c_str(), "mail"}), "0");
    EXPECT_EQ(call("ZORV_GetRecordCount"), "0");
    EXPECT_EQ(call("ZORV_GetFirstRecord"), "END");
    EXPECT_EQ(call("ZORV_GetNextRecord"), "END");
    EXPECT_EQ(errorText(), kSuccessText);
}

TEST_F(MailWalkTest, FiltersReachTheSearchOfListAndCount) {
    fillMailbox();
    ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0");
    struct Step {
        const char* what;
        std::string function;
        std::vector<std::string> args;
        std::string search;
    };
    // 31 January 2024 and 31 December 2024, midnight in the suites' UTC.
    const Step steps[] = {
        {"field filter", "ZORV_FilterByField", {"From", "anna"}, "from:anna"},
        {"appended date condition",
         "ZORV_FilterByField",
         {"after", "01-31-2024", "yes"},
         "from:anna after:1706659200"},
        {"a new field filter starts over",
         "ZORV_FilterByField",
         {"subject", "Inbox"},
         "subject:Inbox"},
        {"last-modified stamp", "ZORV_FilterByLastModified", {"12/31/2024"}, "after:1735603200"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(callWith(s.function, s.args), "0") << errorText();
        call("ZORV_GetFirstRecord");
        EXPECT_EQ(lastSearch(), s.search);
        call("ZORV_GetRecordCount");
        EXPECT_EQ(lastSearch(), s.search);
    }

    // Choosing the folder again switches the filter off.
    ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0");
    call("ZORV_GetFirstRecord");
    EXPECT_EQ(lastSearch(), "<none>");
}

TEST_F(MailWalkTest, FilteredWalkListsOnlyTheMatches) {
    fillMailbox();
    google_.gmail().addMessage(mailOn(7, "From Bo", "Bo <bo@example.com>"), {"INBOX"});
    ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0");
    ASSERT_EQ(call("ZORV_FilterByField", {"from", "bo@example.com"}), "0");

    EXPECT_EQ(call("ZORV_GetRecordCount"), "1");
    EXPECT_EQ(call("ZORV_GetFirstRecord"), messageIdsUnder("INBOX").front());
    EXPECT_EQ(call("ZORV_GetNextRecord"), "END");
}

// A failed message list reads as an empty folder whose record holds the
// reason; a failed label list is the caller's error, and so is one that gets
// no answer in time. An unanswered message list reads as an empty list,
// recorded as a time-out.
TEST_F(MailWalkTest, FailedAndUnansweredListsAreToldApart) {
    fillMailbox();
    struct Case {
        const char* what;
        const char* method;
        fake::Fault fault;
        std::vector<std::string> call;
        std::string answer;
        std::string error;
    };
    const auto refused = fake::Fault::httpStatus(403, "Insufficient Permission");
    const auto unanswered = fake::Fault::unanswered();
    const std::string refusal = "Message: Insufficient Permission\r\nCode: 403";
    const std::string timedOut = "Message: The request timed out.\r\nCode: -1001\r\nExtended: ";
    const Case cases[] = {
        {"label list refused",
         kLabels,
         refused,
         {"ZORV_GetFirstFolder", "mail"},
         "!!ERROR!!",
         refusal},
        {"label list unanswered",
         kLabels,
         unanswered,
         {"ZORV_GetFirstFolder", "mail"},
         "!!ERROR!!",
         timedOut + "GetFirstFolder"},
        // An empty answer stays empty, so a walk to "END" ends; the record
        // tells why.
        {"message list refused", kList, refused, {"ZORV_GetFirstRecord"}, "END", refusal},
        {"message list unanswered",
         kList,
         unanswered,
         {"ZORV_GetFirstRecord"},
         "END",
         timedOut + "GetFirstRecord"},
        {"count refused", kList, refused, {"ZORV_GetRecordCount"}, "!!ERROR!!", refusal},
        {"count unanswered",
         kList,
         unanswered,
         {"ZORV_GetRecordCount"},
         "!!ERROR!!",
         timedOut + "GetRecordCount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0");
        google_.injectFault(c.method, c.fault);
        EXPECT_EQ(callWith(c.call.front(), {c.call.begin() + 1, c.call.end()}), c.answer);
        EXPECT_THAT(errorText(), StartsWith(c.error));
    }
}

// The message a walk moves to could not be fetched: the walk says so with the
// mail adapter's error, and the next step goes on past it.
TEST_F(MailWalkTest, WalkAnswersErrorWhenTheMessageCannotBeFetched) {
    fillMailbox();
    const auto inbox = messageIdsUnder("INBOX");
    const auto gone = fake::Fault::httpStatus(404, "Requested entity was not found.");
    const std::string notFound = "Message: Requested entity was not found.\r\nCode: 404";

    ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0");
    // The first record's get is the only request out.
    google_.injectFault(kGet, gone);
    EXPECT_EQ(call("ZORV_GetFirstRecord"), "!!ERROR!!");
    EXPECT_THAT(errorText(), StartsWith(notFound));
    // A message deleted after the list was taken: its own error, when the
    // walk gets there.
    ASSERT_TRUE(google_.gmail().deleteMessage(inbox[3]));
    EXPECT_EQ(call("ZORV_GetNextRecord"), inbox[1]);
    EXPECT_EQ(errorText(), kSuccessText);
    EXPECT_EQ(call("ZORV_GetNextRecord"), inbox[2]);
    EXPECT_EQ(errorText(), kSuccessText);
    EXPECT_EQ(call("ZORV_GetNextRecord"), "!!ERROR!!");
    EXPECT_THAT(errorText(), StartsWith(notFound));
    EXPECT_EQ(call("ZORV_GetNextRecord"), inbox[4]);

    google_.injectFault(kGet, gone);
    EXPECT_EQ(call("ZORV_GetAllRecords", {"mail"}), "!!ERROR!!");
    EXPECT_THAT(errorText(), StartsWith(notFound));
}

TEST_F(MailWalkTest, OpenRecordByIdMakesItCurrent) {
    fillMailbox();
    const std::string id = messageIdsUnder(google_.gmail().labelByName("Receipts")->id).front();
    EXPECT_EQ(call("ZORV_OpenRecord", {id.c_str(), "MAIL"}), "0");
    EXPECT_EQ(errorText(), kSuccessText);
    EXPECT_THAT(google_.requests(kGet),
                ElementsAre(::testing::Field(&fake::RecordedRequest::rawPath, HasSubstr(id))));

    // An ID the service does not know is the engine's own error, not Gmail's.
    EXPECT_EQ(call("ZORV_OpenRecord", {"18f0a0000000ffff", "mail"}), "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: Invalid record ID specified.\r\nCode: -16003\r\nExtended: OpenRecord");
}

TEST_F(MailWalkTest, DeletingAMessageIsRefusedByTheMailAdapter) {
    fillMailbox();
    const std::string id = messageIdsUnder("INBOX").front();
    for (const char* permanently : {"y", ""}) {
        SCOPED_TRACE(permanently);
        EXPECT_EQ(call("ZORV_DeleteRecord", {id.c_str(), permanently}), "!!ERROR!!");
        EXPECT_EQ(errorText(), "Message: Deletion of email records is unsupported.\r\nCode: -400");
    }
    EXPECT_TRUE(google_.gmail().message(id).has_value());
    EXPECT_EQ(google_.requestCount("gmail.users.messages.delete"), 0u);
    EXPECT_EQ(google_.requestCount("gmail.users.messages.trash"), 0u);
}

}  // namespace
}  // namespace brisvane::testing
