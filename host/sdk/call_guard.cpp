/*
 * Keeps one process-wide account that every SDK call shares, guarded by a mutex: a running call
 * count and at most one armed error code. injectError arms the code with a countdown, and
 * beginCall spends that countdown one call at a time.
 */
#include "host/sdk/call_guard.h"

#include <mutex>
#include <utility>

namespace brisvane::host::sdk {
namespace {

struct CallAccount {
    std::mutex mutex;
    uint64_t calls = 0;
    int32_t injectedCode = FMX_ERR_NONE;
    uint64_t callsBeforeInjection = 0;
};

CallAccount& account() {
    static CallAccount instance;
    return instance;
}

}  // namespace

int32_t beginCall(FMX_ErrorRec* err) {
    if (err) err->code = FMX_ERR_NONE;
    CallAccount& a = account();
    std::lock_guard lock(a.mutex);
    ++a.calls;
    if (a.injectedCode == FMX_ERR_NONE) return FMX_ERR_NONE;
    if (a.callsBeforeInjection > 0) {
        --a.callsBeforeInjection;
        return FMX_ERR_NONE;
    }
    // Example: injectError(2, 1) lets the next call pass, makes the one after report 2, and leaves
    // later calls working.
    return std::exchange(a.injectedCode, FMX_ERR_NONE);
}

void report(FMX_ErrorRec* err, int32_t code) {
    if (err) err->code = code;
}

void injectError(int32_t code, uint64_t afterCalls) {
    CallAccount& a = account();
    std::lock_guard lock(a.mutex);
    a.injectedCode = code;
    a.callsBeforeInjection = afterCalls;
}

uint64_t callCount() {
    CallAccount& a = account();
    std::lock_guard lock(a.mutex);
    return a.calls;
}

}  // namespace brisvane::host::sdk
