// What the walk's read-ahead starts, driven by hand: each get is held until
// the test answers it.
#include "services/mail/message_read_ahead.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/runloop/wait.h"

namespace brisvane::mail {
namespace {

using ::testing::ElementsAre;

std::vector<rest::gmail::Message> listOf(size_t count) {
    std::vector<rest::gmail::Message> messages;
    for (size_t i = 0; i < count; ++i) {
        messages.emplace_back(rest::Json{{"id", "m" + std::to_string(i)}});
    }
    return messages;
}

struct HeldGets {
    std::vector<std::string> started;
    std::vector<MessageReadAhead::Completion> completions;

    MessageReadAhead::Starter starter() {
        return [this](const std::string& id, MessageReadAhead::Completion done) {
            started.push_back(id);
            completions.push_back(std::move(done));
        };
    }
    void answer(size_t get) {
        completions.at(get)(rest::Outcome<rest::Json>::answered(rest::Json{{"id", started[get]}}));
    }
};

// While the cursor fetches a message itself, an answer that widens the window
// must not start a second get of that message.
TEST(MessageReadAheadTest, NothingReadsAheadTheMessageTheCursorFetches) {
    const auto messages = listOf(6);
    HeldGets gets;
    MessageReadAhead readAhead;
    readAhead.moveTo(messages, 0, gets.starter());
    ASSERT_THAT(gets.started, ElementsAre("m1", "m2"));

    readAhead.forgetMessage("m1");  // changed since: the cursor fetches it
    EXPECT_FALSE(readAhead.take(messages, 1));
    gets.answer(1);  // m2's answer grows the window while the cursor's get is out
    EXPECT_THAT(gets.started, ElementsAre("m1", "m2", "m3"));

    readAhead.moveTo(messages, 1, gets.starter());
    EXPECT_TRUE(readAhead.take(messages, 2));
}

// The gets out belong to the loop of the thread that started them. A step on
// another thread gives them up and keeps what was answered, reads ahead again
// from its second step, and what the first thread's loop completes later
// changes nothing.
TEST(MessageReadAheadTest, AStepOnAnotherThreadGivesUpTheGetsOutOnTheFirst) {
    const auto messages = listOf(8);
    HeldGets gets;
    MessageReadAhead readAhead;
    readAhead.moveTo(messages, 0, gets.starter());
    gets.answer(0);  // m1 answered: the window grows and m3 starts
    ASSERT_THAT(gets.started, ElementsAre("m1", "m2", "m3"));
    ASSERT_EQ(readAhead.windowSize(), 3u);

    std::thread([&] {
        EXPECT_TRUE(readAhead.take(messages, 1));
        readAhead.moveTo(messages, 1, gets.starter());
        EXPECT_EQ(gets.started.size(), 3u) << "read ahead on the step that changed threads";
        EXPECT_FALSE(readAhead.take(messages, 2));  // out on the first thread: the cursor's
        readAhead.moveTo(messages, 2, gets.starter());
    }).join();
    EXPECT_THAT(gets.started, ElementsAre("m1", "m2", "m3", "m3", "m4", "m5"));

    gets.answer(1);  // m2 and m3 as the first thread's loop completes them
    gets.answer(2);
    EXPECT_EQ(readAhead.heldAnswers(), 0u);
    EXPECT_EQ(readAhead.windowSize(), 3u);
    EXPECT_EQ(gets.started.size(), 6u);
}

// A get the service pushed back waits for a pause whose timer is the first
// thread's: on another thread the cursor fetches that message at once rather
// than wait a whole request's wait for a restart that cannot come there.
TEST(MessageReadAheadTest, AGetPushedBackOnOneThreadIsFetchedByTheCursorOnAnother) {
    const auto messages = listOf(4);
    HeldGets gets;
    MessageReadAhead readAhead;
    readAhead.moveTo(messages, 0, gets.starter());
    ASSERT_THAT(gets.started, ElementsAre("m1", "m2"));
    gets.completions[0](
        rest::Outcome<rest::Json>::failed(PlatformError{"Backend Error", 503, std::nullopt}));

    const auto wholeWait = runloop::kRequestSlices * runloop::waitSlice();
    std::thread([&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(readAhead.take(messages, 1));
        EXPECT_LT(std::chrono::steady_clock::now() - start, wholeWait);
    }).join();
}

}  // namespace
}  // namespace brisvane::mail
