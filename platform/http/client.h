// Asynchronous HTTP exchanges on a run loop: one libcurl multi handle per
// loop, so connections are kept alive and reused across requests. A started
// exchange goes on whether anybody waits for it or not, and its completion
// runs on the loop's thread during a later run. Only the loop's thread starts
// and completes exchanges; another thread may end some through their
// TransferGroup, under the client's lock, and what that changes of the loop's
// watches and timers is handed to the loop's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/http/message.h"
#include "platform/http/transfer_group.h"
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
    std::size_t activeCount() const;

private:
    friend class TransferGroup;
    struct Transfer;

    // Ends one exchange of the client `state` belongs to, if it still runs.
    static void cancelFromAnyThread(ClientState& state, uint64_t serial);
    bool onLoopThread() const;
    // Applies, on the loop's thread, the changes to watches and the timer
    // that libcurl asked for while another thread ended an exchange.
    void applyDeferred();
    void deferToLoop();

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
    std::shared_ptr<ClientState> state_;
    void* multi_;
    std::unordered_map<void*, std::unique_ptr<Transfer>> transfers_;
    std::unordered_map<int, runloop::WatchId> watches_;
    std::optional<runloop::TimerId> timer_;
    std::set<runloop::TimerId> refusals_;
    uint64_t nextSerial_ = 1;
    // libcurl's requests made on another thread, for the loop's thread.
    std::vector<std::pair<int, int>> deferredWatches_;
    std::optional<long> deferredTimeoutMs_;
    bool applyPosted_ = false;
};

}  // namespace brisvane::http
