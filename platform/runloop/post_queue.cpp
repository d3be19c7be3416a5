/*
 * Functions go into pending_ under the mutex, and the pipe carries only wake-up bytes for the
 * loop's poll. post appends and then writes a byte. takeAll drains the pipe before it takes the
 * list. A post that lands after the drain therefore leaves a byte behind, and the next poll wakes
 * again.
 */
#include "platform/runloop/post_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace brisvane::runloop {

namespace {

void makeNonBlocking(int fd) {
    // Non-blocking, so wake never stalls on a full pipe and the drain loop in takeAll ends once
    // the pipe is empty. FD_CLOEXEC keeps both ends out of exec'd children.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

}  // namespace

PostQueue::PostQueue() {
    int fds[2];
    if (pipe(fds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    readFd_ = fds[0];
    writeFd_ = fds[1];
    makeNonBlocking(readFd_);
    makeNonBlocking(writeFd_);
}

PostQueue::~PostQueue() {
    ::close(readFd_);
    ::close(writeFd_);
}

bool PostQueue::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        // After close the function is dropped with the lock held and false is answered.
        if (closed_) return false;
        pending_.push_back(std::move(fn));
    }
    // The lock is released before writing, so a poster never holds the mutex across a system call.
    wake();
    return true;
}

void PostQueue::wake() {
    // A full pipe already holds a wake-up; the write may then fail harmlessly.
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(writeFd_, &byte, 1);
}

std::deque<std::function<void()>> PostQueue::takeAll() {
    char buffer[256];
    while (::read(readFd_, buffer, sizeof buffer) > 0) {
    }
    std::lock_guard lock(mutex_);
    return std::exchange(pending_, {});
}

void PostQueue::close() {
    // The dropped functions are destroyed when this returns, after the lock is released. A
    // destructor that posts therefore only meets closed_ and does not deadlock.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(pending_);
    }
}

}  // namespace brisvane::runloop
