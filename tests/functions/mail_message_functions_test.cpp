// One Gmail message through the host as FileMaker calls it: ZORV_OpenRecord,
// ZORV_GetFieldValue over its fields and headers, ZORV_SetFieldValue on its
// labels and ZORV_SaveRecord, checked against the emulator's mailbox.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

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

class MailMessageFunctionsTest : public SignedInFunctionTest {
protected:
    void SetUp() override {
        SignedInFunctionTest::SetUp();
        id_ = google_.gmail().addMessage(kAlternative, {"INBOX", "UNREAD"});
        ASSERT_EQ(callWith("ZORV_OpenRecord", {id_, "mail"}), "0") << errorText();
    }

    std::vector<std::string> labelsInMailbox() {
        return google_.gmail().message(id_)->labelIds;
    }

    std::string id_;
};

TEST_F(MailMessageFunctionsTest, ReadsFieldsAndHeadersOfTheOpenedMessage) {
    const std::pair<const char*, const char*> cases[] = {
        {"subject", "Grüße from the office"},
        {"From", "Jürgen Müller <jm@example.com>"},
        {"date", "03-04-2025 09:30:00 AM"},  // the test's zone is UTC
        {"body", "Schöne Grüße"},
        {"htmlbody", "<p>Schöne Grüße</p>"},
        {"labelids", "INBOX\nUNREAD"},
        {"id", id_.c_str()},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(callWith("ZORV_GetFieldValue", {name}), expected) << errorText();
    }
    EXPECT_EQ(call("ZORV_GetLastError"), kSuccessText);
}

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

TEST_F(MailMessageFunctionsTest, AFailedSaveAnswersErrorWithTheServicesReason) {
    google_.injectFault("gmail.users.messages.modify",
                        fake::Fault::httpStatus(403, "Insufficient Permission"));
    EXPECT_EQ(call("ZORV_SaveRecord"), "!!ERROR!!");
    EXPECT_EQ(call("ZORV_GetLastError", {"number"}), "403");
    EXPECT_THAT(labelsInMailbox(), ElementsAre("INBOX", "UNREAD"));
}

}  // namespace
}  // namespace brisvane::testing
