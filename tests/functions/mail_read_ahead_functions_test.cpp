// A Gmail walk reads the messages after its cursor ahead, in both editions:
// several gets in flight but never more than eight, each answer and each error
// reaching the script only when its cursor gets there, nothing fetched past the
// window once the script stops, a service that pushes back met with a smaller
// window, a refused token renewed on the path every request takes, a get still
// out when the cursor's wait ends read as a time-out, and a walk carried on by
// other threads than the one that read ahead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "platform/runloop/wait.h"
#include "tests/functions/signed_in_fixture.h"
#include "tests/host/test_support.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::Gt;
using ::testing::Le;
using ::testing::StartsWith;
using namespace std::chrono_literals;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

constexpr const char* kGet = "gmail.users.messages.get";
constexpr size_t kMessages = 50;
constexpr size_t kMaxInFlight = 8;

class MailReadAheadTest : public SignedInFunctionTest,
                          public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }

    void SetUp() override {
        SignedInFunctionTest::SetUp();
        for (size_t i = 0; i < kMessages; ++i) {
            google_.gmail().addMessage(
                mailOn(static_cast<int>(i % 28) + 1, "Message " + std::to_string(i + 1)),
                {"INBOX"});
        }
        ids_ = messageIdsUnder("INBOX");
        // Answers that take a while, so requests sent together overlap.
        google_.setLatency(30ms);
        ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0") << errorText();
        google_.clearRequests();
    }

    // The position in the list of the message each get asked for, in the
    // order the gets arrived, and how many requests were in flight then.
    struct Get {
        size_t position;
        size_t inFlight;
    };
    std::vector<Get> gets() {
        std::vector<Get> found;
        for (const auto& request : google_.requests(kGet)) {
            const std::string id = request.rawPath.substr(request.rawPath.rfind('/') + 1);
            const auto at = std::find(ids_.begin(), ids_.end(), id);
            EXPECT_NE(at, ids_.end()) << id;
            found.push_back({static_cast<size_t>(at - ids_.begin()), request.inFlight});
        }
        return found;
    }
    static size_t mostInFlight(const std::vector<Get>& gets, size_t from = 0) {
        size_t most = 0;
        for (size_t i = from; i < gets.size(); ++i) most = std::max(most, gets[i].inFlight);
        return most;
    }

    std::vector<std::string> ids_;
};

TEST_P(MailReadAheadTest, AWalkKeepsSeveralGetsInFlightAndReportsEachErrorWhenItGetsThere) {
    ASSERT_EQ(call("ZORV_GetFirstRecord"), ids_[0]) << errorText();
    // Message 30 goes away after the list was taken: its get answers 404.
    ASSERT_TRUE(google_.gmail().deleteMessage(ids_[29]));
    for (size_t i = 1; i < kMessages; ++i) {
        SCOPED_TRACE(i);
        const std::string answer = call("ZORV_GetNextRecord");
        if (i == 29) {
            EXPECT_EQ(answer, "!!ERROR!!");
            EXPECT_THAT(errorText(),
                        StartsWith("Message: Requested entity was not found.\r\nCode: 404"));
        } else {
            ASSERT_EQ(answer, ids_[i]);
            // Nothing of message 30's error shows before the cursor is there.
            EXPECT_EQ(errorText(), kSuccessText);
            EXPECT_EQ(call("ZORV_GetFieldValue", {"subject"}),
                      *google_.gmail().message(ids_[i])->payload.header("Subject"));
        }
    }
    EXPECT_EQ(call("ZORV_GetNextRecord"), "END");

    const std::vector<Get> walked = gets();
    std::multiset<size_t> positions;
    for (const Get& get : walked) positions.insert(get.position);
    // Every message fetched once: nothing read ahead was lost or asked twice.
    EXPECT_EQ(positions.size(), kMessages);
    EXPECT_EQ(std::set<size_t>(positions.begin(), positions.end()).size(), kMessages);
    EXPECT_THAT(mostInFlight(walked), Gt(1u));
    EXPECT_THAT(mostInFlight(walked), Le(kMaxInFlight));
}

// A message whose get completes with an error object reads, when the cursor
// gets there, as the cursor's own get would: the service's message on the
// desktop, -400 with the answer on the server.
TEST_P(MailReadAheadTest, AnErrorObjectReadAheadReadsAsTheCursorsOwnWould) {
    const std::string body =
        R"({"error":{"code":404,"message":"Requested entity was not found.","status":"NOT_FOUND"}})";
    const bool server = GetParam() == &kServer;
    const std::string expected =
        server ? "Message: The service answered with an error.\r\nCode: -400\r\nExtended: " + body
               : "Message: Requested entity was not found.\r\nCode: 404\r\nExtended: " + body;
    ASSERT_EQ(call("ZORV_GetFirstRecord"), ids_[0]) << errorText();
    google_.injectFault(kGet, fake::Fault::body(body));
    std::vector<std::string> errors;
    for (size_t i = 1; i < kMessages; ++i) {
        if (call("ZORV_GetNextRecord") == "!!ERROR!!") errors.push_back(errorText());
    }
    EXPECT_TRUE(google_.allFaultsHit());
    EXPECT_THAT(errors, ElementsAreArray({expected}));
}

// A message whose get read ahead is still out when the cursor's wait for it
// ends reads as the cursor's own get would have: the time-out record, the
// walk going on past it. The answer is held until that call has returned.
TEST_P(MailReadAheadTest, AGetStillOutWhenTheWaitEndsReadsAsATimeOut) {
    constexpr size_t kHeld = 9;
    const std::string timedOut =
        "Message: The request timed out.\r\nCode: -1001\r\nExtended: GetNextRecord";
    struct Case {
        const char* what;
        fake::Fault fault;
    };
    const Case cases[] = {
        {"held", fake::Fault::unanswered()},
        {"dripped", fake::Fault::drip(5ms).untilRelease()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        google_.clearRequests();
        ASSERT_EQ(call("ZORV_GetFirstRecord"), ids_[0]) << errorText();
        google_.injectFault(kGet, fake::Fault(c.fault).forResource(ids_[kHeld]));
        std::vector<std::string> answers;
        std::vector<std::string> expected;
        for (size_t i = 1; i < kMessages; ++i) {
            const std::string answer = call("ZORV_GetNextRecord");
            answers.push_back(answer + " " + errorText());
            expected.push_back(i == kHeld ? "!!ERROR!! " + timedOut : ids_[i] + " " + kSuccessText);
            // The client has given up on it: the answer may come now.
            if (i == kHeld) google_.releaseHeld();
        }
        EXPECT_THAT(answers, ElementsAreArray(expected));
        EXPECT_EQ(call("ZORV_GetNextRecord"), "END");
        EXPECT_TRUE(google_.allFaultsHit());
        // Every message asked for once: the one held was not fetched again.
        std::multiset<size_t> positions;
        for (const Get& get : gets()) positions.insert(get.position);
        EXPECT_EQ(positions.size(), kMessages);
        EXPECT_EQ(std::set<size_t>(positions.begin(), positions.end()).size(), kMessages);
    }
}

TEST_P(MailReadAheadTest, NothingIsFetchedPastTheWindowOnceTheScriptStops) {
    ASSERT_EQ(call("ZORV_GetFirstRecord"), ids_[0]);
    for (size_t i = 1; i <= 9; ++i) ASSERT_EQ(call("ZORV_GetNextRecord"), ids_[i]);
    // The script goes on with other work: the loop turns, requests still out
    // end, and nothing new starts past the window.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(call("ZORV_GetRecordCount"), "50");
    const std::vector<Get> walked = gets();
    size_t furthest = 0;
    for (const Get& get : walked) furthest = std::max(furthest, get.position);
    EXPECT_THAT(furthest, Gt(9u)) << "nothing was read ahead";
    EXPECT_THAT(furthest, Le(9u + kMaxInFlight));

    // A new list drops what was read ahead; the walk starts over and reads
    // ahead of its new cursor only.
    google_.clearRequests();
    ASSERT_EQ(call("ZORV_GetFirstRecord"), ids_[0]);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(call("ZORV_GetRecordCount"), "50");
    for (const Get& get : gets()) EXPECT_THAT(get.position, Le(kMaxInFlight));
}

TEST_P(MailReadAheadTest, AStormOfPushBacksShrinksTheWindowAndTheWalkStillCompletes) {
    ASSERT_EQ(call("ZORV_GetFirstRecord"), ids_[0]);
    for (size_t i = 1; i <= 15; ++i) ASSERT_EQ(call("ZORV_GetNextRecord"), ids_[i]);
    const size_t beforeStorm = google_.requestCount(kGet);
    ASSERT_THAT(mostInFlight(gets()), Gt(4u)) << "the window never opened";

    constexpr int kStorm = 6;
    google_.injectFault(kGet, fake::Fault::httpStatus(429).withHeader("Retry-After", "1"), kStorm);
    for (size_t i = 16; i < kMessages; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(call("ZORV_GetNextRecord"), ids_[i]);
        EXPECT_EQ(errorText(), kSuccessText);
    }
    EXPECT_EQ(call("ZORV_GetNextRecord"), "END");
    EXPECT_TRUE(google_.allFaultsHit());

    // Up to two more of the eight gets out at the storm, and up to two sent
    // as those were answered before the push-backs were, came in under the
    // full window; the gets after them waited for the pause the service
    // asked for and went out under a window of half at most.
    const std::vector<Get> walked = gets();
    const size_t afterStorm = beforeStorm + kStorm + 4;
    ASSERT_GT(walked.size(), afterStorm + 4);
    for (size_t i = afterStorm; i < afterStorm + 4; ++i) EXPECT_THAT(walked[i].inFlight, Le(4u));
    std::set<size_t> positions;
    for (const Get& get : walked) positions.insert(get.position);
    EXPECT_EQ(positions.size(), kMessages);
}

// A message read ahead whose labels the script then changes is not answered
// from the copy read before the change.
TEST_P(MailReadAheadTest, AMessageSavedAheadOfTheCursorIsFetchedAfresh) {
    ASSERT_EQ(call("ZORV_GetFirstRecord"), ids_[0]);
    ASSERT_EQ(call("ZORV_GetNextRecord"), ids_[1]);
    // The loop turns while the count comes: messages 3 and on are read ahead.
    ASSERT_EQ(call("ZORV_GetRecordCount"), "50");
    const auto getsOfThird = [&] {
        size_t found = 0;
        for (const Get& get : gets()) found += get.position == 2 ? 1 : 0;
        return found;
    };
    ASSERT_EQ(getsOfThird(), 1u) << "message 3 was not read ahead";
    ASSERT_EQ(callWith("ZORV_OpenRecord", {ids_[2], "mail"}), "0");
    ASSERT_EQ(callWith("ZORV_SetFieldValue", {"labelids", "STARRED"}), "0");
    ASSERT_EQ(call("ZORV_SaveRecord"), ids_[2]) << errorText();

    ASSERT_EQ(call("ZORV_GetNextRecord"), ids_[2]);
    EXPECT_EQ(call("ZORV_GetFieldValue", {"labelids"}), "INBOX\nSTARRED");
    // Read ahead, opened by the script, fetched afresh by the walk.
    EXPECT_EQ(getsOfThird(), 3u);
}

// A thread of its own that runs each piece of work handed to it while the
// caller waits, as one of FileMaker Server's threads runs a call.
class CallThread {
public:
    CallThread() : thread_([this] { serve(); }) {}
    ~CallThread() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    CallThread(const CallThread&) = delete;
    CallThread& operator=(const CallThread&) = delete;

    void run(std::function<void()> work) {
        std::unique_lock lock(mutex_);
        work_ = std::move(work);
        changed_.notify_all();
        changed_.wait(lock, [this] { return !work_; });
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return ended_ || work_; });
            if (!work_) return;
            work_();
            work_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> work_;
    bool ended_ = false;
    std::thread thread_;
};

// FileMaker Server runs each call on whichever of its threads is free. A walk
// begun on one thread and carried on by others delivers every message once,
// in order, each with a true record, and no call waits on the gets another
// thread read ahead (which only that thread's loop could complete).
TEST_P(MailReadAheadTest, AWalkCarriedOnByOtherThreadsDeliversEveryMessage) {
    enum class Threads { oneOther, newPerCall, backAndForth };
    const struct {
        const char* what;
        Threads threads;
    } cases[] = {
        {"on one other thread", Threads::oneOther},
        {"on a new thread per call", Threads::newPerCall},
        {"back and forth", Threads::backAndForth},
    };
    // A call that waited on a get it could not complete would take a whole
    // request's wait: only with the full wait is that far from any healthy call.
    const auto wholeWait = requestWait();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Read ahead here, on this thread's loop.
        ASSERT_EQ(call("ZORV_GetFirstRecord"), ids_[0]) << errorText();
        CallThread other;
        std::vector<std::string> answers;
        std::vector<std::string> expected;
        std::chrono::steady_clock::duration longest{};
        for (size_t i = 1; i <= kMessages; ++i) {
            std::string answer;
            const auto step = [&] {
                const auto start = std::chrono::steady_clock::now();
                answer = call("ZORV_GetNextRecord");
                longest = std::max(longest, std::chrono::steady_clock::now() - start);
                answer += " " + errorText();
            };
            if (c.threads == Threads::newPerCall) {
                std::thread(step).join();
            } else if (c.threads == Threads::oneOther || i % 2 == 1) {
                other.run(step);
            } else {
                step();
            }
            answers.push_back(answer);
            expected.push_back((i < kMessages ? ids_[i] : "END") + " " + kSuccessText);
        }
        EXPECT_THAT(answers, ElementsAreArray(expected));
        if (wholeWait >= 10s) {
            EXPECT_LT(longest, wholeWait / 2);
        }
    }
}

// A walk whose calls change threads every two steps, with no answer to any
// get read ahead while it does: each change cancels the gets the other thread
// read ahead, so they do not stay out at the service beside the new thread's,
// and a message given up is not read ahead again: read ahead once, then
// fetched by the cursor, never asked for a third time.
TEST_P(MailReadAheadTest, AWalkChangingThreadsCancelsTheGetsItGivesUp) {
    constexpr size_t kSteady = 16;  // walked on one thread first: the window opens
    ASSERT_EQ(call("ZORV_GetFirstRecord"), ids_[0]) << errorText();
    for (size_t i = 1; i < kSteady; ++i) ASSERT_EQ(call("ZORV_GetNextRecord"), ids_[i]);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(call("ZORV_GetRecordCount"), "50");
    ASSERT_THAT(mostInFlight(gets()), Gt(4u)) << "the window never opened";
    // The first get of every message not asked for yet is held: only the one
    // read ahead, since the cursor's own comes second.
    std::set<size_t> asked;
    for (const Get& get : gets()) asked.insert(get.position);
    for (size_t i = kSteady; i < kMessages; ++i) {
        if (!asked.contains(i))
            google_.injectFault(kGet, fake::Fault::unanswered().forResource(ids_[i]));
    }
    const size_t from = gets().size();

    // After the second step on a thread, that thread turns its loop (as the
    // script goes on) until the gets it read ahead are out at the service.
    const auto readAheadOut = [&](size_t cursor) {
        const size_t last = std::min(cursor + kMaxInFlight, kMessages - 1);
        for (int turn = 0; turn < 100; ++turn) {
            std::set<size_t> out;
            for (const Get& get : gets()) out.insert(get.position);
            bool allOut = true;
            for (size_t i = cursor + 1; i <= last; ++i) allOut = allOut && out.contains(i);
            if (allOut) return;
            ASSERT_EQ(call("ZORV_GetRecordCount"), "50");
        }
    };
    CallThread other;
    std::vector<std::string> answers;
    std::vector<std::string> expected;
    for (size_t i = kSteady; i <= kMessages; ++i) {
        std::string answer;
        const auto step = [&] {
            answer = call("ZORV_GetNextRecord") + " " + errorText();
            if (i % 2 == 1 && i < kMessages) readAheadOut(i);
        };
        if ((i / 2) % 2 == 0) {
            other.run(step);
        } else {
            step();
        }
        answers.push_back(answer);
        expected.push_back((i < kMessages ? ids_[i] : "END") + " " + kSuccessText);
    }
    EXPECT_THAT(answers, ElementsAreArray(expected));
    EXPECT_TRUE(google_.allFaultsHit()) << "a message was not read ahead";

    const std::vector<Get> walked = gets();
    EXPECT_THAT(mostInFlight(walked, from), Le(kMaxInFlight));
    std::map<size_t, size_t> asks;
    for (const Get& get : walked) ++asks[get.position];
    for (const auto& [position, count] : asks) EXPECT_THAT(count, Le(2u)) << position;
    google_.releaseHeld();
}

// The same walk through fmhost, which runs each call on a new thread as a
// server does when asked to: every message, in order, with a clear record.
TEST_P(MailReadAheadTest, FmhostWithAThreadPerCallWalksEveryMessage) {
    std::string script = "ZORV_LoadSession(\"" + demoSession() +
                         "\")\nZORV_OpenFolder(\"INBOX\"; \"mail\")\nZORV_GetFirstRecord\n"
                         "ZORV_GetLastError\n";
    std::vector<std::string> expected = {"0", "0", ids_[0], kSuccessText};
    for (size_t i = 1; i <= kMessages; ++i) {
        script += "ZORV_GetNextRecord\nZORV_GetLastError\n";
        expected.push_back(i < kMessages ? ids_[i] : "END");
        expected.push_back(kSuccessText);
    }
    const std::string path = folder_ + "/walk.fmh";
    hosttest::writeFile(path, script);
    const hosttest::RunResult run = hosttest::runProgram(
        BRISVANE_BIN_DIR "/fmhost",
        {"--bundle", bundlePath(edition()), "--app-kind", std::to_string(edition().hostKind),
         "--thread-per-call", "--json", path});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> answers;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        answers.push_back(nlohmann::json::parse(line).value("text", "<none>"));
    }
    EXPECT_THAT(answers, ElementsAreArray(expected));
}

INSTANTIATE_TEST_SUITE_P(Editions, MailReadAheadTest, ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

// The server edition sends the session's token with every get read ahead;
// when Google stops taking it, the walk renews it once on the path every
// request takes, and the gets read ahead from then on carry the new one.
class ServerReadAheadTest : public MailReadAheadTest {};

TEST_P(ServerReadAheadTest, ARefusedTokenIsRenewedOnceAndTheReadAheadCarriesTheNewOne) {
    ASSERT_EQ(call("ZORV_GetFirstRecord"), ids_[0]);
    const int refreshesBefore = google_.oauth().grantCount("refresh_token");
    google_.oauth().expireAccessTokensAfter(4);
    for (size_t i = 1; i < kMessages; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(call("ZORV_GetNextRecord"), ids_[i]) << errorText();
    }
    EXPECT_EQ(google_.oauth().grantCount("refresh_token"), refreshesBefore + 1);
    const auto sent = google_.requests(kGet);
    const std::string first = sent.front().header("Authorization").value_or("");
    const std::string last = sent.back().header("Authorization").value_or("");
    EXPECT_EQ(first, std::string("Bearer ") + fake::kDemoAccessToken);
    EXPECT_NE(last, first);
    // The last ten were all read ahead after the renewal, with its token.
    for (size_t i = sent.size() - 10; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].header("Authorization"), last);
}

INSTANTIATE_TEST_SUITE_P(Server, ServerReadAheadTest, ::testing::Values(&kServer),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace brisvane::testing

namespace brisvane::testing {
namespace {

// The desktop refreshes on the loop of the thread that needs the token. The
// token enters its last minute as a walk reads ahead on one thread, so a get
// read ahead there starts a refresh that only that thread's loop can finish.
// The calls another thread makes next refresh on their own loop and never
// wait for it: every answer true, every message fetched once.
class DesktopReadAheadTest : public MailReadAheadTest {};

TEST_P(DesktopReadAheadTest, ARefreshStartedAheadOnOneThreadHoldsNoCallOnAnother) {
    const std::string firstLabel = call("ZORV_GetFirstFolder", {"mail"});
    ASSERT_EQ(errorText(), kSuccessText);
    const struct {
        const char* what;
        std::vector<std::string> first;  // on the other thread, before any walk
        std::string answer;
        bool walks;
    } cases[] = {
        {"the walk goes on", {}, "", true},
        {"a count, then the walk", {"ZORV_GetRecordCount"}, std::to_string(kMessages), true},
        {"a folder walk", {"ZORV_GetFirstFolder", "mail"}, firstLabel, false},
    };
    constexpr const char* kShortLived = "short-lived-access-token";
    const fake::Fault inItsLastMinute = fake::Fault::body(std::string(R"({"access_token":")") +
                                                          kShortLived + R"(","expires_in":30})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0") << errorText();
        google_.oauth().expireAccessTokens();
        google_.oauth().addAccessToken(kShortLived);
        // The refreshes for the refused list and for the cursor's own get
        // bring a token in its last minute, so the gets read ahead at the end
        // of the call start a refresh on that thread's loop, which then no
        // longer runs: whether its request left or not, it never completes.
        google_.injectFault("oauth2.token", inItsLastMinute, 2);
        google_.clearRequests();

        std::vector<std::string> answers;
        std::vector<std::string> expected;
        {
            CallThread reader;
            reader.run([&] { answers.push_back(call("ZORV_GetFirstRecord")); });
            expected.push_back(ids_[0]);

            CallThread other;
            other.run([&] {
                if (!c.first.empty()) {
                    answers.push_back(
                        callWith(c.first.front(), {c.first.begin() + 1, c.first.end()}) + " " +
                        errorText());
                    expected.push_back(c.answer + " " + kSuccessText);
                }
                for (size_t i = 1; c.walks && i <= kMessages; ++i) {
                    answers.push_back(call("ZORV_GetNextRecord") + " " + errorText());
                    expected.push_back((i < kMessages ? ids_[i] : "END") + " " + kSuccessText);
                }
            });
        }
        EXPECT_THAT(answers, ElementsAreArray(expected));
        std::vector<size_t> fetched(kMessages);
        for (const Get& get : gets()) ++fetched[get.position];
        EXPECT_THAT(fetched, ::testing::Each(::testing::Le(1u)));
        if (c.walks) {
            EXPECT_THAT(fetched, ::testing::Each(1u));
        }
        google_.clearFaults();
    }
}

INSTANTIATE_TEST_SUITE_P(Desktop, DesktopReadAheadTest, ::testing::Values(&kDesktop),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace brisvane::testing
