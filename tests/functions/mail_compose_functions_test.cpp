// Composing a mail through the host as FileMaker does it: ZORV_NewRecord in a
// mail folder, ZORV_SetFieldValue field by field, ZORV_SaveRecord to send or
// keep a draft. What reached the emulator is read back and compared with the
// copy in the Documents folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/functions/compose_support.h"
#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Registered at static initialisation, before any test runs; Google Test takes ownership of the
// environment, and the pointer is kept only so the call has a place to happen.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

class MailComposeFunctionsTest : public SignedInFunctionTest {
protected:
    // Each test starts signed in, with a new, empty mail as the current record of the INBOX mail
    // folder; the Documents folder is made first so the save has a place to write its copy.
    void SetUp() override {
        SignedInFunctionTest::SetUp();
        std::filesystem::create_directories(documentsFolder());
        ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0") << errorText();
        ASSERT_EQ(call("ZORV_NewRecord"), "0") << errorText();
    }

    // A failing ASSERT here returns only from this helper, so the test goes on with the next
    // field; the field name in the message tells which one was refused.
    void set(const std::string& name, const std::string& value) {
        ASSERT_EQ(callWith("ZORV_SetFieldValue", {name, value}), "0") << name << errorText();
    }
};

TEST_F(MailComposeFunctionsTest, SendsAnHtmlMailWhoseTextMatchesTheDocumentsCopy) {
    // Non-ASCII letters, '=', '%' and a line of over 120 characters, all of which must come back
    // unchanged apart from the line break.
    const std::string html =
        "<p>Grüße, see the <b>numbers</b> = 100%!</p>\n<p>" + std::string(120, 'x') + "</p>";
    set("to", "Bob <bob@example.com>");
    set("To", "Zoë Martin <zoe@example.com>");
    set("cc", "carol@example.com");
    set("subject", "Grüße zum Quartal");
    set("htmlbody", html);
    set("priority", "1");

    // Saving a new mail sends it and answers with the Gmail message id, a run of lowercase hex
    // digits.
    const std::string id = call("ZORV_SaveRecord");
    ASSERT_THAT(id, ::testing::MatchesRegex("[0-9a-f]+")) << errorText();
    EXPECT_EQ(errorText(), kSuccessText);

    const auto sent = google_.gmail().message(id);
    ASSERT_TRUE(sent);
    EXPECT_THAT(sent->labelIds, ElementsAre("SENT"));
    // The emulator reads the text as Gmail would: encoded words decoded.
    EXPECT_EQ(sent->payload.header("Subject"), "Grüße zum Quartal");
    // Field names match without regard to case, and setting "to" again adds a recipient: both
    // values appear in the order set, joined by ", ".
    EXPECT_EQ(sent->payload.header("To"), "Bob <bob@example.com>, Zoë Martin <zoe@example.com>");
    EXPECT_EQ(sent->payload.header("X-Priority"), "1");
    const SentMail mail = readSentMail(sent->raw);
    // The exact order the headers are written in; no Bcc line appears since none was set.
    EXPECT_THAT(mail.headerNames, ElementsAre("Date", "To", "Cc", "Message-ID", "Subject",
                                              "X-Priority", "MIME-Version", "Content-Type"));
    // An HTML body alone gives one multipart/alternative part holding only text/html: no
    // plain-text alternative is made from it.
    ASSERT_EQ(sent->payload.parts.size(), 1u);
    const fake::MimePart& alternative = sent->payload.parts[0];
    EXPECT_EQ(alternative.mimeType, "multipart/alternative");
    ASSERT_EQ(alternative.parts.size(), 1u);
    EXPECT_EQ(alternative.parts[0].mimeType, "text/html");
    EXPECT_EQ(alternative.parts[0].charset, "utf-8");
    // Mail text breaks its lines with CRLF.
    EXPECT_EQ(alternative.parts[0].body, std::regex_replace(html, std::regex("\n"), "\r\n"));

    EXPECT_EQ(withStampsMasked(sent->raw), withStampsMasked(documentsCopy()));
    EXPECT_NE(sent->raw, documentsCopy());  // built anew: other stamps
}

TEST_F(MailComposeFunctionsTest, DontSendInAnyCaseKeepsAPlainDraft) {
    set("to", "bob@example.com");
    set("subject", "Draft");
    set("body", "Plain words.\nSecond line.");

    // The mixed-case "dontSEND" still keeps the mail as a draft, with no send request at all.
    const std::string id = call("ZORV_SaveRecord", {"dontSEND"});
    ASSERT_THAT(id, ::testing::MatchesRegex("[0-9a-f]+")) << errorText();
    const auto draft = google_.gmail().message(id);
    ASSERT_TRUE(draft);
    EXPECT_THAT(draft->labelIds, ElementsAre("DRAFT"));
    EXPECT_THAT(google_.requests("gmail.users.messages.send"), IsEmpty());
    ASSERT_EQ(draft->payload.parts.size(), 1u);
    EXPECT_EQ(draft->payload.parts[0].mimeType, "text/plain");
    EXPECT_EQ(draft->payload.parts[0].body, "Plain words.\r\nSecond line.");
    EXPECT_EQ(withStampsMasked(draft->raw), withStampsMasked(documentsCopy()));
}

TEST_F(MailComposeFunctionsTest, ASavedMailIsNoLongerNew) {
    set("to", "bob@example.com");
    set("body", "Once.");
    const std::string id = call("ZORV_SaveRecord");
    ASSERT_NE(id, "!!ERROR!!") << errorText();
    // The record is now the sent message: saving again writes its labels
    // and sends nothing.
    EXPECT_EQ(call("ZORV_SaveRecord"), id) << errorText();
    // One send in all, from the first save, and one modify, from the second.
    EXPECT_EQ(google_.requestCount("gmail.users.messages.send"), 1u);
    EXPECT_EQ(google_.requestCount("gmail.users.messages.modify"), 1u);
}

TEST_F(MailComposeFunctionsTest, AFieldANewMailDoesNotHaveIsRefused) {
    // The refusal carries code -16014 with the field name as its extended text.
    EXPECT_EQ(call("ZORV_SetFieldValue", {"Attachments", "a.pdf"}), "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: Invalid field name specified.\r\nCode: -16014\r\nExtended: Attachments");
}

TEST_F(MailComposeFunctionsTest, NewRecordTracesTheBuilderWhileLoggingIsOn) {
    ASSERT_EQ(call("ZORV_LogSet", {"1"}), "0");
    // With logging on, a second NewRecord naming the mail kind writes the builder's trace; logging
    // is turned off before the log file is read.
    ASSERT_EQ(call("ZORV_NewRecord", {"mail"}), "0") << errorText();
    ASSERT_EQ(call("ZORV_LogSet", {"0"}), "0");
    const std::string log = readWholeText(logFilePath());
    EXPECT_THAT(log, ::testing::HasSubstr("New MailCore record"));
    EXPECT_THAT(log, ::testing::HasSubstr("FUNCTION ENTER: newMCORecord"));
    EXPECT_THAT(log, ::testing::HasSubstr("Returning Message is not nil"));
}

}  // namespace
}  // namespace brisvane::testing
