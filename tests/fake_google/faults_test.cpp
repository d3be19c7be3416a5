// Planned faults: each kind as a client sees it, counted per method, in order,
// and the report of faults that were never hit.
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "testing/fake_google/mime_codec.h"
#include "tests/fake_google/gmail_fixture.h"

namespace brisvane::fake::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kList = "gmail.users.messages.list";

class FaultsTest : public GmailTest {};

TEST_F(FaultsTest, AStatusFaultAnswersGooglesErrorForThePlannedCallsOnly) {
    google_.injectFault(kList, Fault::httpStatus(503).withHeader("Retry-After", "2"), 2);
    google_.injectFault(kList, Fault::httpStatus(429, "Quota exceeded for quota metric 'Queries'"));

    const Reply first = api().get(kMessages);
    EXPECT_EQ(first.status, 503);
    EXPECT_EQ(first.header("Retry-After"), "2");
    EXPECT_EQ(
        first.json(),
        Json::parse(R"({"error": {"code": 503, "message": "The service is currently unavailable.",
        "errors": [{"message": "The service is currently unavailable.", "domain": "global", "reason": "backendError"}],
        "status": "UNAVAILABLE"}})"));
    EXPECT_EQ(api().get(kLabels).status, 200);  // other methods are untouched
    EXPECT_THAT(google_.unhitFaults(),
                ElementsAre(HasSubstr("status 503 (1 call(s) left)"), HasSubstr("status 429")));

    EXPECT_EQ(api().get(kMessages).status, 503);
    const Reply quota = api().get(kMessages);
    EXPECT_EQ(quota.status, 429);
    EXPECT_EQ(quota.json()["error"]["message"], "Quota exceeded for quota metric 'Queries'");
    EXPECT_EQ(quota.json()["error"]["status"], "RESOURCE_EXHAUSTED");
    EXPECT_TRUE(google_.allFaultsHit());
    EXPECT_EQ(api().get(kMessages).status, 200);
}

TEST_F(FaultsTest, ADelayOutlastsTheClientsWaitThenTheRealAnswerFollows) {
    // Far past the client's wait, however slowly this machine runs.
    google_.injectFault(kList, Fault::delayed(std::chrono::hours(1)));
    google_.injectFault(kList, Fault::delayed(200ms));
    ApiClient impatient(google_);
    impatient.setReadTimeout(300ms);
    EXPECT_EQ(impatient.get(kMessages).error, httplib::Error::Read);

    const auto start = std::chrono::steady_clock::now();
    const Reply late = api().get(kMessages);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(late.status, 200);
    EXPECT_EQ(late.json()["resultSizeEstimate"], 0);
    EXPECT_EQ(google_.requestCount(kList), 2u);
}

// An unanswered call is held whatever the client's patience, and answered
// for real once the test releases it.
TEST_F(FaultsTest, AnUnansweredCallIsHeldUntilReleasedThenAnsweredForReal) {
    google_.injectFault(kList, Fault::unanswered(), 2);
    ApiClient impatient(google_);
    impatient.setReadTimeout(300ms);
    EXPECT_EQ(impatient.get(kMessages).error, httplib::Error::Read);

    std::future<Reply> held = std::async(std::launch::async, [this] {
        ApiClient patient(google_);
        patient.setReadTimeout(std::chrono::minutes(5));
        return patient.get(kMessages);
    });
    while (google_.requestCount(kList) < 2) std::this_thread::sleep_for(1ms);
    google_.releaseHeld();
    const Reply released = held.get();
    EXPECT_EQ(released.status, 200);
    EXPECT_EQ(released.json()["resultSizeEstimate"], 0);
    EXPECT_EQ(google_.requestCount(kList), 2u);
}

TEST_F(FaultsTest, ADrippedAnswerComesWholeButAByteAtATime) {
    const Reply whole = api().get(kMessages);
    google_.injectFault(kList, Fault::drip(50ms));
    ApiClient impatient(google_);
    // Far longer than a byte's wait, however slowly this machine runs, and
    // shorter than the body's.
    impatient.setReadTimeout(1s);
    const auto start = std::chrono::steady_clock::now();
    const Reply dripped = impatient.get(kMessages);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(dripped.status, 200);
    EXPECT_EQ(dripped.body, whole.body);
    EXPECT_GE(took, (whole.body.size() - 1) * 50ms);
}

// A held answer, and the last byte of a drip held the same way, come only
// when the test lets them go, however long the client waits.
TEST_F(FaultsTest, HeldAnswersWaitForTheTestsRelease) {
    const Reply whole = api().get(kMessages);
    for (const Fault& fault : {Fault::unanswered(), Fault::drip(1ms).untilRelease()}) {
        SCOPED_TRACE(fault.describe());
        google_.injectFault(kList, fault, 2);
        const size_t before = google_.requestCount(kList);
        ApiClient impatient(google_);
        impatient.setReadTimeout(300ms);
        EXPECT_EQ(impatient.get(kMessages).error, httplib::Error::Read);

        Reply released;
        std::thread patient([&] { released = api().get(kMessages); });
        while (google_.requestCount(kList) < before + 2) std::this_thread::sleep_for(5ms);
        google_.releaseHeld();
        patient.join();
        EXPECT_EQ(released.status, 200);
        EXPECT_EQ(released.body, whole.body);
        EXPECT_TRUE(google_.allFaultsHit());
    }
}

// A fault planned for one resource waits for its call, whatever calls of the
// method come first, and then serves the next planned fault's turn.
TEST_F(FaultsTest, AFaultForOneResourceWaitsForItsCall) {
    google_.injectFault("gmail.users.labels.get", Fault::httpStatus(503).forResource("SENT"));
    google_.injectFault("gmail.users.labels.get", Fault::httpStatus(404));
    EXPECT_EQ(api().get(kLabels + "/INBOX").status, 404);
    EXPECT_EQ(api().get(kLabels + "/INBOX").status, 200);
    EXPECT_THAT(google_.unhitFaults(),
                ElementsAre("gmail.users.labels.get: status 503 for SENT (1 call(s) left)"));
    EXPECT_EQ(api().get(kLabels + "/SENT").status, 503);
    EXPECT_TRUE(google_.allFaultsHit());
    EXPECT_EQ(api().get(kLabels + "/SENT").status, 200);
}

TEST_F(FaultsTest, EmptyAndMalformedBodiesComeWithTheirStatus) {
    google_.injectFault(kList, Fault::emptyBody());
    google_.injectFault(kList, Fault::malformedBody());
    google_.injectFault(kList, Fault::emptyBody(502));

    const Reply empty = api().get(kMessages);
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body, "");
    const Reply malformed = api().get(kMessages);
    EXPECT_EQ(malformed.status, 200);
    EXPECT_FALSE(malformed.body.empty());
    EXPECT_FALSE(Json::accept(malformed.body));
    const Reply gateway = api().get(kMessages);
    EXPECT_EQ(gateway.status, 502);
    EXPECT_EQ(gateway.body, "");
}

// Whatever page is asked for, the first comes back with a token never seen
// before, so a client following tokens never reaches the end.
TEST_F(FaultsTest, EndlessPagesHandOutANewTokenWithEveryPage) {
    google_.gmail().addMessage("From: a@example.com\r\nSubject: One\r\n\r\nHi\r\n", {"INBOX"});
    google_.injectFault(kList, Fault::endlessPages(), 3);

    std::string target = kMessages;
    std::vector<std::string> tokens;
    for (int page = 0; page < 3; ++page) {
        const Reply reply = api().get(target);
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.json()["messages"].size(), 1u);
        tokens.push_back(reply.json()["nextPageToken"]);
        target = std::string(kMessages) + "?pageToken=" + tokens.back();
    }
    EXPECT_EQ(std::set<std::string>(tokens.begin(), tokens.end()).size(), 3u);
    EXPECT_TRUE(google_.allFaultsHit());
    // The plan spent, the token handed out is one the service never gave.
    EXPECT_EQ(api().get(target).status, 400);
}

TEST_F(FaultsTest, ADroppedConnectionAnswersNothingAndDoesNothing) {
    google_.injectFault("gmail.users.messages.send", Fault::drop());
    const Reply dropped =
        api().post(kMessages + "/send", Json{{"raw", webSafeBase64Encode(mail("x"))}});
    EXPECT_EQ(dropped.status, 0);
    EXPECT_EQ(dropped.error, httplib::Error::Read);
    EXPECT_EQ(google_.gmail().messageCount(), 0u);
    EXPECT_EQ(api().get(kLabels).status, 200);  // the next connection is served
}

TEST_F(FaultsTest, ACutOffAnswerIsLostAfterTheWorkWasDone) {
    google_.injectFault("gmail.users.messages.send", Fault::cutOff());
    const Reply cut =
        api().post(kMessages + "/send", Json{{"raw", webSafeBase64Encode(mail("x"))}});
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(cut.error, httplib::Error::Read);
    EXPECT_EQ(google_.gmail().messageCount(), 1u);  // sent, though the client never heard so
}

// The work is done before the fault takes the answer's place: the client
// hears of a failure although the message is gone.
TEST_F(FaultsTest, AFaultAfterTheWorkLosesTheAnswerOfWorkDone) {
    const std::string kept = google_.gmail().addMessage(mail("kept"));
    const std::pair<const char*, Fault> cases[] = {
        {"status", Fault::httpStatus(503).afterTheWork()},
        {"drop", Fault::drop().afterTheWork()},
    };
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        const std::string id = google_.gmail().addMessage(mail(name));
        google_.injectFault("gmail.users.messages.delete", fault);
        const Reply lost = api().del(kMessages + "/" + id);
        EXPECT_EQ(lost.status, std::string_view(name) == "status" ? 503 : 0);
        EXPECT_EQ(google_.gmail().message(id), std::nullopt);
        EXPECT_EQ(api().del(kMessages + "/" + id).status, 404);
    }
    EXPECT_TRUE(google_.gmail().message(kept).has_value());
    EXPECT_THAT(google_.unhitFaults(), ::testing::IsEmpty());
}

TEST_F(FaultsTest, TheOAuthEndpointsTakeFaultsToo) {
    google_.injectFault("oauth2.token", Fault::httpStatus(500));
    const Reply reply = api().postForm(
        "/token", "grant_type=refresh_token&refresh_token=demo-refresh-token&client_id=c");
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.json()["error"]["status"], "INTERNAL");
    EXPECT_EQ(google_.oauth().grantCount("refresh_token"), 0);  // the endpoint never ran
}

TEST_F(FaultsTest, UnhitFaultsAreReportedUntilCleared) {
    google_.injectFault("gmail.users.labels.get", Fault::drop(), 3);
    EXPECT_FALSE(google_.allFaultsHit());
    EXPECT_THAT(google_.unhitFaults(),
                ElementsAre("gmail.users.labels.get: dropped connection (3 call(s) left)"));
    google_.clearFaults();
    EXPECT_TRUE(google_.allFaultsHit());
}

}  // namespace
}  // namespace brisvane::fake::test
