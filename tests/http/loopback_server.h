// An HTTP server on the loopback interface for tests: an ephemeral port, one
// handler for every request (or answers scripted in turn), a record of every
// request it received, and a gate that holds answers back until released.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace brisvane::testing {

struct SeenRequest {
    std::string method;
    std::string target;  // as sent: path and query, still percent-encoded
    std::string path;    // decoded
    httplib::Params params;
    httplib::Headers headers;
    std::string body;
    int remotePort = 0;

    std::string header(const std::string& name) const;
};

struct Answer {
    int status = 200;
    std::string body;
    httplib::Headers headers;
    std::string contentType = "application/json";
    bool held = false;  // waits for release() before answering
};

inline Answer reply(int status, std::string body, httplib::Headers headers = {}) {
    return Answer{status, std::move(body), std::move(headers), "application/json", false};
}

// An answer that waits for LoopbackServer::release().
inline Answer heldReply(int status, std::string body) {
    Answer answer = reply(status, std::move(body));
    answer.held = true;
    return answer;
}

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Starts serving at once; every request goes to `handler`.
    explicit LoopbackServer(Handler handler);
    // Each request takes the next answer; the last one repeats.
    explicit LoopbackServer(std::vector<Answer> answers);
    ~LoopbackServer();

    int port() const { return port_; }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::vector<SeenRequest> requests() const;
    std::size_t requestCount() const;
    // The client ports seen: one per connection the server accepted a request on.
    std::set<int> connections() const;

    // Lets every held answer (and every later one) go.
    void release();
    // For handlers: blocks until release() (or a long safety time-out).
    void waitForRelease();

private:
    void start();
    void serve(const httplib::Request& request, httplib::Response& response);
    void answerInTurn(httplib::Response& response);

    httplib::Server server_;
    Handler handler_;
    std::vector<Answer> answers_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
    std::vector<SeenRequest> seen_;
};

// A port on 127.0.0.1 that nothing listens on (bound, then closed).
int closedLoopbackPort();

}  // namespace brisvane::testing
