// Exchanges started together that are given up together, from any thread.
// An exchange runs on the loop of the thread that started it, and only that
// thread completes it; a caller that carries on from another thread gives up
// the group instead, and its exchanges end at once, their connections closed,
// rather than staying open at the server until the first thread runs again.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace brisvane::http {

class Client;
struct ClientState;

class TransferGroup {
public:
    // While a Scope lives, every exchange its thread starts joins `group`,
    // and so does every exchange of a query started there (the query keeps
    // the group for the requests it sends later).
    class Scope {
    public:
        explicit Scope(std::shared_ptr<TransferGroup> group);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<TransferGroup> previous_;
    };

    // The group of the calling thread's innermost Scope; none outside one.
    static std::shared_ptr<TransferGroup> current();

    // Ends every exchange of the group still running, on whichever thread's
    // loop it runs: its connection is closed and its completion never runs.
    // An exchange started in the group afterwards is refused (kCancelled).
    // Any thread.
    void cancel();

private:
    friend class Client;
    struct Member {
        std::weak_ptr<ClientState> client;
        uint64_t serial = 0;
    };
    // False when the group is given up already.
    bool join(Member member);
    void leave(uint64_t serial);

    std::mutex mutex_;
    std::vector<Member> members_;
    bool cancelled_ = false;
};

}  // namespace brisvane::http
