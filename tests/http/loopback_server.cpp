#include "tests/http/loopback_server.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace brisvane::testing {

std::string SeenRequest::header(const std::string& name) const {
    auto found = headers.find(name);
    // A missing header and an empty one both come back as an empty string; of repeated headers the
    // first found is returned.
    return found == headers.end() ? std::string() : found->second;
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    start();
}

LoopbackServer::LoopbackServer(std::vector<Answer> answers) : answers_(std::move(answers)) {
    // handler_ is set before start(), so no request can reach an empty handler.
    handler_ = [this](const httplib::Request&, httplib::Response& response) {
        answerInTurn(response);
    };
    start();
}

namespace {

int localPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // Returns -1 for descriptors that are not sockets or not IPv4.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    if (address.ss_family != AF_INET) return -1;
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

bool isConnected(int fd) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    // Only connected sockets have a peer, which leaves out the listening socket that shares the
    // server's port.
    return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

// httplib's stop() waits for every kept-alive connection to time out (5 s).
// Shutting down the connections the server accepted ends them at once.
void shutDownAcceptedConnections(int port) {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return;
    while (dirent* entry = readdir(fds)) {
        // The "." and ".." entries read as 0 and are skipped by fd > 2, as is the descriptor of
        // the listing itself.
        const int fd = std::atoi(entry->d_name);
        // Client sockets in this process have the server port as their remote port, not their
        // local one, so only the server's side of each connection is shut down.
        if (fd > 2 && fd != dirfd(fds) && localPort(fd) == port && isConnected(fd)) {
            shutdown(fd, SHUT_RDWR);
        }
    }
    closedir(fds);
}

}  // namespace

LoopbackServer::~LoopbackServer() {
    // Releasing first lets a handler blocked on a held answer return, so the listening thread can
    // finish and join does not wait out the 30 s gate.
    release();
    server_.stop();
    shutDownAcceptedConnections(port_);
    if (thread_.joinable()) thread_.join();
}

void LoopbackServer::start() {
    // httplib turns SO_REUSEPORT on, which would let another socket share the
    // port and take our connections: set the options ourselves.
    server_.set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Lets many requests share one connection, which connections() then counts once.
    server_.set_keep_alive_max_count(1000);
    // Headers and body go out in two writes: without this, Nagle's algorithm
    // and the client's delayed acknowledgement add 40 ms to every answer.
    server_.set_tcp_nodelay(true);
    auto route = [this](const httplib::Request& request, httplib::Response& response) {
        serve(request, response);
    };
    // Every path, line breaks included ("." would stop at one).
    const std::string any = R"([\s\S]*)";
    server_.Get(any, route).Post(any, route).Put(any, route).Patch(any, route).Delete(any, route);
    port_ = server_.bind_to_any_port("127.0.0.1");
    // bind_to_any_port gives a value of zero or below when it fails.
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::serve(const httplib::Request& request, httplib::Response& response) {
    {
        std::lock_guard lock(mutex_);
        // Recorded before the handler runs, so answerInTurn counts the request it is answering.
        seen_.push_back({request.method, request.target, request.path, request.params,
                         request.headers, request.body, request.remote_port});
    }
    handler_(request, response);
}

void LoopbackServer::answerInTurn(httplib::Response& response) {
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        // seen_ already holds this request, so the first gets index 0; with three answers the
        // fifth request gets min(5, 3) - 1 = 2, the last answer again. answers_ must not be empty.
        const std::size_t turn = std::min(seen_.size(), answers_.size()) - 1;
        answer = answers_.at(turn);
    }
    // The answer was copied and the lock dropped first, because waitForRelease takes the same
    // mutex.
    if (answer.held) waitForRelease();
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    // An empty body sets no content, so only the status and headers go out.
    if (!answer.body.empty()) response.set_content(answer.body, answer.contentType);
}

std::vector<SeenRequest> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    // A copy, so callers read it without holding the lock while the server thread keeps appending.
    return seen_;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return seen_.size();
}

std::set<int> LoopbackServer::connections() const {
    std::set<int> ports;
    for (const auto& seen : requests()) ports.insert(seen.remotePort);
    return ports;
}

void LoopbackServer::release() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so a waiter cannot check the flag and then miss the notification; the
        // gate stays open for good.
        isReleased_ = true;
    }
    released_.notify_all();
}

void LoopbackServer::waitForRelease() {
    std::unique_lock lock(mutex_);
    // Returns after 30 s even if never released, and the answer then goes out anyway.
    released_.wait_for(lock, std::chrono::seconds(30), [this] { return isReleased_; });
}

int closedLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 in the address lets the system pick a free port, which getsockname then reads back;
    // closing the socket leaves nothing listening there.
    bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace brisvane::testing
