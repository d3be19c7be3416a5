// Memory running out while an answer is read, through the host in both
// editions: each allocation as large as the answer fails in turn, from the
// first on (the answer's buffer, its JSON, a message body's decoding), while
// small ones still succeed. The call then answers its failure value with an
// unreadable answer's record (-1017), ZORV_GetLastError answers at once
// without allocating anything large, and the host goes on: once there is
// memory enough, the same call succeeds. A program of its own, as it replaces
// the global allocation functions (tests/support/failing_allocation.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/functions/signed_in_fixture.h"
#include "tests/support/failing_allocation.h"

namespace brisvane::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

constexpr const char* kError = "!!ERROR!!";
constexpr const char* kUnreadable =
    "Message: The service's answer could not be read as JSON.\r\nCode: -1017";
// Larger than anything a call needs but for the answer and its copies.
constexpr size_t kLarge = 1 << 20;
// What reading the record may allocate at most.
constexpr size_t kSmall = 16 << 10;

class MemoryFunctionTest : public SignedInFunctionTest,
                           public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }

    // Calls `call` with allocations of kLarge bytes or more failing once
    // `allowed` of them were made, for allowed = 0, 1, ... until the reading
    // is done. `prepare` runs before each attempt, with memory enough.
    void expectEveryShortageToReadAsUnreadable(
        const std::function<std::string()>& call,
        const std::function<bool(const std::string&)>& done,
        const std::function<void()>& prepare = [] {}) {
        int shortages = 0;
        for (long allowed = 0; allowed < 50; ++allowed) {
            SCOPED_TRACE("large allocations allowed: " + std::to_string(allowed));
            prepare();
            if (HasFatalFailure()) return;
            std::string answer, record;
            size_t largestForRecord = 0;
            {
                const LargeAllocationsFail shortage(kLarge, allowed);
                answer = call();
                const AllocationWatch watch;
                record = errorText();
                largestForRecord = watch.largest();
            }
            EXPECT_LT(largestForRecord, kSmall);
            if (done(answer)) {
                EXPECT_GT(shortages, 0) << "memory never ran short while the answer was read";
                return;
            }
            ++shortages;
            EXPECT_EQ(answer, kError);
            EXPECT_THAT(record, ::testing::StartsWith(kUnreadable));
        }
        ADD_FAILURE() << "the call never succeeded";
    }
};

TEST_P(MemoryFunctionTest, AListTooLargeForTheMemoryLeftIsUnreadable) {
    const std::string list =
        R"({"kind":"tasks#taskLists","items":[{"kind":"tasks#taskList","id":"big","title":")" +
        std::string(3 << 20, 't') + R"(","updated":"2025-01-06T10:00:00.000Z"}]})";
    expectEveryShortageToReadAsUnreadable(
        [&] { return call("ZORV_GetFirstFolder", {"task"}); },
        [](const std::string& answer) { return answer == "big"; },
        [&] { google_.injectFault("tasks.tasklists.list", fake::Fault::body(list)); });
}

TEST_P(MemoryFunctionTest, AWalkOverMessagesTooLargeForTheMemoryLeftGoesOn) {
    const std::string text = "Hello.\r\n" + std::string(3 << 20, 'b');
    const auto mail = [&](const char* subject) {
        return "From: ann@example.com\r\nTo: me@example.com\r\nSubject: " + std::string(subject) +
               "\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n" + text;
    };
    const std::string older = google_.gmail().addMessage(mail("Older"), {"INBOX"});
    const std::string newer = google_.gmail().addMessage(mail("Newer"), {"INBOX"});
    const auto openInbox = [&] {
        ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0") << errorText();
    };

    // The cursor's own get, then the next one, read ahead or not.
    expectEveryShortageToReadAsUnreadable([&] { return call("ZORV_GetFirstRecord"); },
                                          [&](const std::string& id) { return id == newer; },
                                          openInbox);
    expectEveryShortageToReadAsUnreadable([&] { return call("ZORV_GetNextRecord"); },
                                          [&](const std::string& id) { return id == older; },
                                          [&] {
                                              openInbox();
                                              ASSERT_EQ(call("ZORV_GetFirstRecord"), newer)
                                                  << errorText();
                                          });
    // The body, decoded from the message as it is read. Its last large
    // allocations are the host's copy of the value: a shortage there is not
    // a reading's, and the reading is done.
    expectEveryShortageToReadAsUnreadable(
        [&] { return call("ZORV_GetFieldValue", {"body"}); },
        [&](const std::string& body) {
            return body == text || (body == kError && errorText() == kSuccessText);
        },
        [&] {
            ASSERT_EQ(callWith("ZORV_OpenRecord", {older, "mail"}), "0") << errorText();
        });
    EXPECT_EQ(call("ZORV_GetFieldValue", {"body"}), text);
}

INSTANTIATE_TEST_SUITE_P(Editions, MemoryFunctionTest, ::testing::Values(&kDesktop, &kServer),
                         [](const ::testing::TestParamInfo<const EditionCase*>& info) {
                             return std::string(info.param->name);
                         });

}  // namespace
}  // namespace brisvane::testing
