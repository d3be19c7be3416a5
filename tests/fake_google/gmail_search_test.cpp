// The q parameter of messages.list: the understood part of Gmail's search
// language, and the loud refusal of the rest.
#include <set>

#include "testing/fake_google/mime_codec.h"
#include "tests/fake_google/gmail_fixture.h"

namespace brisvane::fake::test {
namespace {

using Json = nlohmann::json;
using Subjects = std::set<std::string>;

// The only seeded message with an attachment, serving has:attachment, filename:pdf and a bare
// filename term. It is filed under the user label alone, outside INBOX.
constexpr const char* kInvoice =
    "From: Ann Smith <ann@example.com>\r\nTo: me@example.com\r\nSubject: Invoice\r\n"
    "Date: Wed, 5 Mar 2025 09:00:00 +0000\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
    "--b\r\nContent-Type: text/plain\r\n\r\nAttached.\r\n"
    "--b\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; "
    "filename=invoice-2025.pdf\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--b--\r\n";

class GmailSearchTest : public GmailTest {
protected:
    // Seeds six messages: four are reachable by default, and one each sits in SPAM and TRASH,
    // which only in:spam, in:trash or in:anywhere bring back. The fixed clock gives newer_than and
    // older_than a known instant to count from.
    void SetUp() override {
        GmailTest::SetUp();
        Mailbox& gmail = google_.gmail();
        gmail.setNowMillis(1742428800000);  // 2025-03-20 00:00 UTC
        const std::string receipts = gmail.addLabel("Receipts 2025");
        gmail.addMessage(
            mail("Quarterly report", "Fri, 10 Jan 2025 10:00:00 +0000",
                 "Please find the quarterly numbers.\r\nThe category totals follow.\r\n"),
            {"INBOX", "UNREAD"});
        gmail.addMessage(
            "From: bob@example.org\r\nTo: team@example.com\r\nCc: Carol <carol@example.com>\r\n"
            "Subject: Lunch on Friday?\r\nDate: Thu, 20 Feb 2025 10:00:00 +0000\r\n\r\nPizza or "
            "sushi?\r\n",
            {"INBOX", "STARRED"});
        gmail.addMessage(kInvoice, {receipts});
        gmail.addMessage(
            "From: =?UTF-8?Q?Zo=C3=AB_M=C3=BCller?= <zoe@example.de>\r\n"
            "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe_aus_M=C3=BCnchen?=\r\n"
            "Date: Sat, 15 Mar 2025 10:00:00 +0100\r\nContent-Type: text/plain; "
            "charset=UTF-8\r\n\r\n"
            "Viele Gr\xC3\xBC\xC3\x9F"
            "e\r\n",
            {"INBOX"});
        gmail.addMessage(
            "From: prize@prizes.example\r\nSubject: You won\r\nDate: Sun, 9 Feb 2025 03:12:00 "
            "+0000\r\n\r\n"
            "Claim now\r\n",
            {"SPAM"});
        gmail.addMessage(mail("Old newsletter", "Sun, 1 Dec 2024 10:00:00 +0000"), {"TRASH"});
    }

    // The query is percent-encoded so that quotes, colons, spaces and non-ASCII bytes reach the
    // server intact.
    Reply search(const std::string& q) { return api().get(kMessages + "?q=" + percentEncode(q)); }

    // Answers subjects rather than ids, read from each stored message's Subject header, which
    // every seeded message has.
    Subjects subjectsFound(const std::string& q) {
        const Reply reply = search(q);
        EXPECT_EQ(reply.status, 200) << q << ": " << reply.body;
        Subjects subjects;
        for (const Json& entry : reply.json().value("messages", Json::array())) {
            subjects.insert(*google_.gmail()
                                 .message(entry["id"].get<std::string>())
                                 ->payload.header("Subject"));
        }
        return subjects;
    }
};

TEST_F(GmailSearchTest, FindsWhatEachTermSays) {
    const std::string greetings =
        "Gr\xC3\xBC\xC3\x9F"
        "e aus M\xC3\xBCnchen";
    struct Case {
        std::string q;
        Subjects subjects;
    };
    // after:2025/02/20 includes Lunch, dated 10:00 that day, so after takes in the whole named
    // day. after:1741176000 is noon UTC on the invoice's day, three hours past its Date, so only
    // the greetings message remains. newer_than:10d keeps only the 15 March message. older_than:1m
    // keeps only January's report, because Lunch, dated 20 February, is too recent. from:ann also
    // matches the report built by mail(). label:receipts-2025 finds "Receipts 2025", with case
    // ignored and the space written as a hyphen.
    const Case cases[] = {
        {"", {"Quarterly report", "Lunch on Friday?", "Invoice", greetings}},
        {"from:ann", {"Quarterly report", "Invoice"}},
        {"from:ann@example.com subject:invoice", {"Invoice"}},
        {"to:team", {"Lunch on Friday?"}},
        {"cc:carol", {"Lunch on Friday?"}},
        {"subject:\"on friday\"", {"Lunch on Friday?"}},
        {"\"quarterly numbers\"", {"Quarterly report"}},
        {"\"numbers the category\"", {"Quarterly report"}},  // a phrase spans the line break
        {"QUARTERLY", {"Quarterly report"}},
        {"cat", {}},  // whole words: "category" is not "cat"
        {"pizza sushi", {"Lunch on Friday?"}},
        {"pizza invoice", {}},
        {"-from:ann", {"Lunch on Friday?", greetings}},
        {"after:2025/02/01", {"Lunch on Friday?", "Invoice", greetings}},
        {"before:2025/02/01", {"Quarterly report"}},
        {"after:2025/02/20 before:2025/03/06", {"Lunch on Friday?", "Invoice"}},
        {"after:1741176000", {greetings}},
        {"newer_than:10d", {greetings}},
        {"older_than:1m", {"Quarterly report"}},
        {"has:attachment", {"Invoice"}},
        {"filename:pdf", {"Invoice"}},
        {"invoice-2025.pdf", {"Invoice"}},
        {"label:receipts-2025", {"Invoice"}},
        {"has:userlabels", {"Invoice"}},
        {"in:inbox is:unread", {"Quarterly report"}},
        {"is:read in:inbox", {"Lunch on Friday?", greetings}},
        {"is:starred", {"Lunch on Friday?"}},
        {"in:spam", {"You won"}},
        {"in:trash old", {"Old newsletter"}},
        {"in:anywhere from:prize", {"You won"}},
        {"GR\xC3\x9CSSE", {greetings}},  // case folding makes ß and SS the same
        {"m\xC3\xBCnchen", {greetings}},
        {"label:nosuchlabel", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(subjectsFound(c.q), c.subjects) << "q=" << c.q;
}

TEST_F(GmailSearchTest, RefusesSyntaxItCannotAnswerAndRecordsIt) {
    // Each refused query must record exactly one violation that names it. Clearing after each
    // query keeps the count per query.
    for (const std::string q : {"pizza OR sushi", "size:1000", "{pizza sushi}", "is:muted",
                                "after:yesterday", "has:drive"}) {
        const Reply reply = search(q);
        EXPECT_EQ(reply.status, 400) << q;
        const std::vector<std::string> violations = google_.contractViolations();
        ASSERT_EQ(violations.size(), 1u) << q;
        EXPECT_THAT(violations[0], ::testing::HasSubstr("q=" + q)) << q;
        google_.clearContractViolations();
    }
}

}  // namespace
}  // namespace brisvane::fake::test
