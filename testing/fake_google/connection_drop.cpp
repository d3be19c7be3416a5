/*
 * Finds the process's own sockets by listing /proc/self/fd and matching each descriptor's local
 * and remote ports, then shuts down, answers or probes the ones that match. forSocketsWhere is the
 * one walk behind every function here; descriptors that are not connected sockets drop out because
 * they give no ports.
 */
#include "testing/fake_google/connection_drop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <charconv>
#include <filesystem>
#include <string>
#include <utility>

namespace brisvane::fake {
namespace {

// Answers the port in host byte order for IPv4 and IPv6; -1 for any other family, such as a Unix
// socket.
int portOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return -1;
}

// A connected socket's local and remote ports; -1 for anything else.
std::pair<int, int> portsOf(int fd) {
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) return {-1, -1};
    // getpeername fails on a listening socket and on anything that is not a socket, so these never
    // match a pair of ports.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return {-1, -1};
    return {portOf(local), portOf(peer)};
}

template <typename Match, typename Action>
void forSocketsWhere(Match match, Action action) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string name = entry.path().filename().string();
        int fd = -1;
        const auto [end, parseError] = std::from_chars(name.data(), name.data() + name.size(), fd);
        // Skips any entry whose whole name is not a number; an unreadable directory ends the walk
        // with no matches instead of throwing.
        if (parseError != std::errc() || end != name.data() + name.size()) continue;
        const auto [local, remote] = portsOf(fd);
        if (local >= 0 && match(local, remote)) action(fd);
    }
}

template <typename Match>
void shutDownSocketsWhere(Match match) {
    // shutdown ends both directions but leaves the descriptor open, so its number stays valid for
    // the code that holds it.
    forSocketsWhere(match, [](int fd) { shutdown(fd, SHUT_RDWR); });
}

}  // namespace

void shutDownConnection(int localPort, int remotePort) {
    shutDownSocketsWhere(
        [&](int local, int remote) { return local == localPort && remote == remotePort; });
}

int connectionSocket(int localPort, int remotePort) {
    int found = -1;
    forSocketsWhere(
        [&](int local, int remote) { return local == localPort && remote == remotePort; },
        [&](int fd) { found = fd; });
    return found;
}

bool closedByPeer(int socket) {
    // A zero timeout makes poll only look, never block.
    pollfd watched{socket, static_cast<short>(POLLIN | POLLRDHUP), 0};
    if (poll(&watched, 1, 0) <= 0) return false;
    if (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
    char byte = 0;
    // Readable with no hang-up flag: peeking at zero bytes means an orderly end of stream, while
    // waiting data stays unread for the server.
    return recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void shutDownConnectionsTo(int localPort) {
    // Any remote port matches; the listening socket has no peer and so is left open.
    shutDownSocketsWhere([&](int local, int) { return local == localPort; });
}

}  // namespace brisvane::fake
