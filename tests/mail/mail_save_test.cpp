// Saving messages: a new one is sent or stored as a draft, an opened one has
// its label changes written back and is never sent again.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "tests/mail/mail_message_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Json = nlohmann::json;

// The three save routes: send delivers a new message, insert stores it as a draft, and modify
// writes the label changes of an opened message.
constexpr char kSend[] = "gmail.users.messages.send";
constexpr char kInsert[] = "gmail.users.messages.insert";
constexpr char kModify[] = "gmail.users.messages.modify";

class MailSaveTest : public MessageTest {
protected:
    // Opened as the record cursor opens it; the fetch is not counted.
    Message open(const std::string& id) {
        // openRecord fetches the message, and clearing the log here means later checks see only
        // the save's requests. A failed open is recorded and yields an empty Message.
        std::optional<Message> message = mail_->openRecord(id);
        EXPECT_TRUE(message) << "opening " << id;
        google_.clearRequests();
        return message.value_or(Message());
    }

    std::string addMail(const std::vector<std::string>& labels) {
        // Later checks read this mail's subject back as "Quarterly numbers" and its body as
        // "Hello.\r\n".
        return google_.gmail().addMessage(mailText("Quarterly numbers"), labels);
    }

    // A composed message as the builder hands it to the save.
    static Message newMail(const std::string& raw) {
        // The composed message carries only a base64 raw field, with no id and no labels.
        Message message;
        message.setRaw(BVMail::base64Encode(raw));
        return message;
    }

    std::vector<std::string> methodsSent() const {
        std::vector<std::string> methods;
        // These are the method ids in the order they were sent since the log was last cleared.
        for (const auto& request : google_.requests()) methods.push_back(request.methodId);
        return methods;
    }

    Json onlyBody(const char* methodId) const {
        const auto requests = google_.requests(methodId);
        EXPECT_EQ(requests.size(), 1u) << methodId;
        // The method must have been sent exactly once. If it was not sent, a null Json comes back,
        // so the comparisons fail instead of parsing nothing.
        return requests.empty() ? Json() : Json::parse(requests.front().body);
    }

    std::vector<std::string> storedLabels(const std::string& id) {
        // This dereferences the fake's stored copy, so the id must exist.
        return google_.gmail().message(id)->labelIds;
    }

    std::optional<std::string> currentId() const {
        const auto& current = mail_->m_currentMessage();
        return current ? current->identifier() : std::nullopt;
    }
};

// Only the exact word "dontsend" turns a save into a draft, and case does not matter. "DontSend"
// goes out as insert with labelIds ["DRAFT"], while " dontsend", "dont send" and "dontsend " are
// all sent.
TEST_F(MailSaveTest, ANewMessageIsSentUnlessTheOptionsSayDontSend) {
    struct Case {
        std::optional<std::string> optParams;
        bool draft;
    };
    const Case cases[] = {
        {std::nullopt, false}, {"", false},          {"send", false},
        {" dontsend", false},  {"dont send", false}, {"dontsend ", false},
        {"dontsend", true},    {"DONTSEND", true},   {"DontSend", true},
    };
    const std::string raw = mailText("New mail");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.optParams.value_or("<none>"));
        google_.clearRequests();
        // Each case builds a fresh message, so the check at the end that the caller's copy gained
        // no labels holds for that case alone.
        const Message composed = newMail(raw);

        const auto answer = mail_->saveRecord(composed, "INBOX", c.optParams, true);

        ASSERT_TRUE(answer);
        expectClear(error());
        const char* method = c.draft ? kInsert : kSend;
        EXPECT_THAT(methodsSent(), ElementsAre(method));
        const Json body = onlyBody(method);
        // The raw field goes out exactly as the caller's message holds it.
        EXPECT_EQ(body["raw"], composed.raw());
        if (c.draft) {
            EXPECT_EQ(body["labelIds"], Json::array({"DRAFT"}));
            EXPECT_THAT(storedLabels(*answer), ElementsAre("DRAFT"));
        } else {
            EXPECT_FALSE(body.contains("labelIds"));
            EXPECT_THAT(storedLabels(*answer), ElementsAre("SENT"));
        }
        EXPECT_EQ(google_.gmail().message(*answer)->raw, raw);
        // The saved message becomes the current one under the id the save answered.
        EXPECT_EQ(currentId(), answer);
        EXPECT_FALSE(composed.hasLabelIds()) << "the caller's message is left as it was";
    }
}

// A kept-alive connection that dies before the answer makes the transfer
// library send the request again by itself; a send must not be, since Gmail
// may have delivered the first.
TEST_F(MailSaveTest, ASendWhoseConnectionDropsReachesGmailOnce) {
    // The label list is fetched first so that a connection is kept alive. Two drops are queued for
    // send, but only one attempt may reach the fake: the transfer library's automatic resend must
    // not happen for a send.
    ASSERT_TRUE(mail_->getFolderList());  // a connection now kept alive
    google_.clearRequests();
    google_.injectFault(kSend, fake::Fault::drop(), 2);
    const auto answer =
        mail_->saveRecord(newMail(mailText("Once only")), "INBOX", std::nullopt, true);
    EXPECT_EQ(answer, "!!ERROR!!");
    EXPECT_EQ(google_.requestCount(kSend), 1u);
    // The second queued drop was never used, so it is cleared before teardown.
    google_.clearFaults();
}

// Whatever the options say, saving an opened message with isNew false sends only modify, and the
// message count stays the same.
TEST_F(MailSaveTest, AnOpenedMessageWritesOnlyItsLabelChangesAndIsNeverSent) {
    const std::string id = addMail({"INBOX", "UNREAD"});
    const size_t messagesBefore = google_.gmail().messageCount();
    for (const std::optional<std::string>& optParams :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("dontsend"), std::optional<std::string>("send")}) {
        SCOPED_TRACE(optParams.value_or("<none>"));
        const Message message = open(id);

        EXPECT_EQ(mail_->saveRecord(message, "INBOX", optParams, false), id);

        expectClear(error());
        EXPECT_THAT(methodsSent(), ElementsAre(kModify));
        // The body always carries addLabelIds, even when it is empty, and it has no removeLabelIds
        // key when no removal is pending.
        EXPECT_EQ(onlyBody(kModify), Json::parse(R"({"addLabelIds":[]})"));
        // The request path names the user "me" and the message id.
        EXPECT_EQ(google_.requests(kModify).front().rawPath,
                  "/gmail/v1/users/me/messages/" + id + "/modify");
    }
    EXPECT_EQ(google_.gmail().messageCount(), messagesBefore);
}

TEST_F(MailSaveTest, LabelChangesReachGmailAndTheMessageStaysReadable) {
    const std::string id = addMail({"INBOX", "UNREAD"});
    Message message = open(id);
    // "labelids" adds a label to the message, and "labelidstoremove" queues a removal for the next
    // save.
    ASSERT_TRUE(mail_->setFieldData(message, "labelids", "STARRED"));
    ASSERT_TRUE(mail_->setFieldData(message, "labelidstoremove", "UNREAD"));

    EXPECT_EQ(mail_->saveRecord(message, "INBOX", std::nullopt, false), id);

    EXPECT_EQ(onlyBody(kModify),
              Json::parse(R"({"addLabelIds":["STARRED"],"removeLabelIds":["UNREAD"]})"));
    // UNREAD is removed and STARRED is appended after INBOX.
    EXPECT_THAT(storedLabels(id), ElementsAre("INBOX", "STARRED"));
    // The current message is the opened one with Gmail's labels, not the
    // bare answer of the modify request.
    ASSERT_TRUE(mail_->m_currentMessage());
    const Message current = *mail_->m_currentMessage();
    // Label ids read back joined by "\n".
    EXPECT_EQ(mail_->getFieldData(current, "labelids"), "INBOX\nSTARRED");
    EXPECT_EQ(mail_->getFieldData(current, "subject"), "Quarterly numbers");
    EXPECT_EQ(mail_->getFieldData(current, "body"), "Hello.\r\n");
    expectClear(error());
}

// Queued removals are sent again at every save and are forgotten only when the message is opened
// again.
TEST_F(MailSaveTest, RemovalsAreSentAtEverySaveUntilTheNextOpen) {
    const std::string id = addMail({"INBOX", "UNREAD", "STARRED"});
    Message message = open(id);
    ASSERT_TRUE(mail_->setFieldData(message, "labelidstoremove", "UNREAD"));
    ASSERT_TRUE(mail_->setFieldData(message, "labelidstoremove", "STARRED"));

    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        google_.clearRequests();
        // Here the current message itself is saved, with an empty folder name.
        ASSERT_EQ(mail_->saveRecord(*mail_->m_currentMessage(), "", std::nullopt, false), id);
        EXPECT_EQ(onlyBody(kModify)["removeLabelIds"], Json::array({"UNREAD", "STARRED"}));
        EXPECT_EQ(onlyBody(kModify)["addLabelIds"], Json::array());
    }

    const Message reopened = open(id);
    EXPECT_FALSE(mail_->labelIdsToRemove()) << "an open forgets them";
    ASSERT_EQ(mail_->saveRecord(reopened, "", std::nullopt, false), id);
    // After the reopen, the body carries no removeLabelIds key at all.
    EXPECT_EQ(onlyBody(kModify), Json::parse(R"({"addLabelIds":[]})"));
}

// Gmail sets SENT and DRAFT itself and refuses them in a modify: a save
// never names them, whichever labels the message holds or is given.
TEST_F(MailSaveTest, SystemLabelsNeverGoOutInALabelChange) {
    struct Case {
        std::vector<std::string> held;
        std::vector<std::string> added;
        std::vector<std::string> removed;
        Json body;
        std::vector<std::string> stored;
    };
    // Traced: holding SENT and adding STARRED sends only STARRED. Holding SENT and INBOX, adding
    // SENT and IMPORTANT and removing INBOX sends IMPORTANT and INBOX and stores SENT and
    // IMPORTANT. In the DRAFT case nothing is sent, and DRAFT stays stored.
    const Case cases[] = {
        {{"SENT"},
         {"STARRED"},
         {},
         Json::parse(R"({"addLabelIds":["STARRED"]})"),
         {"SENT", "STARRED"}},
        {{"SENT", "INBOX"},
         {"SENT", "IMPORTANT"},
         {"INBOX"},
         Json::parse(R"({"addLabelIds":["IMPORTANT"],"removeLabelIds":["INBOX"]})"),
         {"SENT", "IMPORTANT"}},
        {{"DRAFT"}, {"DRAFT", "SENT"}, {"DRAFT"}, Json::parse(R"({"addLabelIds":[]})"), {"DRAFT"}},
    };
    for (const Case& c : cases) {
        const std::string id = addMail(c.held);
        Message message = open(id);
        // The return values are ignored here because several of these labels are system labels.
        for (const std::string& label : c.added) mail_->setFieldData(message, "labelids", label);
        for (const std::string& label : c.removed)
            mail_->setFieldData(message, "labelidstoremove", label);

        EXPECT_EQ(mail_->saveRecord(message, "", std::nullopt, false), id);

        expectClear(error());
        EXPECT_EQ(onlyBody(kModify), c.body);
        // The stored labels are compared as an exact vector, so their order counts.
        EXPECT_EQ(storedLabels(id), c.stored);
    }
}

// Labels a message was given before it was opened are not named again; an
// opened message that gains a label and loses it again changes nothing.
TEST_F(MailSaveTest, ALabelAddedAndTakenOffAgainIsNoChange) {
    const std::string id = addMail({"INBOX"});
    Message message = open(id);
    ASSERT_TRUE(mail_->setFieldData(message, "labelids", "STARRED"));
    ASSERT_TRUE(mail_->setFieldData(message, "labelidstoremove", "STARRED"));

    ASSERT_EQ(mail_->saveRecord(message, "", std::nullopt, false), id);

    // The add and the removal of STARRED cancel out, so nothing is named and INBOX alone stays
    // stored.
    EXPECT_EQ(onlyBody(kModify), Json::parse(R"({"addLabelIds":[]})"));
    EXPECT_THAT(storedLabels(id), ElementsAre("INBOX"));
}

TEST_F(MailSaveTest, AMessageLeftWithoutLabelsReadsNone) {
    const std::string id = addMail({"INBOX"});
    Message message = open(id);
    ASSERT_TRUE(mail_->setFieldData(message, "labelidstoremove", "INBOX"));

    // Removing the only label leaves the fake storing none.
    ASSERT_EQ(mail_->saveRecord(message, "", std::nullopt, false), id);

    EXPECT_EQ(onlyBody(kModify), Json::parse(R"({"addLabelIds":[],"removeLabelIds":["INBOX"]})"));
    EXPECT_THAT(storedLabels(id), IsEmpty());
    EXPECT_FALSE(mail_->m_currentMessage()->hasLabelIds());
    // A message with no labels reads "" for labelids, not nullopt.
    EXPECT_EQ(mail_->getFieldData(*mail_->m_currentMessage(), "labelids"), "");
}

// A plain mail of about `size` bytes in lines of 76 characters.
std::string largeMail(size_t size) {
    // The text starts from mailText and grows in 78-byte lines (76 characters plus CRLF) until it
    // reaches at least `size`. It can overshoot by up to 77 bytes, and the reserve covers that
    // last line.
    std::string text = mailText("Large");
    const std::string line = std::string(76, 'a') + "\r\n";
    text.reserve(size + line.size());
    while (text.size() < size) text += line;
    return text;
}

// Moving megabytes takes longer than the suite's shortened wait allows on a
// busy machine (or under the sanitizers): these run in a registration of their
// own with the full wait.
class LargeMailSaveTest : public MailSaveTest {
protected:
    void SetUp() override {
        // When BRISVANE_WAIT_SCALE parses below 1.0 the wait is shortened and the test is skipped.
        // When it is unset or at least 1.0, the test runs.
        const char* scale = std::getenv("BRISVANE_WAIT_SCALE");
        if (scale && std::strtod(scale, nullptr) < 1.0) {
            GTEST_SKIP() << "runs in the full_wait registration";
        }
        MailSaveTest::SetUp();
    }
    void TearDown() override {
        // TearDown is skipped after a skip because the base SetUp never ran.
        if (!IsSkipped()) MailSaveTest::TearDown();
    }
};

// Past 4 MiB of JSON Gmail wants the message as an upload: the message itself
// for a send, the DRAFT label as metadata beside it for a draft.
TEST_F(LargeMailSaveTest, ALargeNewMessageGoesThroughTheUploadEndpoint) {
    // The raw text is 3 MiB plus 100 bytes, and base64 makes it about 4/3 as long: roughly
    // 4,194,440 characters. That is past the 4,194,304 bytes of 4 MiB, so both routes must upload.
    const std::string raw = largeMail(3 * 1024 * 1024 + 100);
    struct Case {
        std::optional<std::string> optParams;
        const char* method;
        const char* path;
        const char* uploadType;
        const char* contentType;
        const char* label;
    };
    // A send posts the message bytes to the upload send path with uploadType media. A draft uses a
    // multipart upload whose metadata carries the DRAFT label.
    const Case cases[] = {
        {std::nullopt, kSend, "/upload/gmail/v1/users/me/messages/send", "media", "message/rfc822",
         "SENT"},
        {"dontsend", kInsert, "/upload/gmail/v1/users/me/messages", "multipart",
         "multipart/related; boundary=", "DRAFT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        google_.clearRequests();

        const auto answer = mail_->saveRecord(newMail(raw), "", c.optParams, true);

        ASSERT_TRUE(answer) << error().Message();
        expectClear(error());
        const auto requests = google_.requests(c.method);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].rawPath, c.path);
        EXPECT_EQ(requests[0].queryValue("uploadType"), c.uploadType);
        EXPECT_THAT(requests[0].header("Content-Type").value_or(""),
                    ::testing::StartsWith(c.contentType));
        EXPECT_EQ(google_.gmail().message(*answer)->raw, raw);
        EXPECT_THAT(storedLabels(*answer), ElementsAre(c.label));
        // Only the send's body is compared byte for byte, because the draft's multipart body also
        // holds a boundary and the metadata.
        if (!c.optParams) {
            EXPECT_EQ(requests[0].body, raw) << "the message alone is the body";
        }
    }
}

// Above the upload limit of the method's discovery document the message is
// refused before anything is sent.
TEST_F(MailSaveTest, AMessageOverGmailsLimitIsRefusedBeforeSending) {
    // Send and insert each have their own limit. A message one byte over the limit is refused with
    // code -4 and context "SaveRecord", and nothing is sent.
    const std::pair<std::optional<std::string>, size_t> cases[] = {{std::nullopt, 36700160},
                                                                   {"dontsend", 52428800}};
    for (const auto& [optParams, limit] : cases) {
        SCOPED_TRACE(limit);
        const std::string atLimit(limit, 'a');
        EXPECT_EQ(mail_->saveRecord(newMail(atLimit + "a"), "", optParams, true), "!!ERROR!!");
        expectError(error(), "The message is too large for Gmail.", -4, "SaveRecord");
    }
    EXPECT_THAT(google_.requests(), IsEmpty());
}

// A refused save answers "!!ERROR!!" with the service's error, changes no
// current message, and sends nothing after the refused request.
TEST_F(MailSaveTest, AFailedSaveLeavesTheCurrentMessageInPlace) {
    const std::string id = addMail({"INBOX"});
    struct Case {
        const char* name;
        // The lambda gets the fake so that it can inject a fault, and it gets the opened message
        // for the modify case.
        std::function<std::optional<std::string>(BVMail&, fake::FakeGoogle&, Message&)> save;
        const char* method;
        std::string message;
        int32_t code;
    };
    const Case cases[] = {
        {"modify of an unknown label",
         [](BVMail& mail, fake::FakeGoogle&, Message& opened) {
             // The fake knows no label with this id, so the modify is refused with 400.
             mail.setFieldData(opened, "labelids", "Label_404");
             return mail.saveRecord(opened, "", std::nullopt, false);
         },
         kModify, "Invalid label: Label_404", 400},
        {"send without a recipient",
         [](BVMail& mail, fake::FakeGoogle&, Message&) {
             // The raw text has no To header, and the empty options string means it is sent.
             return mail.saveRecord(newMail("Subject: Nobody\r\n\r\nHi.\r\n"), "", "", true);
         },
         kSend, "Recipient address required", 400},
        {"insert refused",
         [](BVMail& mail, fake::FakeGoogle& google, Message&) {
             google.injectFault(kInsert, fake::Fault::httpStatus(403, "Insufficient Permission"));
             return mail.saveRecord(newMail(mailText("Draft")), "", "dontsend", true);
         },
         kInsert, "Insufficient Permission", 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Message opened = open(id);
        // The node is taken before the save so it can be compared afterwards, showing the current
        // message was not replaced.
        const auto before = mail_->m_currentMessage()->node();

        EXPECT_EQ(c.save(*mail_, google_, opened), "!!ERROR!!");

        EXPECT_EQ(error().Message(), c.message);
        EXPECT_EQ(error().Code(), c.code);
        // Extended holds the service's JSON error body.
        EXPECT_EQ(Json::parse(error().Extended())["error"]["code"], c.code);
        EXPECT_THAT(methodsSent(), ElementsAre(c.method));
        ASSERT_TRUE(mail_->m_currentMessage());
        EXPECT_EQ(mail_->m_currentMessage()->node(), before);
    }
    // The refused modify left the stored labels unchanged.
    EXPECT_THAT(storedLabels(id), ElementsAre("INBOX"));
}

// No answer within the wait: nothing to report and no saved message.
TEST_F(MailSaveTest, ATimedOutSaveAnswersNoneWithAClearRecord) {
    // A failure keeps the current message. A save that times out answers nullopt with a clear
    // record and no current message.
    const std::string id = addMail({"INBOX"});
    struct Case {
        const char* method;
        std::optional<std::string> optParams;
        bool isNew;
    };
    const Case cases[] = {
        {kSend, std::nullopt, true},
        {kInsert, "dontsend", true},
        {kModify, "send", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const Message opened = open(id);
        // The fault is injected after the open so that the open's own fetch is answered.
        google_.injectFault(c.method, fake::Fault::unanswered());
        const Message saved = c.isNew ? newMail(mailText("Slow")) : opened;

        EXPECT_EQ(mail_->saveRecord(saved, "", c.optParams, c.isNew), std::nullopt);

        expectClear(error());
        EXPECT_FALSE(mail_->m_currentMessage());
        EXPECT_THAT(methodsSent(), ElementsAre(c.method));
    }
}

// The first case has both no service and no user but reports -16003, so the service is checked
// first. saveRecord and newRecord both refuse, and the composed message stays current.
TEST_F(MailSaveTest, GuardsComeBeforeAnyRequest) {
    const Message composed = newMail(mailText("Guarded"));
    mail_->setCurrentMessage(composed);
    struct Case {
        std::shared_ptr<rest::Service> service;
        std::string userID;
        std::string message;
        int32_t code;
    };
    const Case cases[] = {
        {nullptr, "", "Google service handler is invalid or system not authenticated.", -16003},
        {service_, "", "No User ID specified.", -16008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        mail_->setService(c.service, c.userID);

        EXPECT_EQ(mail_->saveRecord(composed, "", std::nullopt, true), "!!ERROR!!");
        expectError(error(), c.message, c.code);
        EXPECT_EQ(mail_->newRecord(), std::nullopt);
        expectError(error(), c.message, c.code);
        EXPECT_EQ(mail_->m_currentMessage()->node(), composed.node());
    }
    EXPECT_THAT(google_.requests(), IsEmpty());
}

// newRecord replaces the current message with an empty-object message, clears the leftover error
// and sends nothing.
TEST_F(MailSaveTest, ANewRecordIsAnEmptyCurrentMessage) {
    mail_->setCurrentMessage(newMail(mailText("Earlier")));
    mail_->lastError()->setErrorWithText("Left over", 7, "");

    const auto created = mail_->newRecord();

    ASSERT_TRUE(created);
    EXPECT_EQ(created->json(), nlohmann::ordered_json::object());
    EXPECT_EQ(mail_->m_currentMessage()->node(), created->node());
    expectClear(error());
    EXPECT_THAT(google_.requests(), IsEmpty());
}

TEST_F(MailSaveTest, AnExistingMessageWithoutAnIdCannotBeSaved) {
    // Saving an existing message that has no id throws invalid_argument before any request is
    // sent.
    EXPECT_THROW(mail_->saveRecord(Message(), "", std::nullopt, false), std::invalid_argument);
    EXPECT_THAT(google_.requests(), IsEmpty());
}

}  // namespace
}  // namespace brisvane::testing
