// What a one-call mail writes to the system log on its way out: the raw text
// no longer than a log line, then how the send ended.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "engine/bv_funcs.h"
#include "platform/syslog/syslog.h"
#include "tests/engine/auth_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::Le;
using ::testing::StartsWith;

class OneCallMailLogTest : public AuthTest {
protected:
    void SetUp() override {
        AuthTest::SetUp();
        funcs_ = BVFuncs::init(auth_);
        ASSERT_TRUE(funcs_->loadSession(demoWinSession())) << funcs_->getLastError();
    }
    void TearDown() override {
        funcs_.reset();
        AuthTest::TearDown();
    }

    // The log lines from "ZORV - Email Raw:" on.
    std::vector<std::string> linesOfOneSend(bool expectedAnswer) {
        systemlog::SyslogCapture log;
        const std::string longBody(3 * systemlog::kMaxLineBytes, 'x');
        EXPECT_EQ(funcs_->sendMail(std::string("ann@example.com"), std::string(), std::string(),
                                   std::string("Long"), longBody, std::string(), std::string()),
                  expectedAnswer);
        std::vector<std::string> lines = log.lines();
        const auto raw = std::find(lines.begin(), lines.end(), "ZORV - Email Raw:");
        if (raw == lines.end()) return {};
        return {raw, lines.end()};
    }

    std::shared_ptr<BVFuncs> funcs_;
};

TEST_F(OneCallMailLogTest, TheRawTextIsCutAtTheLineCapAndTheEndIsLogged) {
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
        {"unanswered", fake::Fault::delayed(std::chrono::milliseconds(2500)), false,
         "ERROR - Request timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) google_.injectFault("gmail.users.messages.send", *c.fault);
        const std::vector<std::string> lines = linesOfOneSend(c.answer);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_THAT(lines[1], StartsWith("Date: "));
        EXPECT_THAT(lines[1].size(), Le(systemlog::kMaxLineBytes));
        EXPECT_EQ(lines.back(), c.lastLine);
    }
}

}  // namespace
}  // namespace brisvane::testing
