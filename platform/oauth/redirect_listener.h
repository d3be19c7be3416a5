// The loopback redirect listener of the browser sign-in: a small HTTP server
// on 127.0.0.1 (or ::1 when only that binds), on a port the system chooses,
// on a thread of its own. It takes exactly one redirect whose "state" matches
// the awaited one, hands its parameters to the awaiting flow on that flow's
// run loop, sends the browser on to the success page with a 302, and then
// takes no more redirects; any other request to its root gets a 400 page and
// changes nothing. Stopping or destroying it cancels the awaited redirect.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/error/platform_error.h"
#include "platform/runloop/run_loop.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace brisvane::oauth {

// What the browser brought back: a code, or an error such as "access_denied".
struct RedirectParameters {
    std::optional<std::string> code;
    std::optional<std::string> error;
    std::optional<std::string> errorDescription;
};

// Set once the awaited redirect has been cancelled; whoever acts on the
// redirect checks it before changing anything.
using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

class RedirectListener {
public:
    using RedirectHandler = std::function<void(RedirectParameters)>;

    // The path of the listener's own success page.
    static constexpr const char* kOwnSuccessPath = "/signed-in";

    // `successPage`: the https page the browser is sent on to, or none for the
    // listener's own page, which shows `returnHint` (where to go on, in the
    // caller's words) under its heading. `hosts`: the loopback addresses
    // tried in turn.
    explicit RedirectListener(std::optional<std::string> successPage,
                              std::vector<std::string> hosts = {"127.0.0.1", "::1"},
                              std::string returnHint = "");
    ~RedirectListener();
    RedirectListener(const RedirectListener&) = delete;
    RedirectListener& operator=(const RedirectListener&) = delete;

    // Binds and serves; returns once requests are taken. Answers the redirect
    // URL ("http://127.0.0.1:PORT/") or why the listener cannot run (code
    // kListenerNotStarted). A second call answers the same URL.
    std::variant<std::string, PlatformError> start();
    bool isRunning() const;
    std::optional<std::string> redirectUrl() const;

    // Where the browser goes once the redirect has been taken.
    std::string successPageUrl() const;

    // Awaits the redirect carrying this `state`: its parameters are posted to
    // `loop` and passed to `onRedirect` there, unless cancelled by then. A
    // later call replaces (and cancels) the earlier one.
    CancelFlag awaitRedirect(std::string state, runloop::LoopHandle loop,
                             RedirectHandler onRedirect);

    // Whether the one redirect has been taken.
    bool hasTakenRedirect() const;

    // Stops serving (the port closes) and cancels the awaited redirect.
    void stop();

private:
    struct Awaited {
        std::string state;
        runloop::LoopHandle loop;
        RedirectHandler onRedirect;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    std::optional<PlatformError> bindFirstHost();
    void serveRedirect(const httplib::Request& request, httplib::Response& response);
    void serveSuccessPage(httplib::Response& response) const;
    void cancelAwaitedLocked();

    const std::optional<std::string> successPage_;
    const std::string returnHint_;
    const std::vector<std::string> hosts_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::string redirectUrl_;

    mutable std::mutex mutex_;
    std::optional<Awaited> awaited_;
    bool taken_ = false;
};

}  // namespace brisvane::oauth
