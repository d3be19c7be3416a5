// Asynchronous HTTP exchanges on a run loop: one libcurl multi handle per
// loop, so connections are kept alive and reused across requests. A started
// exchange goes on whether anybody waits for it or not, and its completion
// runs on the loop's thread during a later run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/http/message.h"
#include "platform/runloop/run_loop.h"

namespace brisvane::http {

class Client {
public:
    using Completion = std::function<void(Reply)>;

    explicit Client(runloop::RunLoop& loop, Limits limits = asyncLimits());
    ~Client();  // drops the exchanges still running; their completions never run
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The client of the calling thread's loop.
    static Client& forCurrentThread();

    // Starts the exchange. The completion runs on the loop, never inside start().
    void start(const Request& request, Completion completion);

    // Drops every exchange still running, and what its completion holds; those
    // completions never run. For shutdown, when nobody is left to answer.
    void cancelAll();

    // Exchanges started whose completion has not run yet.
    std::size_t activeCount() const { return transfers_.size() + refusals_.size(); }

private:
    struct Transfer;

    // libcurl's callbacks (its CURL and CURLM handles are void, its sockets int),
    // declared here without its header.
    static int onSocket(void* easy, int socket, int what, void* self, void* socketData);
    static int onTimer(void* multi, long timeoutMs, void* self);
    void watchSocket(int socket, int what);
    void onSocketReady(int socket, short revents);
    void onTimeout();
    void completeFinished();
    void refuseLater(Completion completion, PlatformError failure);

    runloop::RunLoop& loop_;
    Limits limits_;
    void* multi_;
    std::unordered_map<void*, std::unique_ptr<Transfer>> transfers_;
    std::unordered_map<int, runloop::WatchId> watches_;
    std::optional<runloop::TimerId> timer_;
    std::set<runloop::TimerId> refusals_;
};

}  // namespace brisvane::http
