// What the walk's read-ahead starts, driven by hand: each get is held until
// the test answers it.
#include "services/mail/message_read_ahead.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/runloop/run_loop.h"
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
    size_t bodyBytes = 0;  // of the text each answer carries

    MessageReadAhead::Starter starter() {
        return [this](const std::string& id, MessageReadAhead::Completion done) {
            started.push_back(id);
            completions.push_back(std::move(done));
        };
    }
    void answer(size_t get) {
        rest::Json message{{"id", started[get]}};
        if (bodyBytes > 0) message["raw"] = std::string(bodyBytes, 'A');
        completions.at(get)(rest::Outcome<rest::Json>::answered(std::move(message)));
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
// from its second step (never the messages given up: the cursor fetches
// those), and what the first thread's loop completes later changes nothing.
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
    EXPECT_THAT(gets.started, ElementsAre("m1", "m2", "m3", "m4", "m5"));

    gets.answer(1);  // m2 and m3 as the first thread's loop completes them
    gets.answer(2);
    EXPECT_EQ(readAhead.heldAnswers(), 0u);
    EXPECT_EQ(readAhead.windowSize(), 3u);
    EXPECT_EQ(gets.started.size(), 5u);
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

// A walk over large messages, every get answered as soon as it is out: the
// answers held ahead never weigh more than the budget together, every message
// reaches the cursor (read ahead or fetched by it) in order, and none is read
// ahead twice. An answer heavier than the whole budget is still read ahead,
// one at a time.
TEST(MessageReadAheadTest, TheAnswersHeldAheadStayWithinTheBudget) {
    constexpr size_t kBudget = 256u << 10;
    constexpr size_t kMessages = 30;
    const struct {
        const char* what;
        size_t bodyBytes;
        size_t mostHeld;
    } cases[] = {
        {"three fit", 80u << 10, kBudget},
        {"each alone heavier than the budget", 768u << 10, (768u << 10) + (4u << 10)},
    };
    const auto messages = listOf(kMessages);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeldGets gets;
        gets.bodyBytes = c.bodyBytes;
        MessageReadAhead readAhead(kBudget);
        size_t answered = 0;
        size_t mostHeld = 0;
        size_t readAheadTaken = 0;
        readAhead.moveTo(messages, 0, gets.starter());
        for (size_t i = 1; i < kMessages; ++i) {
            SCOPED_TRACE(i);
            while (answered < gets.started.size()) {
                gets.answer(answered++);
                mostHeld = std::max(mostHeld, readAhead.heldBytes());
            }
            if (auto taken = readAhead.take(messages, i)) {
                ASSERT_TRUE(taken->result());
                EXPECT_EQ(taken->result()->value("id", ""), messages[i].identifier());
                EXPECT_EQ(taken->result()->value("raw", "").size(), c.bodyBytes);
                ++readAheadTaken;
            }
            readAhead.moveTo(messages, i, gets.starter());
        }
        EXPECT_LE(mostHeld, c.mostHeld);
        EXPECT_GT(mostHeld, 0u);
        EXPECT_GT(readAheadTaken, kMessages / 2) << "the budget stopped the read-ahead";
        std::set<std::string> once(gets.started.begin(), gets.started.end());
        EXPECT_EQ(once.size(), gets.started.size());
    }
}

// The answer the cursor is waiting for is handed over at once, however much
// is held ahead of it: dropping it for the budget would only fetch it again.
TEST(MessageReadAheadTest, TheAnswerTheCursorWaitsForIsTakenWhateverTheBudget) {
    const auto messages = listOf(6);
    HeldGets gets;
    gets.bodyBytes = 600u << 10;
    MessageReadAhead readAhead(1u << 20);
    readAhead.moveTo(messages, 0, gets.starter());
    ASSERT_THAT(gets.started, ElementsAre("m1", "m2"));
    gets.answer(1);  // m2 first: held, and the budget has no room for m1 beside it
    ASSERT_GT(readAhead.heldBytes(), 0u);
    // m1 answers while the cursor waits for it.
    runloop::RunLoop::current().post([&] { gets.answer(0); });
    const auto taken = readAhead.take(messages, 1);
    ASSERT_TRUE(taken);
    ASSERT_TRUE(taken->result());
    EXPECT_EQ(taken->result()->value("id", ""), "m1");
    EXPECT_EQ(gets.started.size(), 2u);
}

}  // namespace
}  // namespace brisvane::mail
