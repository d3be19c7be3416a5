// The emulator under load: Gmail's per-user quota, answers held as a distant
// service holds them, the count of requests in flight that the log keeps, and
// kept-alive connections that answer without waiting on the client's ACK.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <thread>

#include "tests/fake_google/gmail_fixture.h"

namespace brisvane::fake::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kGet = "gmail.users.messages.get";

class LoadTest : public GmailTest {
protected:
    std::chrono::steady_clock::time_point now_{};
    void useQuota() {
        google_.setGmailQuota(true, [this] { return now_; });
    }
};

TEST_F(LoadTest, TheQuotaRefusesCallsPastItsUnitsUntilTheyRefill) {
    const std::string id = google_.gmail().addMessage(mail("Quota"));
    useQuota();
    // 250 units a second: 50 gets at 5 units spend a full second's worth.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(api().get(kMessages + "/" + id).status, 200) << i;
    const Reply refused = api().get(kMessages + "/" + id);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.json(), Json::parse(R"({"error": {"code": 429,
        "message": "Rate Limit Exceeded",
        "errors": [{"message": "Rate Limit Exceeded", "domain": "usageLimits",
                    "reason": "rateLimitExceeded"}],
        "status": "RESOURCE_EXHAUSTED"}})"));
    EXPECT_EQ(api().get(kMessages).status, 429);                    // a list costs 5 as well
    EXPECT_EQ(api().get(kLabels).status, 429);                      // and a label list 1
    EXPECT_EQ(api().get("/tasks/v1/users/@me/lists").status, 200);  // not Gmail's

    // A refused call spends nothing: 20 ms later 5 units have come back.
    now_ += 20ms;
    EXPECT_EQ(api().get(kMessages + "/" + id).status, 200);
    EXPECT_EQ(api().get(kLabels).status, 429);
    // Idle time refills no more than one second's units.
    now_ += 10s;
    for (int i = 0; i < 50; ++i) ASSERT_EQ(api().get(kMessages + "/" + id).status, 200) << i;
    EXPECT_EQ(api().get(kMessages + "/" + id).status, 429);

    google_.setGmailQuota(false);
    EXPECT_EQ(api().get(kMessages + "/" + id).status, 200);
}

// Eight clients at once, each answer held until all eight have arrived: all
// eight are served together, and the log says how many were in flight as
// each arrived.
TEST_F(LoadTest, EightHeldRequestsAreServedTogetherAndCountedInFlight) {
    const std::string id = google_.gmail().addMessage(mail("Held"));
    google_.injectFault(kGet, Fault::unanswered(), 8);
    std::vector<std::thread> clients;
    std::vector<int> statuses(8);
    for (int i = 0; i < 8; ++i) {
        clients.emplace_back([&, i] {
            ApiClient client(google_);
            client.setReadTimeout(std::chrono::minutes(5));
            statuses[static_cast<size_t>(i)] = client.get(kMessages + "/" + id).status;
        });
    }
    while (google_.requestCount(kGet) < 8) std::this_thread::sleep_for(1ms);
    google_.releaseHeld();
    for (std::thread& client : clients) client.join();
    EXPECT_THAT(statuses, Each(200));
    std::vector<size_t> inFlight;
    for (const RecordedRequest& request : google_.requests(kGet)) {
        inFlight.push_back(request.inFlight);
    }
    std::sort(inFlight.begin(), inFlight.end());
    EXPECT_THAT(inFlight, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));

    google_.clearRequests();
    EXPECT_EQ(api().get(kMessages + "/" + id).status, 200);
    EXPECT_EQ(google_.requests(kGet).at(0).inFlight, 1u);
}

// A latency holds every answer at least that long.
TEST_F(LoadTest, ALatencyHoldsEveryAnswer) {
    const std::string id = google_.gmail().addMessage(mail("Slow"));
    google_.setLatency(300ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(api().get(kMessages + "/" + id).status, 200);
    EXPECT_EQ(api().get(kLabels).status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 600ms);
}

// The server's side of every accepted connection to the emulator.
std::vector<int> acceptedSockets(uint16_t port) {
    std::vector<int> sockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const std::string name = entry.path().filename().string();
        int fd = -1;
        std::from_chars(name.data(), name.data() + name.size(), fd);
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t length = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) continue;
        length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
        if (local.sin_family == AF_INET && ntohs(local.sin_port) == port) sockets.push_back(fd);
    }
    return sockets;
}

TEST_F(LoadTest, AcceptedConnectionsSendWithoutNagleDelay) {
    httplib::Client client("127.0.0.1", google_.port());
    client.set_keep_alive(true);
    client.set_bearer_token_auth(kDemoAccessToken);
    ASSERT_EQ(client.Get(kLabels)->status, 200);
    const std::vector<int> accepted = acceptedSockets(google_.port());
    ASSERT_FALSE(accepted.empty());
    for (int fd : accepted) {
        int noDelay = 0;
        socklen_t length = sizeof noDelay;
        ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
        EXPECT_NE(noDelay, 0) << "socket " << fd;
    }
}

}  // namespace
}  // namespace brisvane::fake::test
