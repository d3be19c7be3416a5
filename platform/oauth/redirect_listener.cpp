/*
 * Serves the loopback redirect with a cpp-httplib server. bindFirstHost tries each host until one
 * binds a system-chosen port, and only then registers the root handler (and the own success page
 * when no external page is set). start runs listen_after_bind on its own thread and polls until
 * the server is serving. awaitRedirect records the expected state, loop and handler under mutex_.
 * serveRedirect runs on a GrowingPool worker: it checks the state, marks the one redirect taken
 * and posts the parameters to that loop, where the shared cancel flag is checked again.
 */
#include "platform/oauth/redirect_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/oauth/errors.h"

namespace brisvane::oauth {

namespace {

// A browser opens a connection or two ahead of need, and any local program
// may open more and send nothing: each connection gets a worker of its own (up
// to a bound), and a short read time-out and keep-alive free them.
constexpr size_t kMaxWorkers = 128;
constexpr time_t kKeepAliveSeconds = 2;
constexpr time_t kReadTimeoutSeconds = 2;
// start polls is_running every millisecond for at most this long before stopping and failing.
constexpr auto kStartTimeout = std::chrono::seconds(5);

// Starts a worker whenever a connection arrives and none is free, up to
// kMaxWorkers; beyond that connections wait their turn. Workers stay for
// the next connections until the server shuts down.
class GrowingPool : public httplib::TaskQueue {
public:
    // A worker is started only when the queued tasks outnumber the idle workers. Otherwise, or
    // when no thread can be started, one idle worker is woken. Example: with one idle worker and
    // this task making one queued, 1 > 1 fails and that worker is woken. No notify is needed after
    // a start, because the new worker checks the queue before it waits.
    void enqueue(std::function<void()> task) override {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
        if (tasks_.size() > idle_ && workers_.size() < kMaxWorkers && startWorker()) return;
        wake_.notify_one();
    }

    // Workers drain the tasks still queued before they exit, since work returns only when the
    // queue is empty.
    void shutdown() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

private:
    // False when the system gives no more threads: the task then waits for a
    // worker already running.
    bool startWorker() {
        try {
            workers_.emplace_back([this] { work(); });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    // idle_ counts the workers blocked in wait, so enqueue can tell whether one will take a new
    // task. The task runs outside the lock so that enqueue and other workers are not held up.
    void work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ++idle_;
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                --idle_;
                if (tasks_.empty()) return;  // stopping, nothing left to serve
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> workers_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

constexpr const char* kRefusedPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Brisvane</title></head>"
    "<body><h1>This sign-in link is not valid</h1>"
    "<p>It does not belong to the sign-in in progress, or that sign-in is already "
    "finished.</p></body></html>\n";

std::string ownSuccessPage(const std::string& returnHint) {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Brisvane</title></head>"
        "<body><h1>You may close this window</h1>";
    // An empty hint gives no paragraph at all.
    if (!returnHint.empty()) page += "<p>" + returnHint + "</p>";
    return page + "</body></html>\n";
}

// Numeric loopback addresses only: a name would need a look-up.
std::optional<std::string> urlHostFor(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        if ((ntohl(v4.s_addr) >> 24) != 127) return std::nullopt;
        return host;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6)) {
        return "[" + host + "]";
    }
    return std::nullopt;
}

// SO_REUSEADDR only: the library's own default also sets SO_REUSEPORT, which
// would let another socket bind this port and take the redirect. Close-on-exec
// keeps a browser started from this process from inheriting the port.
void setListenerSocketOptions(int socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The descriptor flags are read first so that setting FD_CLOEXEC keeps the others; a failed
    // read leaves them untouched.
    const int flags = fcntl(socket, F_GETFD);
    if (flags >= 0) fcntl(socket, F_SETFD, flags | FD_CLOEXEC);
}

void noStore(httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
}

void refuse(httplib::Response& response) {
    response.status = 400;
    noStore(response);
    response.set_content(kRefusedPage, "text/html; charset=utf-8");
}

std::optional<std::string> nonEmptyParam(const httplib::Request& request, const char* name) {
    // A parameter given but empty counts as absent, so "code=" neither carries a code nor passes
    // the code-or-error check.
    if (!request.has_param(name)) return std::nullopt;
    std::string value = request.get_param_value(name);
    if (value.empty()) return std::nullopt;
    return value;
}

}  // namespace

RedirectListener::RedirectListener(std::optional<std::string> successPage,
                                   std::vector<std::string> hosts, std::string returnHint)
    : successPage_(std::move(successPage)),
      returnHint_(std::move(returnHint)),
      hosts_(std::move(hosts)) {}

RedirectListener::~RedirectListener() {
    // The handlers capture this, so the server thread is joined here before the members they use
    // are destroyed.
    stop();
}

std::variant<std::string, PlatformError> RedirectListener::start() {
    if (isRunning()) return redirectUrl_;
    if (auto failure = bindFirstHost()) return *failure;
    // The thread holds the raw server pointer while server_ keeps ownership; stop joins the thread
    // before server_ is reset.
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!server_->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // stop also joins the thread and drops the server, so a later start binds afresh.
            stop();
            return PlatformError{"The sign-in redirect listener did not start.",
                                 kListenerNotStarted, std::nullopt};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return redirectUrl_;
}

std::optional<PlatformError> RedirectListener::bindFirstHost() {
    // Hosts are tried in order. Non-numeric or non-loopback ones, and ones whose bind fails (port
    // <= 0), are skipped without a word.
    for (const std::string& host : hosts_) {
        const std::optional<std::string> urlHost = urlHostFor(host);
        if (!urlHost) continue;
        auto server = std::make_unique<httplib::Server>();
        server->set_socket_options(setListenerSocketOptions);
        server->new_task_queue = [] { return new GrowingPool(); };
        server->set_keep_alive_timeout(kKeepAliveSeconds);
        server->set_read_timeout(kReadTimeoutSeconds, 0);
        const int port = server->bind_to_any_port(host);
        if (port <= 0) continue;
        server->Get("/", [this](const httplib::Request& request, httplib::Response& response) {
            serveRedirect(request, response);
        });
        if (!successPage_) {
            server->Get(kOwnSuccessPath,
                        [this](const httplib::Request&, httplib::Response& response) {
                            serveSuccessPage(response);
                        });
        }
        server_ = std::move(server);
        redirectUrl_ = "http://" + *urlHost + ":" + std::to_string(port) + "/";
        return std::nullopt;
    }
    std::string tried;
    // The error names every configured host, including the ones skipped as not loopback.
    for (const std::string& host : hosts_) tried += (tried.empty() ? "" : ", ") + host;
    return PlatformError{"The sign-in redirect listener could not bind a loopback address.",
                         kListenerNotStarted, "tried: " + tried};
}

bool RedirectListener::isRunning() const {
    return server_ && server_->is_running();
}

std::optional<std::string> RedirectListener::redirectUrl() const {
    if (!isRunning()) return std::nullopt;
    return redirectUrl_;
}

std::string RedirectListener::successPageUrl() const {
    if (successPage_) return *successPage_;
    // The redirect URL ends with "/": the page's path replaces it.
    return redirectUrl_.substr(0, redirectUrl_.size() - 1) + kOwnSuccessPath;
}

CancelFlag RedirectListener::awaitRedirect(std::string state, runloop::LoopHandle loop,
                                           RedirectHandler onRedirect) {
    std::lock_guard lock(mutex_);
    // The replaced await has its flag set, so a handler of it already posted to its loop does
    // nothing.
    cancelAwaitedLocked();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    awaited_ = Awaited{std::move(state), std::move(loop), std::move(onRedirect), cancelled};
    return cancelled;
}

bool RedirectListener::hasTakenRedirect() const {
    std::lock_guard lock(mutex_);
    // Nothing in this class clears taken_, so a listener takes one redirect in its whole life.
    return taken_;
}

void RedirectListener::stop() {
    {
        std::lock_guard lock(mutex_);
        // Cancelling under the lock orders this against serveRedirect. A request served before it
        // has its posted handler skipped, and one served after finds nothing awaited.
        cancelAwaitedLocked();
    }
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

void RedirectListener::cancelAwaitedLocked() {
    if (awaited_) awaited_->cancelled->store(true);
    awaited_.reset();
}

void RedirectListener::serveRedirect(const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    const std::optional<std::string> state = nonEmptyParam(request, "state");
    // None of these refusals changes any state, so a request with a wrong or missing state cannot
    // use up the one redirect.
    if (taken_ || !awaited_ || !state || *state != awaited_->state) {
        refuse(response);
        return;
    }
    RedirectParameters parameters{nonEmptyParam(request, "code"), nonEmptyParam(request, "error"),
                                  nonEmptyParam(request, "error_description")};
    // A matching state with neither code nor error leaves taken_ false, so the real redirect can
    // still arrive.
    if (!parameters.code && !parameters.error) {
        refuse(response);
        return;
    }
    // Set under the lock before posting, so when two requests carry the same state only the first
    // passes the check above.
    taken_ = true;
    // The flag and handler are copied into the task, so it still works after awaited_ is replaced
    // or reset, and it checks cancellation on the loop.
    awaited_->loop.post([cancelled = awaited_->cancelled, onRedirect = awaited_->onRedirect,
                         parameters = std::move(parameters)] {
        if (!*cancelled) onRedirect(parameters);
    });
    response.status = 302;
    noStore(response);
    // The success page must not learn the address that carried the code.
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Location", successPageUrl());
}

void RedirectListener::serveSuccessPage(httplib::Response& response) const {
    noStore(response);
    response.set_content(ownSuccessPage(returnHint_), "text/html; charset=utf-8");
}

}  // namespace brisvane::oauth
