// Gmail labels through HTTP: list, get with counts, create.
#include "tests/fake_google/gmail_fixture.h"

namespace brisvane::fake::test {
namespace {

using ::testing::ElementsAre;
using Json = nlohmann::json;

class GmailLabelsTest : public GmailTest {};

// Seeds one user label, then checks that the list gives the fourteen system labels in a fixed
// order followed by the user label.
TEST_F(GmailLabelsTest, ListHasGmailsSystemLabelsThenUserLabelsWithoutCounts) {
    const std::string receipts = google_.gmail().addLabel("Receipts");
    const Reply reply = api().get(kLabels);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json labels = reply.json()["labels"];
    std::vector<std::string> ids;
    for (const Json& label : labels) {
        ids.push_back(label["id"].get<std::string>());
        // Counts belong to labels.get alone, so no list entry may carry messagesTotal or
        // threadsUnread.
        EXPECT_FALSE(label.contains("messagesTotal")) << label;
        EXPECT_FALSE(label.contains("threadsUnread")) << label;
    }
    EXPECT_THAT(
        ids, ElementsAre("CHAT", "SENT", "INBOX", "IMPORTANT", "TRASH", "DRAFT", "SPAM",
                         "CATEGORY_FORUMS", "CATEGORY_UPDATES", "CATEGORY_PERSONAL",
                         "CATEGORY_PROMOTIONS", "CATEGORY_SOCIAL", "STARRED", "UNREAD", receipts));
    // Exact equality means INBOX carries only id, name and type, while TRASH at index 4 does carry
    // labelListVisibility.
    EXPECT_EQ(labels[2], Json::parse(R"({"id":"INBOX","name":"INBOX","type":"system"})"));
    EXPECT_EQ(labels[4]["labelListVisibility"], "labelHide");
    // Index 14 is the fifteenth entry, the first one after the fourteen system labels.
    EXPECT_EQ(labels[14]["name"], "Receipts");
    EXPECT_EQ(labels[14]["type"], "user");
}

TEST_F(GmailLabelsTest, GetCountsMessagesAndThreadsOfTheLabel) {
    Mailbox& gmail = google_.gmail();
    const std::string project = gmail.addLabel("Project");
    // A and D each sit alone in their own thread. B and its reply share one thread because the
    // reply's In-Reply-To names B's Message-ID.
    gmail.addMessage(mail("A"), {"INBOX", "UNREAD"});
    gmail.addMessage("Message-ID: <t1@x>\r\nSubject: B\r\n\r\nb", {"INBOX", project});
    gmail.addMessage("In-Reply-To: <t1@x>\r\nSubject: Re: B\r\n\r\nre",
                     {"INBOX", "UNREAD", project});
    gmail.addMessage(mail("D"), {"SENT"});

    struct Case {
        std::string id;
        int messages, unread, threads, unreadThreads;
    };
    // Worked INBOX row: A, B and the reply make 3 messages, and A and the reply are unread (2).
    // They fall in 2 threads, each holding an unread message. The project row counts B and the
    // reply as 2 messages in 1 thread. STARRED has no messages yet still answers 200 with zeros.
    const Case cases[] = {{"INBOX", 3, 2, 2, 2},
                          {project, 2, 1, 1, 1},
                          {"SENT", 1, 0, 1, 0},
                          {"STARRED", 0, 0, 0, 0}};
    for (const Case& c : cases) {
        const Reply reply = api().get(kLabels + "/" + c.id);
        ASSERT_EQ(reply.status, 200) << reply.body;
        const Json label = reply.json();
        EXPECT_EQ(label["id"], c.id);
        EXPECT_EQ(label["messagesTotal"], c.messages) << c.id;
        EXPECT_EQ(label["messagesUnread"], c.unread) << c.id;
        EXPECT_EQ(label["threadsTotal"], c.threads) << c.id;
        EXPECT_EQ(label["threadsUnread"], c.unreadThreads) << c.id;
    }
}

TEST_F(GmailLabelsTest, GetOfAnUnknownLabelIsGooglesNotFound) {
    const Reply reply = api().get(kLabels + "/Label_99");
    EXPECT_EQ(reply.status, 404);
    // The whole error body must match Google's shape, including the errors array and the NOT_FOUND
    // status.
    EXPECT_EQ(reply.json(),
              Json::parse(R"({"error":{"code":404,"message":"Requested entity was not found.",
        "errors":[{"message":"Requested entity was not found.","domain":"global","reason":"notFound"}],
        "status":"NOT_FOUND"}})"));
}

TEST_F(GmailLabelsTest, CreateAddsAUserLabelThatListAndGetThenShow) {
    // A slash in the name is accepted as it stands.
    const Reply created = api().post(kLabels, Json{{"name", "Clients/ACME"}});
    ASSERT_EQ(created.status, 200) << created.body;
    const std::string id = created.json()["id"];
    EXPECT_EQ(created.json()["name"], "Clients/ACME");
    EXPECT_EQ(created.json()["type"], "user");
    EXPECT_EQ(api().get(kLabels + "/" + id).json()["name"], "Clients/ACME");
    // A created label is appended after every existing label in the list.
    EXPECT_EQ(api().get(kLabels).json()["labels"].back()["id"], id);
}

TEST_F(GmailLabelsTest, CreateRefusesTakenReservedAndEmptyNames) {
    google_.gmail().addLabel("Receipts");
    struct Case {
        Json body;
        int status;
        std::string message;
    };
    // The 409 row shows that names clash regardless of case, since "receipts" meets the seeded
    // "Receipts". A system name such as "Inbox" is refused as invalid rather than as a conflict. A
    // number in place of the name fails type checking before any name rule applies.
    const Case cases[] = {
        {Json{{"name", "receipts"}}, 409, "Label name exists or conflicts"},
        {Json{{"name", "Inbox"}}, 400, "Invalid label name"},
        {Json{{"name", ""}}, 400, "Invalid label name"},
        {Json::object(), 400, "Invalid label name"},
        {Json{{"name", "x"}, {"labelListVisibility", "sometimes"}}, 400,
         "Invalid label visibility"},
        {Json{{"name", 5}}, 400, "Invalid JSON payload received. A member has the wrong type."},
    };
    for (const Case& c : cases) {
        const Reply reply = api().post(kLabels, c.body);
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_EQ(reply.json()["error"]["message"], c.message) << c.body;
    }
    // A body cut off mid-object is malformed JSON and is answered with INVALID_ARGUMENT.
    const Reply notJson = api().postText(kLabels, "{\"name\": ", "application/json");
    EXPECT_EQ(notJson.status, 400);
    EXPECT_EQ(notJson.json()["error"]["status"], "INVALID_ARGUMENT");
}

TEST_F(GmailLabelsTest, OtherUsersAreRefused) {
    // Only the account's own address is accepted in the users path; any other address gets
    // PERMISSION_DENIED rather than 404.
    google_.gmail().setAccountEmail("jordan@example.com");
    EXPECT_EQ(api().get("/gmail/v1/users/jordan@example.com/labels").status, 200);
    const Reply other = api().get("/gmail/v1/users/someone@example.com/labels");
    EXPECT_EQ(other.status, 403);
    EXPECT_EQ(other.json()["error"]["status"], "PERMISSION_DENIED");
}

}  // namespace
}  // namespace brisvane::fake::test
