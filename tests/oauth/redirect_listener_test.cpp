// The loopback redirect listener: where it listens, which redirect it takes,
// where it sends the browser, and what stopping it cancels.
#include "platform/oauth/redirect_listener.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <vector>

#include "platform/oauth/errors.h"
#include "platform/runloop/run_loop.h"
#include "tests/oauth/scripted_browser.h"

namespace brisvane::oauth {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::ScriptedBrowser;

// startListener replaces any earlier listener and keeps the URL it answers. await registers a
// state on this thread's loop, and delivered parameters are appended to received_.
class RedirectListenerTest : public ::testing::Test {
protected:
    void startListener(std::optional<std::string> successPage = std::nullopt) {
        listener_.emplace(std::move(successPage));
        auto started = listener_->start();
        ASSERT_TRUE(std::holds_alternative<std::string>(started));
        url_ = std::get<std::string>(started);
    }

    void await(const std::string& state) {
        cancelled_ =
            listener_->awaitRedirect(state, runloop::RunLoop::current().handle(),
                                     [this](RedirectParameters p) { received_.push_back(p); });
    }

    // Runs the posted work of this thread's loop.
    void runLoop() { runloop::RunLoop::current().runFor(std::chrono::milliseconds(50)); }

    int port() const { return std::stoi(url_.substr(url_.rfind(':') + 1)); }

    std::optional<RedirectListener> listener_;
    std::string url_;
    CancelFlag cancelled_;
    std::vector<RedirectParameters> received_;
};

// True only if the loopback port accepts a connection. The socket is closed either way.
bool canConnect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// A connection to the port that sends nothing; -1 when it could not connect.
int idleConnection(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    return -1;
}

// Whether the other end closes the connection within the time.
bool closedWithin(int fd, std::chrono::milliseconds time) {
    // Ready within the time and then recv returning 0 (end of stream) or an error counts as
    // closed. A time-out, or a byte actually received, counts as not closed.
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, static_cast<int>(time.count())) != 1) return false;
    char byte;
    return recv(fd, &byte, 1, 0) <= 0;
}

TEST_F(RedirectListenerTest, ListensOnTheIPv4LoopbackAtAPortOfItsOwn) {
    startListener();
    EXPECT_THAT(url_, MatchesRegex("http://127\\.0\\.0\\.1:[0-9]+/"));
    EXPECT_TRUE(listener_->isRunning());
    EXPECT_EQ(listener_->redirectUrl(), url_);
    // A second start on a running listener gives back the same URL rather than opening another
    // port.
    EXPECT_EQ(std::get<std::string>(listener_->start()), url_);
    EXPECT_TRUE(canConnect(port()));
}

TEST_F(RedirectListenerTest, NoOtherSocketCanShareItsPort) {
    startListener();
    // With SO_REUSEPORT on, a second socket that also sets it could bind the
    // port and take the redirect.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Both reuse options are set on the rival socket, the most it could do to share the port.
    // Binding must still fail with EADDRINUSE.
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // errno is captured right after bind, before close can change it.
    const int error = errno;
    close(fd);
    EXPECT_EQ(bound, -1);
    EXPECT_EQ(error, EADDRINUSE);
}

TEST_F(RedirectListenerTest, BindsOnlyLoopbackAddresses) {
    // None of these is a loopback address, so start fails with kListenerNotStarted and leaves the
    // listener stopped.
    RedirectListener anywhere(std::nullopt, {"0.0.0.0", "192.0.2.1", "::"});
    auto started = anywhere.start();
    ASSERT_TRUE(std::holds_alternative<PlatformError>(started));
    EXPECT_EQ(std::get<PlatformError>(started).code, kListenerNotStarted);
    EXPECT_FALSE(anywhere.isRunning());
}

TEST_F(RedirectListenerTest, FallsBackToTheIPv6Loopback) {
    RedirectListener v6(std::nullopt, {"::1"});
    auto started = v6.start();
    // The test is skipped where ::1 cannot be bound.
    if (std::holds_alternative<PlatformError>(started)) GTEST_SKIP() << "no IPv6 loopback here";
    const std::string url = std::get<std::string>(started);
    EXPECT_THAT(url, MatchesRegex("http://\\[::1\\]:[0-9]+/"));
    v6.awaitRedirect("s", runloop::RunLoop::current().handle(),
                     [this](RedirectParameters p) { received_.push_back(p); });
    const auto visits = ScriptedBrowser().open(url + "?state=s&code=c6");
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[1].url, url.substr(0, url.size() - 1) + RedirectListener::kOwnSuccessPath);
    EXPECT_EQ(visits[1].status, 200);
    runLoop();
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].code, "c6");
}

TEST_F(RedirectListenerTest, RefusesEveryRedirectButTheOneWithTheAwaitedState) {
    startListener();
    // Before anything is awaited, even a well-formed redirect is refused.
    EXPECT_EQ(ScriptedBrowser::get(url_ + "?state=s1&code=early").status, 400);
    await("s1");
    // Each query lacks a state or a code, has an empty one, or has a state that differs from "s1"
    // in case, in value or by a suffix. Only an exact match is accepted.
    for (const char* query :
         {"", "?code=c", "?state=&code=c", "?state=S1&code=c", "?state=s2&code=c", "?state=s1",
          "?state=s1&code=", "?state=s1x&code=c"}) {
        const auto visit = ScriptedBrowser::get(url_ + query);
        EXPECT_EQ(visit.status, 400) << query;
        EXPECT_THAT(visit.body, HasSubstr("not valid")) << query;
    }
    // The loop is run so that any delivery wrongly posted would show up in received_.
    runLoop();
    EXPECT_TRUE(received_.empty());
    EXPECT_FALSE(listener_->hasTakenRedirect());

    // "%2F" is decoded to '/', and the extra scope parameter does not stop the redirect from being
    // taken.
    const auto right = ScriptedBrowser::get(url_ + "?state=s1&code=4%2F0Ab&scope=x");
    EXPECT_EQ(right.status, 302);
    // The parameters reach the flow on its run loop, not on the listener's thread.
    EXPECT_TRUE(received_.empty());
    runLoop();
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].code, "4/0Ab");
    EXPECT_FALSE(received_[0].error);
}

TEST_F(RedirectListenerTest, TakesOneRedirectOnly) {
    startListener();
    await("s");
    EXPECT_EQ(ScriptedBrowser::get(url_ + "?state=s&code=first").status, 302);
    // After the first redirect is taken, a second code and an error redirect with the right state
    // are both refused.
    EXPECT_EQ(ScriptedBrowser::get(url_ + "?state=s&code=second").status, 400);
    EXPECT_EQ(ScriptedBrowser::get(url_ + "?state=s&error=access_denied").status, 400);
    runLoop();
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].code, "first");
    EXPECT_TRUE(listener_->hasTakenRedirect());
}

TEST_F(RedirectListenerTest, PassesAnErrorRedirectOn) {
    startListener();
    await("s");
    // The error and its description are passed on, with the description percent-decoded from
    // "No%20thanks" to "No thanks".
    EXPECT_EQ(
        ScriptedBrowser::get(url_ + "?state=s&error=access_denied&error_description=No%20thanks")
            .status,
        302);
    runLoop();
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].error, "access_denied");
    EXPECT_EQ(received_[0].errorDescription, "No thanks");
    EXPECT_FALSE(received_[0].code);
}

TEST_F(RedirectListenerTest, SendsTheBrowserOnToItsOwnPageOrTheConfiguredOne) {
    startListener();
    await("s");
    const auto visits = ScriptedBrowser().open(url_ + "?state=s&code=c");
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[0].status, 302);
    // Without a configured page, the 302 points to the listener's own /signed-in page on the same
    // port, which answers 200.
    EXPECT_EQ(visits[0].location, listener_->successPageUrl());
    EXPECT_EQ(visits[1].url, "http://127.0.0.1:" + std::to_string(port()) + "/signed-in");
    EXPECT_EQ(visits[1].status, 200);
    EXPECT_THAT(visits[1].body, HasSubstr("You may close this window"));

    // Starting a new listener replaces the old one on a new port. With a configured page, the
    // redirect points there, and the listener no longer serves /signed-in (404).
    startListener("https://www.example.com/authorize/brisvane");
    await("t");
    const auto redirected = ScriptedBrowser::get(url_ + "?state=t&code=c");
    EXPECT_EQ(redirected.status, 302);
    EXPECT_EQ(redirected.location, "https://www.example.com/authorize/brisvane");
    EXPECT_EQ(ScriptedBrowser::get(url_ + "signed-in").status, 404);
}

TEST_F(RedirectListenerTest, StoppingClosesThePortAndCancelsTheAwaitedRedirect) {
    startListener();
    await("s");
    EXPECT_EQ(ScriptedBrowser::get(url_ + "?state=s&code=c").status, 302);
    // Taken but not yet delivered: the flow's loop has not run.
    listener_.reset();
    runLoop();
    EXPECT_TRUE(received_.empty());
    EXPECT_TRUE(*cancelled_);
    EXPECT_FALSE(canConnect(port()));
}

TEST_F(RedirectListenerTest, AwaitingAgainCancelsTheEarlierFlow) {
    startListener();
    await("first");
    // The first flow's flag is kept, because the next await overwrites cancelled_.
    const CancelFlag first = cancelled_;
    await("second");
    EXPECT_TRUE(*first);
    EXPECT_FALSE(*cancelled_);
    // After re-awaiting, only the newer state is accepted.
    EXPECT_EQ(ScriptedBrowser::get(url_ + "?state=first&code=c").status, 400);
    EXPECT_EQ(ScriptedBrowser::get(url_ + "?state=second&code=c").status, 302);
}

}  // namespace
}  // namespace brisvane::oauth

namespace brisvane::oauth {
namespace {

// Connections a browser or a local program opens and leaves idle neither
// hold the awaited redirect back nor stay open for long.
TEST_F(RedirectListenerTest, IdleConnectionsDoNotHoldTheRedirectBack) {
    startListener();
    await("s");
    std::vector<int> idle;
    // Sixty-four connections are opened that never send a request, and all of them must have
    // connected.
    for (int i = 0; i < 64; ++i) idle.push_back(idleConnection(port()));
    ASSERT_THAT(idle, ::testing::Each(::testing::Ge(0)));

    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(ScriptedBrowser::get(url_ + "?state=s&code=c").status, 302);
    // The redirect must be answered within 3 s despite the open idle connections ahead of it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    runLoop();
    EXPECT_EQ(received_.size(), 1u);

    // A connection that sends nothing is closed after a short read time-out
    // (allowed far longer here, for a slow machine; never is the fault).
    for (const int fd : idle) EXPECT_TRUE(closedWithin(fd, std::chrono::seconds(30)));
    for (const int fd : idle) close(fd);
}

}  // namespace
}  // namespace brisvane::oauth
