// The queue behind RunLoop::post: a locked list of functions and a pipe whose
// read end the loop polls, so a post from another thread wakes a waiting loop.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace brisvane::runloop {

class PostQueue {
public:
    PostQueue();
    ~PostQueue();
    PostQueue(const PostQueue&) = delete;
    PostQueue& operator=(const PostQueue&) = delete;

    // False once the loop is gone (the function is dropped).
    bool post(std::function<void()> fn);
    // Wakes the loop without work (used by stop()).
    void wake();
    // Everything posted so far, in order; empties the wake pipe.
    std::deque<std::function<void()>> takeAll();
    int wakeFd() const { return readFd_; }
    // Refuses further posts and drops the pending ones.
    void close();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> pending_;
    bool closed_ = false;
    int readFd_ = -1;
    int writeFd_ = -1;
};

}  // namespace brisvane::runloop
