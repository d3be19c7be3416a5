// Every flow through the host against every network fault the emulator can
// play, as one table: each cell runs a flow on a fresh engine while the flow's
// request meets the fault, and checks what must hold whatever the fault is —
// the call comes back after its wait (with room for a slow machine, not for
// waits over and over or an endless one), a request that may not be repeated
// reaches the service at most once (twice only after a 429, which says the
// first was not processed), and a failure is never answered as a success: the
// answer is the flow's failure value with an error record, the flow's
// time-out result with the time-out's record when the answer comes later than
// the wait (or never, or a byte at a time), or the right value only after a
// retry that the rules allow.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <tuple>

#include "platform/text/base64.h"
#include "tests/functions/compose_support.h"
#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

constexpr const char* kError = "!!ERROR!!";
constexpr const char* kMaria = "people/c7000000000001000003";
constexpr const char* kFamily = "contactGroups/2f6a19c49e3779b1";

// What a call may take beyond its request's wait: a loaded machine, a
// sanitizer build, the requests of a flow that meet no fault.
constexpr std::chrono::milliseconds kMargin{1500};

struct FaultCase {
    const char* name;
    fake::Fault fault;
    int times;
    bool late = false;         // the answer comes after the wait
    bool unprocessed = false;  // the service says it did not process the request
    // The server edition's token refresh is a synchronous exchange bounded by
    // its own two minutes, not by the request wait: such a fault there
    // outlasts the wait until that exchange is bounded by it too.
    bool outlastsServerRefresh = false;
    bool createsOnly = false;  // met by the flows that create or save alone
    // Held until the call has given up, then answered.
    bool answeredOnceGivenUp = false;
};

// An answer nested far deeper than anything Google sends, with a member after
// the deep one.
std::string deeplyNested() {
    constexpr int kDepth = 10000;
    return R"({"items":)" + std::string(kDepth, '[') + std::string(kDepth, ']') + R"(,"x":1})";
}

// A JSON the service would never answer: members every flow reads, each of a
// type no reader may take.
const char* const kWrongTypes =
    R"({"id":5,"threadId":[],"labelIds":"INBOX","payload":"text","raw":7,"messages":{"id":1},)"
    R"("labels":7,"items":"x","connections":3,"contactGroups":1,"resourceName":9,)"
    R"("title":[],"summary":{},"size":"big","data":11,"attachmentId":[],"etag":2,)"
    R"("access_token":5,"expires_in":"soon","token_type":1,"refresh_token":[]})";

std::vector<FaultCase> faultCases(std::chrono::milliseconds wait) {
    return {
        // A refused token: Google did nothing, and the server edition sends
        // the request once more with a renewed token.
        {"401 once", fake::Fault::httpStatus(401), 1, false, true},
        {"401 always", fake::Fault::httpStatus(401), 6, false, true},
        {"429 with Retry-After", fake::Fault::httpStatus(429).withHeader("Retry-After", "1"), 1,
         false, true},
        {"500", fake::Fault::httpStatus(500), 1},
        {"503", fake::Fault::httpStatus(503), 1},
        {"malformed JSON", fake::Fault::malformedBody(), 1},
        {"empty body", fake::Fault::emptyBody(), 1},
        {"wrong types", fake::Fault::body(kWrongTypes), 1},
        // Two, for a transfer library that re-sends on a reused connection.
        {"dropped connection", fake::Fault::drop(), 2},
        {"cut-off body", fake::Fault::cutOff(), 1},
        {"answer later than the wait", fake::Fault::unanswered(), 1, true, false, false, false,
         true},
        // Held until the emulator stops.
        {"never answering", fake::Fault::delayed(std::chrono::hours(1)), 1, true, false, true},
        // Status and headers at once, then a byte every fifth of the wait.
        {"dripping", fake::Fault::drip(wait / 5), 1, true, false, true},
        {"deep nesting", fake::Fault::body(deeplyNested()), 1},
        // Google's error object, but with a success status.
        {"2xx error object",
         fake::Fault::body(
             R"({"error":{"code":403,"message":"Denied.","status":"PERMISSION_DENIED"}})"),
         1},
        // A create answered with an object that is not the created resource.
        {"2xx non-resource", fake::Fault::body("{}"), 1, false, false, false, true},
    };
}

class FaultMatrixTest;

struct Flow {
    const char* name;
    const char* method;  // the request that meets the fault
    bool repeatable;
    std::function<void(FaultMatrixTest&)> prepare;  // steps before, without faults
    std::function<std::string(FaultMatrixTest&)> act;
    std::function<bool(FaultMatrixTest&, const std::string&)> succeeded;
    std::string timedOut;  // the flow's answer when its request is not answered in time
    int slices = 60;       // the wait of its request; the contact-group list waits twice as long
};

class FaultMatrixTest : public OneOfEachFunctionTest {
public:
    std::string firstLabel() { return google_.gmail().labels().front().id; }
    void expireAccessTokens() { google_.oauth().expireAccessTokens(); }

    std::string attachedId_;
    std::string savedPath() const { return folder_ + "/saved.pdf"; }

protected:
    void SetUp() override {
        OneOfEachFunctionTest::SetUp();
        std::filesystem::create_directories(documentsFolder());
        attachedId_ = google_.gmail().addMessage(mailWithAttachment(), {"INBOX"});
    }

    static std::string mailWithAttachment() {
        return "From: Ann <ann@example.com>\r\nTo: me@example.com\r\nSubject: Invoice\r\n"
               "Date: Mon, 6 Jan 2025 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
               "--m\r\nContent-Type: text/plain\r\n\r\nSee the invoice.\r\n"
               "--m\r\nContent-Type: application/pdf\r\n"
               "Content-Disposition: attachment; filename=\"invoice.pdf\"\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n" +
               text::base64EncodeLines("%PDF-1.4\n" + std::string(600, 'x')) + "\r\n--m--\r\n";
    }
};

bool isMessageId(const std::string& answer) {
    return !answer.empty() && answer.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::vector<Flow> flows() {
    using T = FaultMatrixTest;
    auto none = [](T&) {};
    auto newMail = [](T& t) {
        t.step({"ZORV_OpenFolder", "INBOX", "mail"});
        t.step({"ZORV_NewRecord"});
        t.step({"ZORV_SetFieldValue", "to", "bob@example.com"});
        t.step({"ZORV_SetFieldValue", "subject", "Once only"});
    };
    return {
        {"mail folder walk", "gmail.users.labels.list", true, none,
         [](T& t) {
             return t.run({"ZORV_GetFirstFolder", "mail"});
         },
         [](T& t, const std::string& a) { return a == t.firstLabel(); }, kError},
        {"mail record walk", "gmail.users.messages.get", true,
         [](T& t) {
             t.step({"ZORV_OpenFolder", "INBOX", "mail"});
         },
         [](T& t) { return t.run({"ZORV_GetFirstRecord"}); },
         [](T& t, const std::string& a) { return a == t.attachedId_; }, kError},
        {"mail open", "gmail.users.messages.get", true, none,
         [](T& t) {
             return t.run({"ZORV_OpenRecord", t.mailId_, "mail"});
         },
         [](T&, const std::string& a) { return a == "0"; }, ""},
        {"mail field read", "gmail.users.messages.get", true, none,
         [](T& t) {
             t.run({"ZORV_OpenRecord", t.mailId_, "mail"});
             return t.run({"ZORV_GetFieldValue", "subject"});
         },
         [](T&, const std::string& a) { return a == "Hello"; }, ""},
        {"mail label save", "gmail.users.messages.modify", true,
         [](T& t) {
             t.step({"ZORV_OpenRecord", t.mailId_, "mail"});
             t.step({"ZORV_SetFieldValue", "labelids", "STARRED"});
         },
         [](T& t) { return t.run({"ZORV_SaveRecord"}); },
         [](T& t, const std::string& a) { return a == t.mailId_; }, ""},
        {"mail send", "gmail.users.messages.send", false, newMail,
         [](T& t) { return t.run({"ZORV_SaveRecord"}); },
         [](T&, const std::string& a) { return isMessageId(a); }, ""},
        {"mail draft", "gmail.users.messages.insert", false, newMail,
         [](T& t) {
             return t.run({"ZORV_SaveRecord", "dontsend"});
         },
         [](T&, const std::string& a) { return isMessageId(a); }, ""},
        {"attachment save", "gmail.users.messages.attachments.get", true,
         [](T& t) {
             std::filesystem::remove(t.savedPath());
             t.step({"ZORV_OpenRecord", t.attachedId_, "mail"});
         },
         [](T& t) {
             return t.run({"ZORV_SaveAttachment", "no", "0", t.savedPath()});
         },
         [](T& t, const std::string& a) {
             return a == "0" && readWholeText(t.savedPath()).rfind("%PDF-1.4", 0) == 0;
         },
         kError},
        // Expired, so that the server edition too must refresh before it lists.
        {"token refresh", "oauth2.token", true, [](T& t) { t.expireAccessTokens(); },
         [](T& t) {
             return t.run({"ZORV_GetFirstFolder", "mail"});
         },
         [](T& t, const std::string& a) { return a == t.firstLabel(); }, "END"},
        {"calendar walk", "calendar.calendarList.list", true, none,
         [](T& t) {
             return t.run({"ZORV_GetFirstFolder", "calendar"});
         },
         [](T& t, const std::string& a) { return a == t.primary_; }, kError},
        {"calendar open", "calendar.events.get", true, none,
         [](T& t) {
             return t.run({"ZORV_OpenRecord", t.eventId_, "event"});
         },
         [](T&, const std::string& a) { return a == "0"; }, ""},
        {"calendar save", "calendar.events.insert", false,
         [](T& t) {
             t.step({"ZORV_OpenFolder", t.primary_, "calendar"});
             t.step({"ZORV_NewRecord", "calendar"});
             t.step({"ZORV_SetFieldValue", "summary", "Planning"});
             t.step({"ZORV_SetFieldValue", "start", "02-03-2025 10:00 AM"});
             t.step({"ZORV_SetFieldValue", "end", "02-03-2025 11:00 AM"});
         },
         [](T& t) {
             return t.run({"ZORV_SaveRecord", "dontsend"});
         },
         [](T&, const std::string& a) { return !a.empty() && a != kError; }, kError},
        {"contacts walk", "people.contactGroups.list", true, none,
         [](T& t) {
             return t.run({"ZORV_GetFirstFolder", "contact"});
         },
         [](T&, const std::string& a) { return a == "contactGroups/myContacts"; }, kError, 120},
        {"contact open", "people.people.get", true, none,
         [](T& t) {
             return t.run({"ZORV_OpenRecord", kMaria, "contact"});
         },
         [](T&, const std::string& a) { return a == "0"; }, ""},
        {"contact save", "people.people.createContact", false,
         [](T& t) {
             t.step({"ZORV_OpenFolder", kFamily, "contact"});
             t.step({"ZORV_NewRecord", "contact"});
             t.step({"ZORV_SetFieldValue", "givenname", "Quinn"});
         },
         [](T& t) { return t.run({"ZORV_SaveRecord"}); },
         [](T&, const std::string& a) { return a.rfind("people/", 0) == 0; }, kError},
        {"task walk", "tasks.tasklists.list", true, none,
         [](T& t) {
             return t.run({"ZORV_GetFirstFolder", "task"});
         },
         [](T&, const std::string& a) { return !a.empty() && a != kError && a != "END"; }, kError},
        {"task open", "tasks.tasks.get", true,
         [](T& t) {
             t.step({"ZORV_OpenFolder", t.taskList_, "task"});
         },
         [](T& t) {
             return t.run({"ZORV_OpenRecord", t.taskId_, "task"});
         },
         [](T&, const std::string& a) { return a == "0"; }, ""},
        {"task save", "tasks.tasks.insert", false,
         [](T& t) {
             t.step({"ZORV_OpenFolder", t.taskList_, "task"});
             t.step({"ZORV_NewRecord"});
             t.step({"ZORV_SetFieldValue", "Title", "Buy stamps"});
         },
         [](T& t) { return t.run({"ZORV_SaveRecord"}); },
         [](T&, const std::string& a) { return !a.empty() && a != kError; }, kError},
    };
}

void PrintTo(const Flow& flow, std::ostream* out) {
    *out << flow.name;
}

// Every flow in both editions: the server edition sends its requests its own way.
using MatrixCell = std::tuple<Flow, const EditionCase*>;

class FaultMatrix : public FaultMatrixTest, public ::testing::WithParamInterface<MatrixCell> {
protected:
    const EditionCase& edition() const override { return *std::get<1>(GetParam()); }

    // The answer is a success only after a retry or a late answer; a failure
    // carries an error record; an answer later than the wait gives the flow's
    // time-out result with the time-out's record.
    void expectNoFailureAsSuccess(const Flow& flow, const FaultCase& fc, const std::string& answer,
                                  size_t sent) {
        const std::string code = errorCode();
        if (flow.succeeded(*this, answer)) {
            EXPECT_EQ(code, "0") << errorText();
            // A late answer is still the service's answer: the server edition's
            // synchronous token refresh waits for it.
            if (!fc.late) {
                EXPECT_GE(sent, 2u)
                    << "answered as a success without the retry that could make it one";
            }
        } else if (fc.late && answer == flow.timedOut) {
            // The empty answer stays, so a walk to "END" ends; the record
            // says the wait ran out.
            EXPECT_EQ(code, "-1001") << errorText();
        } else {
            EXPECT_EQ(answer, kError);
            EXPECT_NE(code, "0") << "a failure without an error record";
        }
    }
};

TEST_P(FaultMatrix, NoCrashNoHangNothingTwiceNoFailureAsSuccess) {
    const Flow& flow = std::get<0>(GetParam());
    const auto wait = requestWait(flow.slices);
    for (const FaultCase& fc : faultCases(wait)) {
        if (fc.outlastsServerRefresh && &edition() == &kServer &&
            std::string_view(flow.method) == "oauth2.token") {
            continue;
        }
        // Only a create or a save must have an identifier in its answer.
        if (fc.createsOnly && flow.repeatable) continue;
        SCOPED_TRACE(fc.name);
        reinitialise();
        ASSERT_EQ(loadSession(demoSession()), "0");
        flow.prepare(*this);
        if (HasFatalFailure()) return;
        google_.clearRequests();
        google_.injectFault(flow.method, fc.fault, fc.times);

        std::promise<void> ended;
        std::future<void> releaser;
        if (fc.answeredOnceGivenUp) {
            // The server edition's synchronous token refresh never gives up
            // within the wait: it is answered once the wait is over.
            const bool refreshWaits =
                &edition() == &kServer && std::string_view(flow.method) == "oauth2.token";
            releaser = std::async(std::launch::async,
                                  [this, refreshWaits, wait, callEnded = ended.get_future()] {
                                      if (refreshWaits) {
                                          callEnded.wait_for(wait + kMargin / 3);
                                      } else {
                                          callEnded.wait();
                                      }
                                      google_.releaseHeld();
                                  });
        }
        const auto start = std::chrono::steady_clock::now();
        const std::string answer = flow.act(*this);
        const auto took = std::chrono::steady_clock::now() - start;
        ended.set_value();
        if (releaser.valid()) releaser.get();
        const size_t sent = google_.requestCount(flow.method);

        EXPECT_GE(sent, 1u) << "the fault was never met";
        // Generous for a slow machine: a call that waits its wait out over
        // and over, or waits for a fault that never ends, takes longer.
        EXPECT_LE(took, 3 * wait + kMargin) << "the call outlasted its wait";
        if (!flow.repeatable) {
            EXPECT_LE(sent, fc.unprocessed ? 2u : 1u) << "sent more often than it may be";
        }
        expectNoFailureAsSuccess(flow, fc, answer, sent);
        if (fc.late) {
            // The late answer goes out before the next cell starts.
            std::this_thread::sleep_for(kMargin / 2);
        }
        google_.clearFaults();
    }
}

INSTANTIATE_TEST_SUITE_P(Flows, FaultMatrix,
                         ::testing::Combine(::testing::ValuesIn(flows()),
                                            ::testing::Values(&kDesktop, &kServer)),
                         [](const ::testing::TestParamInfo<MatrixCell>& info) {
                             std::string name = std::get<0>(info.param).name;
                             name += std::string("_") + std::get<1>(info.param)->name;
                             return testNameOf(name);
                         });

}  // namespace
}  // namespace brisvane::testing
