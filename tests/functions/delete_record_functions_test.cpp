// ZORV_DeleteRecord over the services that delete (calendar, contacts, tasks),
// in both editions: a delete whose answer was lost after it took effect is
// sent again and reads as done when the item is gone by then, while a first
// 404 stays a failure; an ID no URL can hold fails at once, with nothing sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

class DeleteRecordTest;

// A record of one service, the delete request it makes, and whether it is gone.
struct Deletion {
    const char* name;
    const char* method;
    std::function<void(DeleteRecordTest&)> prepare;  // opens what the delete needs
    std::function<std::string(DeleteRecordTest&)> id;
    std::function<bool(DeleteRecordTest&)> gone;
    // The answer a re-sent delete meets where the emulator would answer the
    // second delete as the first (a task stays, marked deleted): Google's
    // 404 for an item no longer there, scripted.
    std::optional<fake::Fault> resendAnswer;
};

class DeleteRecordTest : public OneOfEachFunctionTest {
public:
    fake::FakeGoogle& google() { return google_; }
    std::string personId_;

protected:
    void SetUp() override {
        OneOfEachFunctionTest::SetUp();
        personId_ =
            google_.people().add(nlohmann::ordered_json{{"names", {{{"givenName", "Quinn"}}}}});
    }
};

std::vector<Deletion> deletions() {
    using T = DeleteRecordTest;
    return {
        {"event", "calendar.events.delete", [](T&) {}, [](T& t) { return t.eventId_; },
         [](T& t) {
             const auto event = t.google().calendar().event(t.primary_, t.eventId_);
             return !event || event->value("status", "") == "cancelled";
         },
         std::nullopt},
        {"contact", "people.people.deleteContact", [](T&) {}, [](T& t) { return t.personId_; },
         [](T& t) { return !t.google().people().person(t.personId_).has_value(); }, std::nullopt},
        {"task", "tasks.tasks.delete",
         [](T& t) {
             t.step({"ZORV_OpenFolder", t.taskList_, "task"});
         },
         [](T& t) { return t.taskId_; },
         [](T& t) { return t.google().tasks().task(t.taskList_, t.taskId_)->deleted; },
         fake::Fault::httpStatus(404)},
    };
}

// How the first delete's answer is lost once the service has done the work.
struct LostAnswer {
    const char* name;
    std::function<fake::Fault()> fault;
};

std::vector<LostAnswer> lostAnswers() {
    return {
        // Asked to come again at once, so the re-send fits any wait.
        {"503",
         [] { return fake::Fault::httpStatus(503).withHeader("Retry-After", "0").afterTheWork(); }},
        {"dropped connection", [] { return fake::Fault::drop().afterTheWork(); }},
    };
}

void PrintTo(const Deletion& deletion, std::ostream* out) {
    *out << deletion.name;
}

void PrintTo(const LostAnswer& lost, std::ostream* out) {
    *out << lost.name;
}

using Cell = std::tuple<Deletion, LostAnswer, const EditionCase*>;

class LostDeleteAnswer : public DeleteRecordTest, public ::testing::WithParamInterface<Cell> {
protected:
    const EditionCase& edition() const override { return *std::get<2>(GetParam()); }
};

TEST_P(LostDeleteAnswer, TheResendFindingTheItemGoneIsASuccess) {
    const Deletion& deletion = std::get<0>(GetParam());
    deletion.prepare(*this);
    if (HasFatalFailure()) return;
    google_.injectFault(deletion.method, std::get<1>(GetParam()).fault());
    if (deletion.resendAnswer) google_.injectFault(deletion.method, *deletion.resendAnswer);

    EXPECT_EQ(callWith("ZORV_DeleteRecord", {deletion.id(*this), "no"}), "0") << errorText();
    EXPECT_EQ(errorText(), kSuccessText);
    EXPECT_TRUE(deletion.gone(*this));
    EXPECT_EQ(google_.requestCount(deletion.method), 2u) << "one delete and its re-send";
    EXPECT_TRUE(google_.allFaultsHit());
}

INSTANTIATE_TEST_SUITE_P(Deletes, LostDeleteAnswer,
                         ::testing::Combine(::testing::ValuesIn(deletions()),
                                            ::testing::ValuesIn(lostAnswers()),
                                            ::testing::Values(&kDesktop, &kServer)),
                         [](const ::testing::TestParamInfo<Cell>& info) {
                             return testNameOf(std::string(std::get<0>(info.param).name) + "_" +
                                               std::get<1>(info.param).name + "_" +
                                               std::get<2>(info.param)->name);
                         });

using EditionCell = std::tuple<Deletion, const EditionCase*>;

class FirstDeleteAnswer : public DeleteRecordTest,
                          public ::testing::WithParamInterface<EditionCell> {
protected:
    const EditionCase& edition() const override { return *std::get<1>(GetParam()); }
};

// Google's 404 to a delete that nothing sent before, or that it said it did
// not process (429), is the failure it says: the item was not there.
TEST_P(FirstDeleteAnswer, A404ThatNoLostAnswerPrecededIsAFailure) {
    const Deletion& deletion = std::get<0>(GetParam());
    struct Case {
        const char* name;
        std::vector<fake::Fault> faults;
        size_t sent;
    };
    const Case cases[] = {
        {"404 at once", {fake::Fault::httpStatus(404)}, 1},
        {"404 after a 429",
         {fake::Fault::httpStatus(429).withHeader("Retry-After", "0"),
          fake::Fault::httpStatus(404)},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reinitialise();
        ASSERT_EQ(loadSession(demoSession()), "0") << errorText();
        deletion.prepare(*this);
        if (HasFatalFailure()) return;
        google_.clearRequests();
        for (const fake::Fault& fault : c.faults) google_.injectFault(deletion.method, fault);

        EXPECT_EQ(callWith("ZORV_DeleteRecord", {deletion.id(*this), "no"}), "!!ERROR!!");
        EXPECT_EQ(errorCode(), "404") << errorText();
        EXPECT_FALSE(deletion.gone(*this));
        EXPECT_EQ(google_.requestCount(deletion.method), c.sent);
        EXPECT_TRUE(google_.allFaultsHit());
    }
}

INSTANTIATE_TEST_SUITE_P(Deletes, FirstDeleteAnswer,
                         ::testing::Combine(::testing::ValuesIn(deletions()),
                                            ::testing::Values(&kDesktop, &kServer)),
                         [](const ::testing::TestParamInfo<EditionCell>& info) {
                             return testNameOf(std::string(std::get<0>(info.param).name) + "_" +
                                               std::get<1>(info.param)->name);
                         });

class LongDeleteId : public DeleteRecordTest,
                     public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }
};

// No adapter is asked about an ID longer than any URL: nothing is sent, not
// even the calendar list that the search for an event starts with.
TEST_P(LongDeleteId, FailsAtOnceWithNothingSent) {
    google_.clearRequests();
    std::string encodedTooLong;  // 12,000 bytes, 36,000 once percent-encoded
    for (int i = 0; i < 6000; ++i) encodedTooLong += "\u00e9";
    for (const std::string& id :
         {std::string(16 * 1024 + 1, 'a'), std::string(10 * 1000 * 1000, 'a'), encodedTooLong}) {
        SCOPED_TRACE(id.size());
        EXPECT_EQ(callWith("ZORV_DeleteRecord", {id, "no"}), "!!ERROR!!");
        EXPECT_EQ(errorText(),
                  "Message: The request URL is longer than 16 KB; it was not sent.\r\nCode: -1000");
    }
    EXPECT_THAT(google_.requests(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Editions, LongDeleteId, ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace brisvane::testing
