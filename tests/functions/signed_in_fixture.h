// A desktop bundle signed in with the emulator's demo session, over a small
// mailbox the test fills, with the emulator's request log at hand.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/base64.h"
#include "testing/fake_google/demo_people.h"
#include "testing/fake_google/demo_tokens.h"
#include "tests/functions/function_test.h"

namespace brisvane::testing {

inline constexpr const char* kSuccessText = "Message: Success\r\nCode: 0";

// A plain-text mail sent on the given day of January 2025.
inline std::string mailOn(int day, const std::string& subject,
                          const std::string& from = "Ann Smith <ann@example.com>") {
    return "From: " + from + "\r\nTo: Jordan <me@example.com>\r\nSubject: " + subject +
           "\r\nDate: " + std::to_string(day) +
           " Jan 2025 09:00:00 +0000\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nHello.\r\n";
}

// A session string the emulator accepts.
inline std::string demoSession() {
    return text::base64Encode(std::string("session_source=WIN&{\"access_token\":\"") +
                              fake::kDemoAccessToken + "\",\"refresh_token\":\"" +
                              fake::kDemoRefreshToken + "\"}");
}

class SignedInFunctionTest : public FunctionTest {
public:
    // A call given as its function's name and then its arguments (public:
    // a test's table of flows calls it).
    std::string run(const std::vector<std::string>& call) {
        return callWith(call.front(), {call.begin() + 1, call.end()});
    }
    // A call that must answer "0".
    void step(const std::vector<std::string>& call) {
        ASSERT_EQ(run(call), "0") << call.front() << ": " << errorText();
    }

protected:
    void SetUp() override {
        FunctionTest::SetUp();
        ASSERT_EQ(loadSession(demoSession()), "0") << errorText();
    }

    // A call whose arguments are made at run time.
    std::string callWith(const std::string& function, const std::vector<std::string>& args) {
        std::vector<Value> values;
        for (const std::string& arg : args) values.push_back(Value::text(arg));
        return host_->call(function, values).text();
    }

    // The IDs of the messages under the label, newest first, as Gmail lists them.
    std::vector<std::string> messageIdsUnder(const std::string& labelId) {
        std::vector<std::string> ids;
        for (const auto& message : google_.gmail().messagesNewestFirst()) {
            if (message.hasLabel(labelId)) ids.push_back(message.id);
        }
        return ids;
    }

    // Calls `function` until it answers "END" (at most `limit` times): the answers before.
    std::vector<std::string> walk(const std::string& function, size_t limit = 50) {
        std::vector<std::string> answers;
        for (std::string answer = call(function); answer != "END" && answers.size() < limit;
             answer = call(function)) {
            answers.push_back(answer);
        }
        return answers;
    }

    // The q parameter of the last message list sent; "<none>" without one.
    std::string lastSearch() {
        const auto lists = google_.requests("gmail.users.messages.list");
        if (lists.empty()) return "<no list>";
        return lists.back().queryValue("q").value_or("<none>");
    }
};

// Signed in over one record of each kind: a mail in the inbox, an event on the
// primary calendar, the demo people, and a task in a list of its own.
class OneOfEachFunctionTest : public SignedInFunctionTest {
public:
    std::string mailId_, primary_, eventId_, taskList_, taskId_;

protected:
    void SetUp() override {
        SignedInFunctionTest::SetUp();
        mailId_ = google_.gmail().addMessage(mailOn(3, "Hello"), {"INBOX"});
        primary_ = google_.calendar().primaryId();
        eventId_ = google_.calendar().addEvent(primary_,
                                               {{"summary", "Review"},
                                                {"start", {{"dateTime", "2025-01-06T10:00:00Z"}}},
                                                {"end", {{"dateTime", "2025-01-06T11:00:00Z"}}}});
        fake::loadDemoPeople(google_.people());
        taskList_ = google_.tasks().addList("Errands");
        fake::TasksStore::NewTask task;
        task.title = "Post";
        taskId_ = google_.tasks().addTask(taskList_, task);
    }
};

}  // namespace brisvane::testing
