/*
 * Scales every wait slice by a factor read once from the environment. waitUntil turns the current
 * loop one slice at a time, passing done as stopWhen so a slice ends as soon as the condition
 * holds.
 */
#include "platform/runloop/wait.h"

#include <cmath>
#include <cstdlib>

#include "platform/runloop/run_loop.h"

namespace brisvane::runloop {

namespace {

double readWaitScale() {
    const char* text = std::getenv("BRISVANE_WAIT_SCALE");
    if (text == nullptr || *text == '\0') return 1.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Trailing text, infinity, NaN, zero and negatives all fall back to 1; "0.5x" is refused.
    if (*end != '\0' || !std::isfinite(value) || value <= 0) return 1.0;
    return value;
}

}  // namespace

double waitScale() {
    // A function-local static is initialized once, even with concurrent first calls.
    static const double scale = readWaitScale();
    return scale;
}

std::chrono::steady_clock::duration waitSlice(double baseSeconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(baseSeconds * waitScale()));
}

bool waitUntil(const std::function<bool()>& done, int maxSlices, double sliceSeconds) {
    RunLoop& loop = RunLoop::current();
    const auto slice = waitSlice(sliceSeconds);
    for (int i = 0; i < maxSlices; ++i) {
        loop.runFor(slice, done);
        if (done()) return true;
    }
    // Tested once more so the answer reflects the state after the last slice.
    return done();
}

}  // namespace brisvane::runloop
