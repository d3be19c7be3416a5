// Labels as folders: listing, reading properties, opening and creating.
#include <nlohmann/json.hpp>

#include "tests/mail/mail_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Label = BVMail::Label;

// The message getFolderProperty records for a name it does not accept; the checks below pair it
// with code -16008 and the name exactly as it was passed.
constexpr char kInvalidProperty[] = "Invalid folder property name specified.";

// An adapter used without setService keeps its defaults: user "me", no service, an empty token, no
// refresh due, nothing current and a clear error record.
TEST(MailAdapterTest, StartsWithUserMeAndNothingCurrent) {
    const auto mail = BVMail::init();
    EXPECT_EQ(mail->userID(), "me");
    EXPECT_EQ(mail->service(), nullptr);
    EXPECT_EQ(mail->accessTokenString(), "");
    EXPECT_FALSE(mail->refreshNeeded());
    EXPECT_FALSE(mail->m_currentMessage());
    EXPECT_FALSE(mail->labelIdsToRemove());
    EXPECT_THAT(mail->ListAttachments(), IsEmpty());
    expectClear(*mail->lastError());

    // The current label is the one operation that works without a service.
    EXPECT_FALSE(mail->getCurrentFolder());
    // With no label opened, getCurrentFolder fails with code -400 instead of returning an empty
    // label.
    expectError(*mail->lastError(), "No current label folder in memory.", -400);
}

class MailFoldersTest : public MailTest {
protected:
    void SetUp() override {
        MailTest::SetUp();
        // The id comes from the emulator, so the tests compare against this value and never
        // against a literal.
        receipts_ = google_.gmail().addLabel("Receipts");
        // Four messages, three unread, in three threads (two unread): every
        // count differs from the others.
        google_.gmail().addMessage(mailText("Order", "Mon, 6 Jan 2025 09:00:00 +0000",
                                            "Message-ID: <order@example.com>\r\n"),
                                   {receipts_, "UNREAD"});
        // In-Reply-To names the first message's Message-ID, so this reply joins the "Order"
        // thread: 4 messages, 3 unread, 3 threads, and 2 unread threads (Order and Refund).
        google_.gmail().addMessage(mailText("Re: Order", "Tue, 7 Jan 2025 09:00:00 +0000",
                                            "In-Reply-To: <order@example.com>\r\n"),
                                   {receipts_, "UNREAD"});
        google_.gmail().addMessage(mailText("Refund"), {receipts_, "UNREAD"});
        // The one read message is also its own thread, so it adds to threadsTotal but not to
        // threadsUnread.
        google_.gmail().addMessage(mailText("Invoice"), {receipts_});
    }

    // Every call sends one labels.list request. On a miss it records a failure and returns a
    // default Label, so the rest of the test still runs against empty texts.
    Label listedLabel(const std::string& id) {
        const auto labels = mail_->getFolderList();
        EXPECT_TRUE(labels);
        for (const Label& label : labels.value_or(std::vector<Label>{})) {
            if (label.identifier() == id) return label;
        }
        ADD_FAILURE() << "no label " << id << " in the list";
        return Label();
    }

    std::string receipts_;
};

TEST_F(MailFoldersTest, ListsEveryLabelInTheServiceOrderWithOneRequest) {
    google_.gmail().addLabel("Projects");
    std::vector<std::string> expected;
    // The expected order is the emulator's own order, so the check shows the adapter keeps the
    // service order and does not sort.
    for (const fake::GmailLabel& label : google_.gmail().labels()) expected.push_back(label.id);

    const auto labels = mail_->getFolderList("lastmod|01-31-2024");

    ASSERT_TRUE(labels);
    EXPECT_THAT(idsOf(*labels), ElementsAreArray(expected));
    expectClear(error());
    const auto requests = google_.requests("gmail.users.labels.list");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rawPath, "/gmail/v1/users/me/labels");
    EXPECT_EQ(requests[0].query, (fake::NameValueList{{"prettyPrint", "false"}}))
        << "the argument is not a filter";
}

// A listed label carries no counts, an opened one does; names match in any case.
TEST_F(MailFoldersTest, ReadsLabelPropertiesWithoutAskingTheService) {
    const Label listed = listedLabel(receipts_);
    const auto opened = mail_->openFolder(receipts_);
    ASSERT_TRUE(opened);
    // Both lines above send requests, so the request count is taken after them; every property
    // read below must then be answered from the label already held.
    const size_t requestsBefore = google_.requests().size();

    struct Case {
        const char* name;
        std::string fromList;
        std::string fromOpen;
    };
    // Names match whatever their case ("NAME", "threadsunread"). A listed label reads "0" for
    // every count because labels.list carries none, while the opened one reads 4/3/3/2 from SetUp.
    // etag reads empty from both.
    const Case cases[] = {
        {"etag", "", ""},
        {"id", receipts_, receipts_},
        {"ResourceName", receipts_, receipts_},
        {"NAME", "Receipts", "Receipts"},
        {"Type", "user", "user"},
        {"labelListVisibility", "labelShow", "labelShow"},
        {"MESSAGELISTVISIBILITY", "show", "show"},
        {"messagesTotal", "0", "4"},
        {"MessagesUnread", "0", "3"},
        {"threadsTotal", "0", "3"},
        {"threadsunread", "0", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mail_->getFolderProperty(listed, c.name), c.fromList);
        expectClear(error());
        EXPECT_EQ(mail_->getFolderProperty(*opened, c.name), c.fromOpen);
    }
    EXPECT_EQ(google_.requests().size(), requestsBefore);
}

TEST_F(MailFoldersTest, AbsentLabelTextsReadEmpty) {
    // System labels shown in the list carry no visibility members at all.
    const Label inbox = listedLabel("INBOX");
    EXPECT_EQ(mail_->getFolderProperty(inbox, "labellistvisibility"), "");
    EXPECT_EQ(mail_->getFolderProperty(inbox, "messagelistvisibility"), "");
    // A label holding only an id reads empty for name and type rather than failing.
    const Label bare(nlohmann::ordered_json{{"id", "Label_7"}});
    for (const char* name : {"name", "type"}) EXPECT_EQ(mail_->getFolderProperty(bare, name), "");
    expectClear(error());
}

TEST_F(MailFoldersTest, RefusesAnUnknownPropertyNamingItAsPassed) {
    const Label label = listedLabel(receipts_);
    // An unknown word, a snake_case spelling of a known name, a leading space (no trimming) and
    // the empty string are each rejected.
    for (const char* name : {"Colour", "messages_total", " name", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(mail_->getFolderProperty(label, name), "!!ERROR!!");
        expectError(error(), kInvalidProperty, -16008, name);
    }
}

TEST_F(MailFoldersTest, OpensALabelAndMakesItCurrent) {
    // openFolder fetches the label with its counts and stores it as m_currentLabel;
    // getCurrentFolder then returns that label without a failure.
    const auto opened = mail_->openFolder(receipts_);

    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name(), "Receipts");
    EXPECT_EQ(opened->messagesTotal(), 4);
    expectClear(error());
    ASSERT_TRUE(mail_->m_currentLabel());
    EXPECT_EQ(mail_->m_currentLabel()->identifier(), receipts_);
    const auto current = mail_->getCurrentFolder();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->identifier(), receipts_);
    expectClear(error());
}

TEST_F(MailFoldersTest, AnUnknownLabelIdStaysOneSegmentAndKeepsTheCurrentLabel) {
    ASSERT_TRUE(mail_->openFolder(receipts_));
    google_.clearRequests();

    EXPECT_FALSE(mail_->openFolder("Label_9/../INBOX?x"));

    EXPECT_EQ(error().Code(), 404);
    EXPECT_EQ(error().Message(), "Requested entity was not found.");
    EXPECT_EQ(nlohmann::json::parse(error().Extended())["error"]["code"], 404);
    const auto requests = google_.requests("gmail.users.labels.get");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rawPath, "/gmail/v1/users/me/labels/Label_9%2F..%2FINBOX%3Fx");
    // A failed open leaves the previously opened label current.
    ASSERT_TRUE(mail_->m_currentLabel());
    EXPECT_EQ(mail_->m_currentLabel()->identifier(), receipts_);
}

TEST_F(MailFoldersTest, CreatesALabelWithTheNameAsGiven) {
    const Label parent = listedLabel("INBOX");

    EXPECT_TRUE(mail_->newFolder(parent, "Projects/2024"));

    expectClear(error());
    const auto created = google_.gmail().labelByName("Projects/2024");
    ASSERT_TRUE(created);
    ASSERT_TRUE(mail_->m_currentLabel());
    EXPECT_EQ(mail_->m_currentLabel()->identifier(), created->id);
    EXPECT_EQ(mail_->m_currentLabel()->name(), "Projects/2024");
    ASSERT_TRUE(mail_->m_currentLabelParent());
    EXPECT_EQ(mail_->m_currentLabelParent()->identifier(), "INBOX");
    const auto requests = google_.requests("gmail.users.labels.create");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(requests[0].body), (nlohmann::json{{"name", "Projects/2024"}}));
}

TEST_F(MailFoldersTest, ACreationTheServiceRefusesKeepsTheCurrentLabel) {
    const auto opened = mail_->openFolder(receipts_);
    ASSERT_TRUE(opened);

    // Gmail refuses a second label with an existing name, answering 409.
    EXPECT_FALSE(mail_->newFolder(opened, "Receipts"));

    EXPECT_EQ(error().Code(), 409);
    EXPECT_EQ(error().Message(), "Label name exists or conflicts");
    EXPECT_EQ(nlohmann::json::parse(error().Extended())["error"]["status"], "ABORTED");
    EXPECT_EQ(mail_->m_currentLabel()->identifier(), receipts_);
    // The parent is kept before anything is sent.
    ASSERT_TRUE(mail_->m_currentLabelParent());
    // The parent is replaced even though the creation failed, while the current label stays as it
    // was.
    EXPECT_EQ(mail_->m_currentLabelParent()->identifier(), receipts_);
}

}  // namespace
}  // namespace brisvane::testing
