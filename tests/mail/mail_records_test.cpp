// One message as a record: opening it with its list of attachment parts,
// testing that it exists, and the refusal to delete it.
#include "tests/mail/mail_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Both openRecord and recordExists fetch through this method, so the fault injections and the
// request counts below all name it.
constexpr char kGet[] = "gmail.users.messages.get";

// A file part: its name on the type and the disposition, a little body.
std::string filePart(const std::string& name) {
    return "Content-Type: application/octet-stream; name=\"" + name +
           "\"\r\nContent-Disposition: attachment; filename=\"" + name +
           "\"\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD\r\n";
}

// Parts A, then B holding C, then D, after a plain text body. B carries a
// file name of its own only when `outerName` is given.
std::string nestedMail(const std::string& outerName = "") {
    // By default B has only its Content-Type and no file name. With `outerName` it also gets an
    // attachment disposition, which shows that a named container is listed ahead of the parts
    // inside it.
    const std::string bDisposition =
        outerName.empty() ? ""
                          : "Content-Disposition: attachment; filename=\"" + outerName + "\"\r\n";
    // The layout is an outer multipart/mixed holding a plain text body, A, an inner multipart
    // holding C, and then D. The text body has no file name and is expected in neither list.
    return "From: Ann <ann@example.com>\r\nTo: me@example.com\r\nSubject: Files\r\n"
           "Date: Mon, 6 Jan 2025 09:00:00 +0000\r\n"
           "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
           "--outer\r\nContent-Type: text/plain\r\n\r\nSee the files.\r\n"
           "--outer\r\n" +
           filePart("A.pdf") + "--outer\r\nContent-Type: multipart/mixed; boundary=\"inner\"\r\n" +
           bDisposition + "\r\n--inner\r\n" + filePart("C.png") +
           "--inner--\r\n"
           "--outer\r\n" +
           filePart("D.csv") + "--outer--\r\n";
}

// A message that is one file: the payload names it, but has no parts.
std::string singleFileMail() {
    // The file part's headers become the message's top-level headers. The payload itself therefore
    // carries the file name, yet the expected attachment list is empty.
    return "From: Ann <ann@example.com>\r\nTo: me@example.com\r\nSubject: One file\r\n"
           "Date: Mon, 6 Jan 2025 09:00:00 +0000\r\n" +
           filePart("whole.pdf");
}

// "?" stands in for a listed part that has no filename, so such a part shows up as a mismatch
// instead of being dropped.
std::vector<std::string> attachmentNames(const BVMail& mail) {
    std::vector<std::string> names;
    for (const auto& part : mail.ListAttachments()) names.push_back(part.filename().value_or("?"));
    return names;
}

using MailRecordTest = MailTest;

// All cases share one fixture. Each adds a fresh message, and each open replaces the current
// message and its attachment list.
TEST_F(MailRecordTest, AttachmentListIsEveryNamedPartDepthFirst) {
    struct Case {
        const char* what;
        std::string raw;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"nested part without a name", nestedMail(), {"A.pdf", "C.png", "D.csv"}},
        {"nested part with a name", nestedMail("B.zip"), {"A.pdf", "B.zip", "C.png", "D.csv"}},
        {"payload without parts", singleFileMail(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = google_.gmail().addMessage(c.raw);
        const auto opened = mail_->openRecord(id);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->identifier(), id);
        // ElementsAreArray checks the order as well. A named B comes before its child C, and D
        // comes after C.
        EXPECT_THAT(attachmentNames(*mail_), ElementsAreArray(c.names));
        EXPECT_EQ(mail_->m_currentMessage()->identifier(), id);
        expectClear(error());
    }
    // Gmail's default form: no format or other parameter.
    for (const auto& request : google_.requests(kGet))
        EXPECT_EQ(request.query, (fake::NameValueList{{"prettyPrint", "false"}}));
}

// After the open, the pending removals read as nullopt, not as an empty list.
TEST_F(MailRecordTest, OpeningForgetsPendingLabelRemovals) {
    const std::string id = google_.gmail().addMessage(mailText("Hello"));
    mail_->setLabelIdsToRemove(std::vector<std::string>{"INBOX"});
    ASSERT_TRUE(mail_->openRecord(id));
    EXPECT_EQ(mail_->labelIdsToRemove(), std::nullopt);
}

// A failed open changes nothing; one that gets no answer leaves nothing open.
TEST_F(MailRecordTest, FailedAndUnansweredOpensAreToldApart) {
    // The message is opened first so that a current message, attachments and pending removals
    // exist to be checked after the failed opens.
    const std::string id = google_.gmail().addMessage(nestedMail());
    ASSERT_TRUE(mail_->openRecord(id));
    mail_->setLabelIdsToRemove(std::vector<std::string>{"INBOX"});

    // An id that no stored message has makes the fake answer 404, and the earlier open's state is
    // kept.
    EXPECT_EQ(mail_->openRecord("18f0a0000000ffff"), std::nullopt);
    EXPECT_EQ(error().Code(), 404);
    EXPECT_EQ(mail_->m_currentMessage()->identifier(), id);
    EXPECT_THAT(attachmentNames(*mail_), ElementsAre("A.pdf", "C.png", "D.csv"));
    EXPECT_EQ(mail_->labelIdsToRemove(), std::vector<std::string>{"INBOX"});

    // With no answer, the error record stays clear, but the current message, its attachments and
    // the pending removals are all cleared. The open that failed with 404 kept them.
    google_.injectFault(kGet, fake::Fault::unanswered());
    EXPECT_EQ(mail_->openRecord(id), std::nullopt);
    expectClear(error());
    EXPECT_EQ(mail_->m_currentMessage(), std::nullopt);
    EXPECT_THAT(mail_->ListAttachments(), IsEmpty());
    EXPECT_EQ(mail_->labelIdsToRemove(), std::nullopt);
}

// For each case, exactly one get is counted, even the one that times out. Code 0 means the record
// stayed clear, so a time-out reads as "no" without an error.
TEST_F(MailRecordTest, ExistenceIsOneRequestAndATimeOutIsNo) {
    const std::string id = google_.gmail().addMessage(mailText("Hello"));
    struct Case {
        const char* what;
        std::string id;
        std::optional<fake::Fault> fault;
        bool exists;
        int32_t code;
    };
    const Case cases[] = {
        {"known", id, std::nullopt, true, 0},
        {"unknown", "18f0a0000000ffff", std::nullopt, false, 404},
        {"unanswered", id, fake::Fault::unanswered(), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fault) google_.injectFault(kGet, *c.fault);
        // The log is cleared on every pass so that the count covers only this case's recordExists
        // call.
        google_.clearRequests();
        EXPECT_EQ(mail_->recordExists(c.id), c.exists);
        EXPECT_EQ(error().Code(), c.code);
        EXPECT_EQ(google_.requestCount(kGet), 1u);
    }
}

// deleteRecord returns false in every case. A missing service (-16003) or an empty user (-16008)
// is reported ahead of the unsupported refusal (-400). Both values of `permanently` behave the
// same.
TEST_F(MailRecordTest, DeletingIsRefusedAfterTheGuards) {
    const std::string id = google_.gmail().addMessage(mailText("Hello"));
    struct Case {
        const char* what;
        std::shared_ptr<rest::Service> service;
        std::string userID;
        std::string message;
        int32_t code;
    };
    const Case cases[] = {
        {"signed in", service_, "me", "Deletion of email records is unsupported.", -400},
        {"no service", nullptr, "me",
         "Google service handler is invalid or system not authenticated.", -16003},
        {"no user", service_, "", "No User ID specified.", -16008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mail_->setService(c.service, c.userID);
        for (const bool permanently : {false, true}) {
            EXPECT_FALSE(mail_->deleteRecord(id, permanently));
            expectError(error(), c.message, c.code);
        }
    }
    // No request reaches the fake, and the message is still stored afterwards.
    EXPECT_THAT(google_.requests(), IsEmpty());
    EXPECT_TRUE(google_.gmail().message(id));
}

}  // namespace
}  // namespace brisvane::testing
