// What every operation answers when it may not send, when the service refuses
// the request, and when the request gets no answer within the wait.
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>

#include "tests/mail/mail_fixture.h"
#include "tests/support/shown.h"

namespace brisvane::testing {
namespace {

// The shared answers as text join this file's own overloads.
using ::brisvane::testing::shown;

using ::testing::IsEmpty;
using Label = BVMail::Label;

constexpr char kNoService[] = "Google service handler is invalid or system not authenticated.";
constexpr char kNoUserID[] = "No User ID specified.";

// Answers written as text, so one table can hold every operation's.
std::string shown(const std::optional<Label>& label) {
    return label ? "label " + label->identifier().value_or("") : "none";
}

using Operation = std::function<std::string(BVMail&)>;

Label inboxLabel() {
    return Label(nlohmann::ordered_json{{"id", "INBOX"}, {"name", "INBOX"}});
}

struct GuardCase {
    const char* name;
    Operation call;
    std::string failureValue;
    bool needsService;
    bool needsUserID;
};

const GuardCase kGuardCases[] = {
    {"getFolderList", [](BVMail& m) { return shown(m.getFolderList()); }, "none", true, true},
    {"getRecordList", [](BVMail& m) { return shown(m.getRecordList(inboxLabel(), "")); }, "none",
     true, true},
    {"getCount", [](BVMail& m) { return shown(m.getCount(inboxLabel(), "")); }, "-1", true, true},
    {"getFolderProperty",
     [](BVMail& m) { return shown(m.getFolderProperty(inboxLabel(), "name")); }, "!!ERROR!!", true,
     false},
    {"openFolder", [](BVMail& m) { return shown(m.openFolder("INBOX")); }, "none", true, true},
    {"newFolder", [](BVMail& m) { return shown(m.newFolder(inboxLabel(), "New")); }, "NO", true,
     true},
    {"clearDeletedRecords", [](BVMail& m) { return shown(m.clearDeletedRecords()); }, "NO", true,
     true},
    {"getCurrentFolder", [](BVMail& m) { return shown(m.getCurrentFolder()); }, "none", false,
     true},
};

class MailGuardTest : public MailTest {};

TEST_F(MailGuardTest, WithoutAServiceEveryOperationButTheCurrentLabelFailsFirstOnThat) {
    mail_->setService(nullptr, "");
    for (const GuardCase& c : kGuardCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(*mail_), c.failureValue);
        if (c.needsService) {
            expectError(error(), kNoService, -16003);
        } else {
            expectError(error(), kNoUserID, -16008);
        }
    }
    EXPECT_THAT(google_.requests(), IsEmpty());
}

TEST_F(MailGuardTest, AnEmptyUserIDStopsEveryOperationThatNamesTheUser) {
    mail_->setService(service_, "");
    for (const GuardCase& c : kGuardCases) {
        SCOPED_TRACE(c.name);
        const std::string answer = c.call(*mail_);
        if (c.needsUserID) {
            EXPECT_EQ(answer, c.failureValue);
            expectError(error(), kNoUserID, -16008);
        } else {
            EXPECT_EQ(answer, "INBOX");
            expectClear(error());
        }
    }
    EXPECT_THAT(google_.requests(), IsEmpty());
}

TEST_F(MailGuardTest, EachOperationStartsWithAClearRecord) {
    for (const GuardCase& c : kGuardCases) {
        if (std::string(c.name) == "getCurrentFolder") continue;  // none is open: its own error
        SCOPED_TRACE(c.name);
        mail_->lastError()->setErrorWithText("Left over", 7, "from before");
        EXPECT_NE(c.call(*mail_), c.failureValue);
        expectClear(error());
    }
}

// A failed request gives the operation's failure value with the service's
// error; a request with no answer within the wait gives its time-out value
// with a clear record.
struct OutcomeCase {
    const char* name;
    const char* method;
    int failureStatus;  // not one the service object retries for that method
    Operation call;
    std::string failureValue;
    std::string timeOutValue;
    bool timeOutClearsCurrentLabel;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.name;
}

const OutcomeCase kOutcomeCases[] = {
    {"getFolderList", "gmail.users.labels.list", 404,
     [](BVMail& m) { return shown(m.getFolderList()); }, "none", "[0]", false},
    {"getRecordList", "gmail.users.messages.list", 404,
     [](BVMail& m) { return shown(m.getRecordList(inboxLabel(), "")); }, "none", "[0]", false},
    {"getCount", "gmail.users.messages.list", 400,
     [](BVMail& m) { return shown(m.getCount(inboxLabel(), "filterstring|from:ann")); }, "-1", "-1",
     false},
    {"openFolder", "gmail.users.labels.get", 404,
     [](BVMail& m) { return shown(m.openFolder("SENT")); }, "none", "none", true},
    {"newFolder", "gmail.users.labels.create", 500,
     [](BVMail& m) { return shown(m.newFolder(inboxLabel(), "Fresh")); }, "NO", "NO", true},
};

class MailOutcomeTest : public MailTest, public ::testing::WithParamInterface<OutcomeCase> {
protected:
    void SetUp() override {
        MailTest::SetUp();
        google_.gmail().addMessage(mailText("Hello"), {"INBOX"});
        ASSERT_TRUE(mail_->openFolder("INBOX"));
        google_.clearRequests();
    }

    std::optional<std::string> currentLabelId() const {
        const auto& current = mail_->m_currentLabel();
        return current ? current->identifier() : std::nullopt;
    }
};

TEST_P(MailOutcomeTest, AFailureCopiesTheServiceError) {
    const OutcomeCase& c = GetParam();
    const std::string message = std::string("Backend trouble in ") + c.name;
    google_.injectFault(c.method, fake::Fault::httpStatus(c.failureStatus, message));

    EXPECT_EQ(c.call(*mail_), c.failureValue);

    EXPECT_EQ(error().Message(), message);
    EXPECT_EQ(error().Code(), c.failureStatus);
    const auto details = nlohmann::json::parse(error().Extended());
    EXPECT_EQ(details["error"]["code"], c.failureStatus);
    EXPECT_EQ(details["error"]["message"], message);
    EXPECT_EQ(currentLabelId(), "INBOX") << "a failure leaves the current label";
    EXPECT_EQ(google_.requestCount(c.method), 1u) << "sent once, not retried";
}

TEST_P(MailOutcomeTest, ATimeOutAnswersItsOwnValueWithAClearRecord) {
    const OutcomeCase& c = GetParam();
    google_.injectFault(c.method, fake::Fault::unanswered());

    EXPECT_EQ(c.call(*mail_), c.timeOutValue);

    expectClear(error());
    if (c.timeOutClearsCurrentLabel) {
        EXPECT_EQ(currentLabelId(), std::nullopt);
    } else {
        EXPECT_EQ(currentLabelId(), "INBOX");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, MailOutcomeTest, ::testing::ValuesIn(kOutcomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An answer that comes after its wait gave up is dropped: it never stands in
// for the answer of the request awaited next.
class MailWaitTest : public MailTest {};

TEST_F(MailWaitTest, ALateAnswerNeverBecomesTheNextOperationsAnswer) {
    constexpr const char* kGet = "gmail.users.labels.get";
    // The first open gives up; its answer is let go only then. The second
    // open's answer is held until this thread has taken in the first's, so
    // the second is still waiting when the late answer arrives.
    google_.injectFault(kGet, fake::Fault::unanswered(), 2);
    EXPECT_FALSE(mail_->openFolder("INBOX"));
    google_.releaseHeld();

    runloop::RunLoop& loop = runloop::RunLoop::current();
    const auto& client = http::Client::forCurrentThread();
    std::optional<runloop::TimerId> watch;
    std::function<void()> releaseOnceTheLateAnswerIsIn = [&] {
        watch.reset();
        if (google_.requestCount(kGet) == 2 && client.activeCount() == 1) {
            google_.releaseHeld();
        } else {
            watch = loop.addTimer(std::chrono::milliseconds(1), releaseOnceTheLateAnswerIsIn);
        }
    };
    watch = loop.addTimer(std::chrono::milliseconds(0), releaseOnceTheLateAnswerIsIn);
    const auto sent = mail_->openFolder("SENT");
    if (watch) loop.cancelTimer(*watch);

    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->identifier(), "SENT");
    EXPECT_EQ(mail_->m_currentLabel()->identifier(), "SENT");
    expectClear(error());
}

}  // namespace
}  // namespace brisvane::testing
