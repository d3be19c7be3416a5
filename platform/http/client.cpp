#include "platform/http/client.h"

#include <curl/curl.h>
#include <poll.h>

#include <mutex>
#include <utility>
#include <vector>

#include "platform/http/curl_exchange.h"
#include "platform/http/curl_global.h"
#include "platform/http/transport_error.h"

namespace brisvane::http {

// What a TransferGroup reaches a client by: the lock every use of the multi
// handle takes (recursive: a completion may start an exchange), and the
// client while it lives.
struct ClientState {
    std::recursive_mutex mutex;
    Client* client = nullptr;
};

struct Client::Transfer {
    CURL* easy = nullptr;
    uint64_t serial = 0;
    CurlExchange exchange;
    Completion completion;
    std::shared_ptr<TransferGroup> group;
    ~Transfer() {
        // Removed from the multi handle by now: unfinished, its connection
        // is closed rather than kept for reuse.
        curl_easy_cleanup(easy);
        if (group) group->leave(serial);
    }
};

Client::Client(runloop::RunLoop& loop, Limits limits)
    : loop_(loop), limits_(limits), state_(std::make_shared<ClientState>()) {
    ensureCurlInitialized();
    state_->client = this;
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Client::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Client::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

Client::~Client() {
    std::lock_guard lock(state_->mutex);
    state_->client = nullptr;
    cancelAll();
    curl_multi_cleanup(multi_);
    for (auto& [socket, id] : watches_) loop_.unwatch(id);
    if (timer_) loop_.cancelTimer(*timer_);
}

void Client::cancelAll() {
    std::lock_guard lock(state_->mutex);
    applyDeferred();
    for (auto& [easy, transfer] : transfers_) curl_multi_remove_handle(multi_, easy);
    transfers_.clear();
    for (auto id : refusals_) loop_.cancelTimer(id);
    refusals_.clear();
}

std::size_t Client::activeCount() const {
    std::lock_guard lock(state_->mutex);
    return transfers_.size() + refusals_.size();
}

Client& Client::forCurrentThread() {
    thread_local Client client(runloop::RunLoop::current());
    return client;
}

void Client::start(const Request& request, Completion completion) {
    std::lock_guard lock(state_->mutex);
    applyDeferred();
    auto transfer = std::make_unique<Transfer>();
    transfer->easy = curl_easy_init();
    transfer->serial = nextSerial_++;
    transfer->completion = std::move(completion);
    if (auto group = TransferGroup::current()) {
        if (!group->join({state_, transfer->serial})) {
            // Read as the transport's own end of an exchange given up.
            refuseLater(
                std::move(transfer->completion),
                transportFailure(kCancelled, curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK)));
            return;
        }
        transfer->group = std::move(group);
    }
    if (auto refused = transfer->exchange.prepare(transfer->easy, request, limits_)) {
        refuseLater(std::move(transfer->completion), std::move(*refused));
        return;
    }
    CURL* easy = transfer->easy;
    // Requests started together to a server that speaks HTTP/2 (offered over
    // TLS only) share its one connection rather than each opening its own
    // while the first connects; over plain HTTP/1.1 waiting would queue them
    // behind the first, so each takes a kept-alive connection of its own.
    if (request.url.starts_with("https:")) curl_easy_setopt(easy, CURLOPT_PIPEWAIT, 1L);
    transfers_.emplace(easy, std::move(transfer));
    curl_multi_add_handle(multi_, easy);
}

void Client::cancelFromAnyThread(ClientState& state, uint64_t serial) {
    std::lock_guard lock(state.mutex);
    Client* client = state.client;
    if (!client) return;  // gone, and its exchanges with it
    for (auto it = client->transfers_.begin(); it != client->transfers_.end(); ++it) {
        if (it->second->serial != serial) continue;
        curl_multi_remove_handle(client->multi_, it->first);
        client->transfers_.erase(it);
        return;
    }
}

bool Client::onLoopThread() const {
    return &runloop::RunLoop::current() == &loop_;
}

void Client::deferToLoop() {
    if (std::exchange(applyPosted_, true)) return;
    loop_.post([state = std::weak_ptr<ClientState>(state_)] {
        auto held = state.lock();
        if (!held) return;
        std::lock_guard lock(held->mutex);
        if (held->client) held->client->applyDeferred();
    });
}

void Client::applyDeferred() {
    if (!applyPosted_ || !onLoopThread()) return;
    applyPosted_ = false;
    // In the order libcurl asked, before anything newer of the loop's thread.
    for (auto [socket, what] : std::exchange(deferredWatches_, {})) watchSocket(socket, what);
    if (auto timeoutMs = std::exchange(deferredTimeoutMs_, std::nullopt))
        onTimer(multi_, *timeoutMs, this);
}

void Client::refuseLater(Completion completion, PlatformError failure) {
    // A timer rather than a post: the client can cancel it when it goes away.
    auto id = std::make_shared<runloop::TimerId>();
    *id = loop_.addTimer(std::chrono::seconds(0), [this, id, completion = std::move(completion),
                                                   failure = std::move(failure)] {
        refusals_.erase(*id);
        completion(Reply{std::nullopt, failure});
    });
    refusals_.insert(*id);
}

int Client::onSocket(void* /*easy*/, int socket, int what, void* self, void* /*socketData*/) {
    static_cast<Client*>(self)->watchSocket(socket, what);
    return 0;
}

void Client::watchSocket(int socket, int what) {
    if (!onLoopThread()) {
        deferredWatches_.emplace_back(socket, what);
        deferToLoop();
        return;
    }
    auto found = watches_.find(socket);
    if (what == CURL_POLL_REMOVE) {
        if (found != watches_.end()) {
            loop_.unwatch(found->second);
            watches_.erase(found);
        }
        return;
    }
    const short events = static_cast<short>(((what & CURL_POLL_IN) ? POLLIN : 0) |
                                            ((what & CURL_POLL_OUT) ? POLLOUT : 0));
    if (found != watches_.end()) {
        loop_.changeWatch(found->second, events);
    } else {
        watches_[socket] = loop_.watch(
            socket, events, [this, socket](short revents) { onSocketReady(socket, revents); });
    }
}

void Client::onSocketReady(int socket, short revents) {
    int mask = 0;
    if (revents & (POLLIN | POLLHUP)) mask |= CURL_CSELECT_IN;
    if (revents & POLLOUT) mask |= CURL_CSELECT_OUT;
    if (revents & (POLLERR | POLLNVAL)) mask |= CURL_CSELECT_ERR;
    {
        std::lock_guard lock(state_->mutex);
        applyDeferred();
        int running = 0;
        curl_multi_socket_action(multi_, socket, mask, &running);
    }
    completeFinished();
}

int Client::onTimer(void* /*multi*/, long timeoutMs, void* self) {
    auto* client = static_cast<Client*>(self);
    if (!client->onLoopThread()) {
        client->deferredTimeoutMs_ = timeoutMs;
        client->deferToLoop();
        return 0;
    }
    if (client->timer_) client->loop_.cancelTimer(*client->timer_);
    client->timer_.reset();
    if (timeoutMs >= 0) {
        client->timer_ = client->loop_.addTimer(std::chrono::milliseconds(timeoutMs),
                                                [client] { client->onTimeout(); });
    }
    return 0;
}

void Client::onTimeout() {
    {
        std::lock_guard lock(state_->mutex);
        timer_.reset();
        applyDeferred();
        int running = 0;
        curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    }
    completeFinished();
}

void Client::completeFinished() {
    // Collect first: a completion may start an exchange, which changes the
    // multi handle's message queue. The completions run outside the lock.
    std::vector<std::pair<Completion, Reply>> done;
    {
        std::lock_guard lock(state_->mutex);
        std::vector<std::pair<CURL*, CURLcode>> finished;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg == CURLMSG_DONE)
                finished.emplace_back(message->easy_handle, message->data.result);
        }
        for (auto [easy, result] : finished) {
            auto found = transfers_.find(easy);
            if (found == transfers_.end()) continue;
            std::unique_ptr<Transfer> transfer = std::move(found->second);
            transfers_.erase(found);
            curl_multi_remove_handle(multi_, easy);
            Reply reply = transfer->exchange.finish(result);
            Completion completion = std::move(transfer->completion);
            transfer.reset();  // the connection goes back to the cache for the next request
            done.emplace_back(std::move(completion), std::move(reply));
        }
    }
    for (auto& [completion, reply] : done) completion(std::move(reply));
}

}  // namespace brisvane::http
