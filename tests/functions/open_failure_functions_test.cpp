// ZORV_OpenFolder and ZORV_OpenRecord of every service, in both editions,
// against every way a request can fail: only what says there is no such
// object (Google's 404, its 400 for an ID it cannot take, nothing found, an ID
// of no form the service takes) reads as an invalid ID; an outage reads as it
// does everywhere else, so a script never takes a folder or record for gone
// while Google is down.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <tuple>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

constexpr const char* kError = "!!ERROR!!";
constexpr const char* kFamily = "contactGroups/2f6a19c49e3779b1";
constexpr const char* kMaria = "people/c7000000000001000003";

class OpenFailureTest;

// One open: the call, the request that meets the fault, and what goes before.
struct Open {
    const char* name;
    const char* method;
    bool folder;
    std::function<void(OpenFailureTest&)> prepare;
    std::function<std::vector<std::string>(OpenFailureTest&, const std::string& id)> call;
    std::function<std::string(OpenFailureTest&)> id;
    const char* idPrefix;  // what an ID of the service starts with
};

class OpenFailureTest : public OneOfEachFunctionTest {
protected:
    // A fresh engine signed in again: nothing opened before is current.
    void restart() {
        reinitialise();
        ASSERT_EQ(loadSession(demoSession()), "0") << errorText();
    }
};

std::vector<Open> opens() {
    using T = OpenFailureTest;
    auto none = [](T&) {};
    auto folder = [](const char* type) {
        return [type](T&, const std::string& id) {
            return std::vector<std::string>{"ZORV_OpenFolder", id, type};
        };
    };
    auto record = [](const char* type) {
        return [type](T&, const std::string& id) {
            return std::vector<std::string>{"ZORV_OpenRecord", id, type};
        };
    };
    return {
        {"mail folder", "gmail.users.labels.get", true, none, folder("mail"),
         [](T&) { return std::string("INBOX"); }, ""},
        {"calendar folder", "calendar.calendars.get", true, none, folder("calendar"),
         [](T& t) { return t.primary_; }, ""},
        {"contact folder", "people.contactGroups.get", true, none, folder("contact"),
         [](T&) { return std::string(kFamily); }, "contactGroups/"},
        {"task folder", "tasks.tasklists.get", true, none, folder("task"),
         [](T& t) { return t.taskList_; }, ""},
        {"mail record", "gmail.users.messages.get", false, none, record("mail"),
         [](T& t) { return t.mailId_; }, ""},
        // In the calendar opened before.
        {"calendar record", "calendar.events.get", false,
         [](T& t) {
             t.step({"ZORV_OpenFolder", t.primary_, "calendar"});
         },
         record("calendar"), [](T& t) { return t.eventId_; }, ""},
        // Searched for through every calendar of the list.
        {"event record", "calendar.events.get", false, none, record("event"),
         [](T& t) { return t.eventId_; }, ""},
        {"contact record", "people.people.get", false, none, record("contact"),
         [](T&) { return std::string(kMaria); }, "people/"},
        {"task record", "tasks.tasks.get", false,
         [](T& t) {
             t.step({"ZORV_OpenFolder", t.taskList_, "task"});
         },
         record("task"), [](T& t) { return t.taskId_; }, ""},
    };
}

void PrintTo(const Open& open, std::ostream* out) {
    *out << open.name;
}

struct FaultCase {
    const char* name;
    fake::Fault fault;
    int times;  // enough for every retry the service may make
    std::string code;
    std::string message;  // the start of the record's message; "" for any
};

std::vector<FaultCase> faultCases() {
    return {
        {"500", fake::Fault::httpStatus(500, "Backend Error"), 5, "500", "Backend Error"},
        {"503", fake::Fault::httpStatus(503, "Service unavailable"), 5, "503",
         "Service unavailable"},
        {"429", fake::Fault::httpStatus(429, "Too many requests"), 5, "429", "Too many requests"},
        {"403 rate limit", fake::Fault::httpStatus(403, "Rate Limit Exceeded"), 1, "403",
         "Rate Limit Exceeded"},
        {"redirect",
         fake::Fault::httpStatus(302, "Moved").withHeader("Location", "http://127.0.0.1:9/x"), 1,
         "302", "Moved"},
        {"malformed body", fake::Fault::malformedBody(), 1, "-1017", ""},
        {"empty body", fake::Fault::emptyBody(), 1, "-1017", ""},
        {"cut-off body", fake::Fault::cutOff(), 5, "-1005", ""},
        {"dropped connection", fake::Fault::drop(), 10, "-1005", ""},
        // Not the item asked for: an answer without its ID.
        {"no ID", fake::Fault::body("{}"), 1, "-1017",
         "The service's answer could not be read as JSON."},
        {"members but no ID", fake::Fault::body(R"({"etag":"e1","kind":"x"})"), 1, "-1017",
         "The service's answer could not be read as JSON."},
    };
}

using Cell = std::tuple<Open, const EditionCase*>;

class OpenFailures : public OpenFailureTest, public ::testing::WithParamInterface<Cell> {
protected:
    const EditionCase& edition() const override { return *std::get<1>(GetParam()); }
    const Open& open() const { return std::get<0>(GetParam()); }

    std::string invalidId() const {
        return std::string("Message: Invalid ") + (open().folder ? "folder" : "record") +
               " ID specified.\r\nCode: -16003\r\nExtended: " +
               (open().folder ? "OpenFolder" : "OpenRecord");
    }

    // The open of `id` after a fresh start, with `fault` planned for its request.
    std::string openMeeting(const std::string& id, std::optional<fake::Fault> fault, int times) {
        restart();
        open().prepare(*this);
        google_.clearRequests();
        if (fault) google_.injectFault(open().method, *fault, times);
        return run(open().call(*this, id));
    }
};

TEST_P(OpenFailures, OnlyWhatSaysNoSuchObjectIsAnInvalidId) {
    const std::string id = open().id(*this);
    ASSERT_EQ(openMeeting(id, std::nullopt, 0), "0") << errorText();

    // No such object: Google's 404, its 400 for an ID it cannot take.
    for (const int status : {404, 400}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(openMeeting(id, fake::Fault::httpStatus(status), 1), kError);
        EXPECT_EQ(errorText(), invalidId());
    }

    for (const FaultCase& fc : faultCases()) {
        SCOPED_TRACE(fc.name);
        EXPECT_EQ(openMeeting(id, fc.fault, fc.times), kError);
        EXPECT_EQ(errorCode(), fc.code) << errorText();
        EXPECT_THAT(errorText(), ::testing::StartsWith("Message: " + fc.message));
        google_.clearFaults();
    }

    {
        SCOPED_TRACE("unanswered");
        EXPECT_EQ(openMeeting(id, fake::Fault::unanswered(), 1), kError);
        google_.releaseHeld();
        EXPECT_EQ(errorText(),
                  std::string("Message: The request timed out.\r\nCode: -1001\r\nExtended: ") +
                      (open().folder ? "OpenFolder" : "OpenRecord"));
    }
    // Too long for a URL whatever its form: refused before anything is sent.
    const std::string longTail(20000, 'x');
    for (const std::string& tooLong : {open().idPrefix + longTail, "bogus" + longTail}) {
        SCOPED_TRACE("an ID too long for a URL: " + tooLong.substr(0, 8));
        EXPECT_EQ(openMeeting(tooLong, std::nullopt, 0), kError);
        EXPECT_EQ(errorCode(), "-1000") << errorText();
        EXPECT_EQ(google_.requestCount(open().method), 0u);
    }
}

// Google refuses the token, then its refresh: there is no valid sign-in.
TEST_P(OpenFailures, ARefusedSignInIsNotAnInvalidId) {
    open().prepare(*this);
    google_.oauth().expireAccessTokens();
    google_.oauth().revokeRefreshToken(fake::kDemoRefreshToken);
    EXPECT_EQ(run(open().call(*this, open().id(*this))), kError);
    EXPECT_EQ(errorCode(), "-16001") << errorText();
}

// Opened once first: the desktop edition's first request refreshes the
// token, and a refresh that cannot connect is a failed sign-in.
TEST_P(OpenFailures, ARefusedConnectionIsNotAnInvalidId) {
    open().prepare(*this);
    ASSERT_EQ(run(open().call(*this, open().id(*this))), "0") << errorText();
    google_.stop();
    EXPECT_EQ(run(open().call(*this, open().id(*this))), kError);
    EXPECT_EQ(errorCode(), "-1004") << errorText();
}

INSTANTIATE_TEST_SUITE_P(Opens, OpenFailures,
                         ::testing::Combine(::testing::ValuesIn(opens()),
                                            ::testing::Values(&kDesktop, &kServer)),
                         [](const ::testing::TestParamInfo<Cell>& info) {
                             std::string name = std::get<0>(info.param).name;
                             name += std::string("_") + std::get<1>(info.param)->name;
                             return testNameOf(name);
                         });

class EventOpens : public OpenFailureTest,
                   public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }
};

// An event answer that cannot be read is that failure, in the calendar
// opened before and in the search through every calendar alike.
TEST_P(EventOpens, AnUnreadableEventAnswerIsUnreadable) {
    for (const bool inOpenedCalendar : {true, false}) {
        for (const char* body : {R"({"id":"x","sequence":1.5})", "no JSON at all"}) {
            SCOPED_TRACE(std::string(inOpenedCalendar ? "opened calendar " : "search ") + body);
            restart();
            if (inOpenedCalendar) step({"ZORV_OpenFolder", primary_, "calendar"});
            google_.injectFault("calendar.events.get", fake::Fault::body(body));
            EXPECT_EQ(run({"ZORV_OpenRecord", eventId_, "event"}), kError);
            EXPECT_EQ(errorCode(), "-1017") << errorText();
        }
    }
}

// The search passes over a calendar that does not hold the event, but not
// over one that failed: the event may be there.
TEST_P(EventOpens, TheSearchReportsACalendarThatFailed) {
    const std::string team = google_.calendar().addCalendar("Team");
    const std::string teamEvent =
        google_.calendar().addEvent(team, {{"summary", "Standup"},
                                           {"start", {{"dateTime", "2025-01-07T09:00:00Z"}}},
                                           {"end", {{"dateTime", "2025-01-07T09:15:00Z"}}}});
    // Not retried: the first calendar's request alone meets it.
    const auto refused = fake::Fault::httpStatus(403, "Rate Limit Exceeded");
    google_.injectFault("calendar.events.get", refused);
    EXPECT_EQ(run({"ZORV_OpenRecord", eventId_, "event"}), kError);
    EXPECT_THAT(errorText(), ::testing::StartsWith("Message: Rate Limit Exceeded\r\nCode: 403"));
    EXPECT_EQ(google_.requestCount("calendar.events.get"), 2u);

    // A failed calendar does not hide the event held by another.
    google_.injectFault("calendar.events.get", refused);
    EXPECT_EQ(run({"ZORV_OpenRecord", teamEvent, "event"}), "0") << errorText();
    EXPECT_EQ(errorText(), kSuccessText);

    EXPECT_EQ(run({"ZORV_OpenRecord", "nosuchevent", "event"}), kError);
    EXPECT_EQ(errorText(),
              "Message: Invalid record ID specified.\r\nCode: -16003\r\nExtended: OpenRecord");
}

// One call, one wait: calendars whose event requests never answer cost the
// search one wait between them, and the call answers the time-out once.
TEST_P(EventOpens, TheSearchThroughEveryCalendarSharesOneWait) {
    google_.calendar().addCalendar("Team");
    google_.calendar().addCalendar("Home");
    google_.injectFault("calendar.events.get", fake::Fault::unanswered(), 3);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run({"ZORV_OpenRecord", "nosuchevent", "event"}), kError);
    const auto took = std::chrono::steady_clock::now() - start;
    google_.releaseHeld();
    EXPECT_EQ(errorText(),
              "Message: The request timed out.\r\nCode: -1001\r\nExtended: OpenRecord");
    EXPECT_EQ(google_.requestCount("calendar.events.get"), 1u);
    EXPECT_LT(took, 2 * requestWait());
    google_.clearFaults();
}

INSTANTIATE_TEST_SUITE_P(Editions, EventOpens, ::testing::Values(&kDesktop, &kServer),
                         [](const ::testing::TestParamInfo<const EditionCase*>& info) {
                             return std::string(info.param->name);
                         });

using ContactOpens = EventOpens;

// A contact ID of no form People takes (a group's for a person, a person's
// for a group, none at all) names nothing it holds: an invalid ID, found
// without asking.
TEST_P(ContactOpens, AnIdOfNoContactFormIsAnInvalidId) {
    struct Case {
        const char* function;
        const char* id;
        const char* invalid;
    };
    constexpr const char* kInvalidFolder =
        "Message: Invalid folder ID specified.\r\nCode: -16003\r\nExtended: OpenFolder";
    constexpr const char* kInvalidRecord =
        "Message: Invalid record ID specified.\r\nCode: -16003\r\nExtended: OpenRecord";
    const Case cases[] = {
        {"ZORV_OpenFolder", "bogus", kInvalidFolder},
        {"ZORV_OpenFolder", "people/c1", kInvalidFolder},
        {"ZORV_OpenFolder", "contactGroups/", kInvalidFolder},
        {"ZORV_OpenFolder", "contactGroups/a/b", kInvalidFolder},
        {"ZORV_OpenRecord", "bogus", kInvalidRecord},
        {"ZORV_OpenRecord", "contactGroups/x", kInvalidRecord},
        {"ZORV_OpenRecord", "people/", kInvalidRecord},
        {"ZORV_OpenRecord", "people/c1/x", kInvalidRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.id);
        EXPECT_EQ(run({c.function, c.id, "contact"}), kError);
        EXPECT_EQ(errorText(), c.invalid);
    }
    EXPECT_EQ(google_.requestCount("people.contactGroups.get"), 0u);
    EXPECT_EQ(google_.requestCount("people.people.get"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Editions, ContactOpens, ::testing::Values(&kDesktop, &kServer),
                         [](const ::testing::TestParamInfo<const EditionCase*>& info) {
                             return std::string(info.param->name);
                         });

}  // namespace
}  // namespace brisvane::testing
