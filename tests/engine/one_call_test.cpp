// What a sent mail leaves in the system log, from the one-call send and from
// the cursor's: its size and Message-ID, never its content or its recipients;
// and, for the one-call send, how the send ended.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>

#include "engine/bv_funcs.h"
#include "platform/syslog/syslog.h"
#include "platform/text/base64.h"
#include "tests/engine/auth_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The word "quarterly" from this body is the one the log check searches for.
constexpr const char* kBody = "The quarterly figures are attached, keep them quiet.";
constexpr const char* kBcc = "hidden.reader@example.com";
constexpr const char* kTo = "ann@example.com";

class SentMailLogTest : public AuthTest,
                        public ::testing::WithParamInterface<editions::RequestForm> {
protected:
    void SetUp() override {
        AuthTest::SetUp();
        funcs_ = BVFuncs::init(auth_);
        // The request form is chosen before the session is loaded.
        funcs_->useRequestForm(GetParam());
        ASSERT_TRUE(funcs_->loadSession(demoWinSession())) << funcs_->getLastError();
    }
    void TearDown() override {
        funcs_.reset();
        AuthTest::TearDown();
    }

    // Sends to kTo with kBcc as the blind copy; the cc and the two trailing arguments are empty.
    bool sendOneCall() {
        return funcs_->sendMail(std::string(kTo), std::string(), std::string(kBcc),
                                std::string("Figures"), std::string(kBody), std::string(),
                                std::string());
    }

    // The MIME text Gmail received in the last send.
    std::string lastSentMail() {
        // Gives "" when no send request reached the emulator.
        const auto sends = google_.requests("gmail.users.messages.send");
        if (sends.empty()) return "";
        const std::string raw = nlohmann::json::parse(sends.back().body).at("raw");
        // The raw field is decoded as web-safe Base64 first, then as standard Base64, and falls
        // back to "".
        return text::webSafeBase64Decode(raw).value_or(text::base64Decode(raw).value_or(""));
    }

    // The log tells nothing of the content or the recipients, and names the
    // mail Gmail received by its size and Message-ID.
    void expectOnlySizeAndId(const std::vector<std::string>& lines) {
        const std::string sent = lastSentMail();
        // The body must be in the decoded mail, which proves this is the mail that was just sent.
        ASSERT_THAT(sent, HasSubstr(kBody));
        for (const std::string& line : lines) {
            EXPECT_THAT(line, Not(HasSubstr("quarterly")));
            EXPECT_THAT(line, Not(HasSubstr(kBcc)));
            EXPECT_THAT(line, Not(HasSubstr(kTo)));
        }
        std::smatch id;
        // The Message-ID header is taken from its own CRLF-bounded line. The log must then hold
        // exactly "<size> bytes, Message-ID: <id>", where size is the byte length of the decoded
        // mail; a 1234-byte mail gives "1234 bytes, Message-ID: <...>".
        ASSERT_TRUE(std::regex_search(sent, id, std::regex("\r\nMessage-ID: (<[^>\r\n]+>)\r\n")));
        EXPECT_THAT(lines, ::testing::Contains(std::to_string(sent.size()) +
                                               " bytes, Message-ID: " + id[1].str()));
    }

    std::shared_ptr<BVFuncs> funcs_;
};

TEST_P(SentMailLogTest, TheOneCallSendLogsSizeAndMessageIdOnly) {
    // The capture starts before the send, so every line of the one-call path is checked.
    systemlog::SyslogCapture log;
    ASSERT_TRUE(sendOneCall()) << funcs_->getLastError();
    expectOnlySizeAndId(log.lines());
}

TEST_P(SentMailLogTest, TheCursorSendLogsSizeAndMessageIdOnly) {
    ASSERT_TRUE(funcs_->openFolder("INBOX", std::string("mail"))) << funcs_->getLastError();
    ASSERT_TRUE(funcs_->newRecord(std::string("mail")));
    for (const auto& [name, value] :
         {std::pair{"to", kTo}, {"bcc", kBcc}, {"subject", "Figures"}, {"body", kBody}}) {
        ASSERT_TRUE(funcs_->setFieldValue(name, std::string(value), std::nullopt)) << name;
    }
    // The capture starts after the fields are set, so only lines from saveRecord are checked.
    systemlog::SyslogCapture log;
    const auto saved = funcs_->saveRecord(std::nullopt);
    // saveRecord succeeds with a value other than "!!ERROR!!".
    ASSERT_TRUE(saved && *saved != "!!ERROR!!") << funcs_->getLastError();
    expectOnlySizeAndId(log.lines());
}

TEST_P(SentMailLogTest, TheOneCallSendLogsHowItEnded) {
    // fault is nullopt for a send the emulator accepts; lastLine is the line that must close the
    // log.
    struct Case {
        const char* name;
        std::optional<fake::Fault> fault;
        bool answer;
        const char* lastLine;
    };
    const Case cases[] = {
        {"accepted", std::nullopt, true, "SUCCESS"},
        {"refused", fake::Fault::httpStatus(403, "Insufficient Permission"), false,
         "ERROR - Insufficient Permission"},
        {"unanswered", fake::Fault::unanswered(), false, "ERROR - Request timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) google_.injectFault("gmail.users.messages.send", *c.fault);
        systemlog::SyslogCapture log;
        EXPECT_EQ(sendOneCall(), c.answer);
        const std::vector<std::string> lines = log.lines();
        // The marker line is followed by the size line; a distance of 3 to the end leaves exactly
        // one more line, the closing one.
        const auto raw = std::find(lines.begin(), lines.end(), "ZORV - Email Raw:");
        ASSERT_NE(raw, lines.end());
        ASSERT_EQ(lines.end() - raw, 3);
        EXPECT_THAT(raw[1], ::testing::MatchesRegex("[0-9]+ bytes, Message-ID: <.+>"));
        EXPECT_EQ(lines.back(), c.lastLine);
    }
}

// The two runs are named "desktop" for the awaited form and "server" for the session-bearer form.
INSTANTIATE_TEST_SUITE_P(Editions, SentMailLogTest,
                         ::testing::Values(editions::RequestForm::awaited,
                                           editions::RequestForm::sessionBearer),
                         [](const auto& info) {
                             return info.param == editions::RequestForm::awaited ? "desktop"
                                                                                 : "server";
                         });

}  // namespace
}  // namespace brisvane::testing
