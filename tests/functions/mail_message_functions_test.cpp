// One Gmail message through the host as FileMaker calls it: ZORV_OpenRecord,
// ZORV_GetFieldValue over its fields and headers, ZORV_SetFieldValue on its
// labels and ZORV_SaveRecord, checked against the emulator's mailbox.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <nlohmann/json.hpp>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Registered at static initialisation, before any test runs; Google Test takes ownership of the
// environment.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

// A multipart/alternative mail with a non-ASCII subject and a Latin-1 plain part.
const char* const kAlternative =
    "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@example.com>\r\n"
    "To: me@example.com\r\n"
    "Subject: =?UTF-8?B?R3LDvMOfZQ==?= from the office\r\n"
    "Date: Tue, 4 Mar 2025 10:30:00 +0100\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative; boundary=\"b1\"\r\n"
    "\r\n"
    "--b1\r\n"
    "Content-Type: text/plain; charset=ISO-8859-1\r\n"
    "Content-Transfer-Encoding: 8bit\r\n"
    "\r\n"
    "Sch\xF6ne Gr\xFC\xDF\x65\r\n"
    "--b1\r\n"
    "Content-Type: text/html; charset=UTF-8\r\n"
    "\r\n"
    "<p>Sch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F\x65</p>\r\n"
    "--b1--\r\n";

// Each test starts with kAlternative stored under INBOX and UNREAD and opened as the current mail
// record; id_ keeps its Gmail id for the checks against the mailbox.
class MailMessageFunctionsTest : public SignedInFunctionTest {
protected:
    void SetUp() override {
        SignedInFunctionTest::SetUp();
        id_ = google_.gmail().addMessage(kAlternative, {"INBOX", "UNREAD"});
        ASSERT_EQ(callWith("ZORV_OpenRecord", {id_, "mail"}), "0") << errorText();
    }

    // Reads the labels straight from the emulator rather than through the host, so it shows what a
    // save actually wrote.
    std::vector<std::string> labelsInMailbox() { return google_.gmail().message(id_)->labelIds; }

    std::string id_;
};

TEST_F(MailMessageFunctionsTest, ReadsFieldsAndHeadersOfTheOpenedMessage) {
    // The encoded word and the plain text after it read back as one subject; the date, given at
    // 10:30 in +0100, is 09:30 in UTC and is written month first on a 12-hour clock; the Latin-1
    // plain part reads back as UTF-8; labels are joined by "\n" in their stored order.
    const std::pair<const char*, const char*> cases[] = {
        {"subject", "Grüße from the office"},
        {"From", "Jürgen Müller <jm@example.com>"},
        {"date", "03-04-2025 09:30:00 AM"},  // the test's zone is UTC
        {"body", "Schöne Grüße"},
        {"htmlbody", "<p>Schöne Grüße</p>"},
        {"labelids", "INBOX\nUNREAD"},
        {"id", id_.c_str()},
    };
    // SCOPED_TRACE names the field in any failure, since every case shares the one EXPECT.
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(callWith("ZORV_GetFieldValue", {name}), expected) << errorText();
    }
    // No read along the way left an error behind.
    EXPECT_EQ(call("ZORV_GetLastError"), kSuccessText);
}

// "labelids" adds a label and "labelidstoremove" takes one away; the save applies both to the
// existing message and answers with its own id.
TEST_F(MailMessageFunctionsTest, SavingWritesTheLabelChangesAndSendsNothing) {
    ASSERT_EQ(callWith("ZORV_SetFieldValue", {"labelids", "STARRED"}), "0");
    ASSERT_EQ(callWith("ZORV_SetFieldValue", {"labelidstoremove", "UNREAD"}), "0");
    EXPECT_EQ(call("ZORV_SaveRecord"), id_) << errorText();
    EXPECT_THAT(labelsInMailbox(), ElementsAre("INBOX", "STARRED"));
    EXPECT_THAT(google_.requests("gmail.users.messages.send"), IsEmpty());
    // The saved message stays readable as the current record.
    EXPECT_EQ(callWith("ZORV_GetFieldValue", {"subject"}), "Grüße from the office");
    EXPECT_EQ(callWith("ZORV_GetFieldValue", {"labelids"}), "INBOX\nSTARRED");
}

// Gmail refuses SENT in a label change: relabelling a sent message sends
// only the label added.
TEST_F(MailMessageFunctionsTest, RelabellingASentMessageSendsOnlyTheChange) {
    // A second message, under SENT only; opening it makes it the current record in place of the
    // one SetUp opened.
    const std::string sent = google_.gmail().addMessage(kAlternative, {"SENT"});
    ASSERT_EQ(callWith("ZORV_OpenRecord", {sent, "mail"}), "0") << errorText();
    ASSERT_EQ(callWith("ZORV_SetFieldValue", {"labelids", "STARRED"}), "0");

    EXPECT_EQ(call("ZORV_SaveRecord"), sent) << errorText();

    EXPECT_EQ(errorText(), kSuccessText);
    EXPECT_THAT(google_.gmail().message(sent)->labelIds, ElementsAre("SENT", "STARRED"));
    const auto modifies = google_.requests("gmail.users.messages.modify");
    ASSERT_EQ(modifies.size(), 1u);
    // The modify body holds only the label added: no removeLabelIds and no SENT.
    EXPECT_EQ(nlohmann::json::parse(modifies[0].body),
              nlohmann::json::parse(R"({"addLabelIds":["STARRED"]})"));
    EXPECT_EQ(callWith("ZORV_GetFieldValue", {"labelids"}), "SENT\nSTARRED");
}

// Every key of the header table, read from a message that carries each header
// under its own name, then written on a message that has none of them and
// read back.
TEST_F(MailMessageFunctionsTest, EveryHeaderKeyReadsAndWritesItsHeader) {
    // key is the field name the host takes; header is the mail header it stands for.
    struct Row {
        const char* key;
        const char* header;
    };
    const Row table[] = {
        {"to", "To"},
        {"from", "From"},
        {"cc", "Cc"},
        {"bcc", "Bcc"},
        {"subject", "Subject"},
        {"creationdate", "X-Mail-Created-Date"},
        {"date", "Date"},
        {"uniqueid", "X-Universally-Unique-Identifier"},
        {"messageid", "Message-ID"},
        {"mimeversion", "MIME-Version"},
        {"contentencoding", "Content-Encoding"},
        {"contenttype", "Content-Type"},
        {"contentlanguage", "Content-Language"},
        {"typeidentifier", "Type-ID"},
        {"threadtopic", "Thread-Topic"},
        {"threadindex", "Thread-Index"},
        {"importance", "Importance"},
        {"acceptlanguage", "Accept-Language"},
        {"accept", "Accept"},
        {"acceptcharset", "Accept-Charset"},
        {"acceptencoding", "Accept-Encoding"},
        {"acceptpost", "Accept-Post"},
        {"acceptranges", "Accept-Ranges"},
        {"age", "Age"},
        {"authorization", "Authorization"},
        {"contentdisposition", "Content-Disposition"},
        {"contentlength", "Content-Length"},
        {"contentrange", "Content-Range"},
        {"depth", "Depth"},
        {"destination", "Destination"},
        {"expect", "Expect"},
        {"forwarded", "Forwarded"},
        {"host", "Host"},
        {"lastmodified", "Last-Modified"},
        {"origin", "Origin"},
        {"position", "Position"},
        {"prefer", "Prefer"},
        {"range", "Range"},
        {"referer", "Referer"},
        {"retryafter", "Retry-After"},
        {"schedulereply", "Schedule-Reply"},
        {"scheduletag", "Schedule-Tag"},
        {"topic", "Topic"},
        {"transferencoding", "Transfer-Encoding"},
        {"ttl", "TTL"},
        {"urgency", "Urgency"},
        {"useragent", "User-Agent"},
        {"warning", "Warning"},
        {"alternates", "Alternates"},
        {"contentid", "Content-ID"},
        {"digest", "Digest"},
        {"ext", "Ext"},
        {"organization", "Organization"},
        {"archivedat", "Archived-At"},
        {"authenticationresults", "Authentication-Results"},
        {"autosubmitted", "Auto-Submitted"},
        {"comments", "Comments"},
        {"inreplyto", "In-Reply-To"},
        {"keywords", "Keywords"},
        {"mtpriority", "MT-Priority"},
        {"originalfrom", "Original-From"},
        {"originalrecipient", "Original-Recipient"},
        {"originalsubject", "Original-Subject"},
        {"received", "Received"},
        {"replyto", "Reply-To"},
        {"sender", "Sender"},
    };
    // Pins the row count so a row added or lost is noticed.
    ASSERT_EQ(std::size(table), 66u);
    // Date and Content-Type need values that parse; every other key gets "value of " and its key,
    // e.g. "value of ttl".
    const auto valueOf = [](const Row& row) {
        const std::string key = row.key;
        if (key == "date") return std::string("Tue, 4 Mar 2025 10:30:00 +0100");
        if (key == "contenttype") return std::string("text/plain; charset=UTF-8");
        return "value of " + key;
    };
    // Only the date reads back reformatted, to UTC as in the first test; every other value reads
    // back verbatim.
    const auto readAs = [](const Row& row, const std::string& value) {
        return std::string(row.key) == "date" ? std::string("03-04-2025 09:30:00 AM") : value;
    };
    // One header line per row, e.g. "TTL: value of ttl\r\n".
    std::string everyHeader;
    for (const Row& row : table)
        everyHeader += std::string(row.header) + ": " + valueOf(row) + "\r\n";
    const std::string full = google_.gmail().addMessage(everyHeader + "\r\nBody.\r\n");
    // A message with none of the table's headers, so every write below starts from nothing.
    const std::string bare = google_.gmail().addMessage("X-Nothing: here\r\n\r\nBody.\r\n");

    ASSERT_EQ(callWith("ZORV_OpenRecord", {full, "mail"}), "0") << errorText();
    for (const Row& row : table) {
        EXPECT_EQ(callWith("ZORV_GetFieldValue", {row.key}), readAs(row, valueOf(row)))
            << row.header;
    }
    // Writes on the bare message use "written " before each value, e.g. "written value of ttl", so
    // a value read back cannot have come from the full message; the date is kept as is so it still
    // parses.
    ASSERT_EQ(callWith("ZORV_OpenRecord", {bare, "mail"}), "0") << errorText();
    for (const Row& row : table) {
        const std::string written =
            std::string(row.key) == "date" ? valueOf(row) : "written " + valueOf(row);
        // ASSERT stops the test at the first key whose write is refused.
        ASSERT_EQ(callWith("ZORV_SetFieldValue", {row.key, written}), "0") << row.header;
        EXPECT_EQ(callWith("ZORV_GetFieldValue", {row.key}), readAs(row, written)) << row.header;
    }
    // No read or write along the way left an error behind.
    EXPECT_EQ(errorText(), kSuccessText);
}

TEST_F(MailMessageFunctionsTest, AFailedSaveAnswersErrorWithTheServicesReason) {
    // A save with no label changes still sends a modify request, so this fault is what makes it
    // fail.
    google_.injectFault("gmail.users.messages.modify",
                        fake::Fault::httpStatus(403, "Insufficient Permission"));
    EXPECT_EQ(call("ZORV_SaveRecord"), "!!ERROR!!");
    // With "number", GetLastError answers only the code, here the service's HTTP status.
    EXPECT_EQ(call("ZORV_GetLastError", {"number"}), "403");
    // The refused modify left the mailbox as it was.
    EXPECT_THAT(labelsInMailbox(), ElementsAre("INBOX", "UNREAD"));
}

}  // namespace
}  // namespace brisvane::testing
