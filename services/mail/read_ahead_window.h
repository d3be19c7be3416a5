// How many messages a walk may fetch ahead of its cursor at once. It starts
// small and doubles its way up while answers come back (one more for every
// answer), up to kMaxWindow. A 429 or 5xx halves it, once for all the requests
// that were already out when the service pushed back, and from then on it
// grows back slowly: one more after a whole window of answers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace brisvane::mail {

class ReadAheadWindow {
public:
    static constexpr size_t kInitialWindow = 2;
    static constexpr size_t kMaxWindow = 8;

    size_t size() const { return size_; }

    // Stamps a request as it starts: a push-back is counted once per stamp.
    uint64_t stamp() const { return reductions_; }

    void onAnswered() {
        if (size_ >= kMaxWindow) return;
        if (size_ < threshold_) {
            ++size_;
        } else if (++credit_ >= size_) {
            ++size_;
            credit_ = 0;
        }
    }

    // The service pushed back on a request started under `startStamp`. Answers
    // whether the window shrank; it does not again for requests that were
    // already out.
    bool onPushedBack(uint64_t startStamp) {
        if (startStamp != reductions_) return false;
        ++reductions_;
        size_ = std::max<size_t>(1, size_ / 2);
        threshold_ = size_;
        credit_ = 0;
        return true;
    }

private:
    size_t size_ = kInitialWindow;
    size_t threshold_ = kMaxWindow;  // below it the window grows with each answer
    size_t credit_ = 0;
    uint64_t reductions_ = 0;
};

}  // namespace brisvane::mail
