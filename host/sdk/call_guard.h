// What every SDK call does around its work: it is counted, it reports an
// injected error instead of working, and no exception ever leaves it for the
// bundle (out of memory becomes code 1, any other failure code 2).
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>

#include "fmx/fmplugin.h"

namespace brisvane::host::sdk {

// A failure of an SDK call that its error record reports as code 2.
class CallFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Counts one call and clears its record; answers the injected code it must
// report instead of working, or FMX_ERR_NONE.
int32_t beginCall(FMX_ErrorRec* err);
void report(FMX_ErrorRec* err, int32_t code);

void injectError(int32_t code, uint64_t afterCalls);
uint64_t callCount();

template <typename T>
T* require(T* pointer) {
    if (!pointer) throw CallFailure("a required object is missing");
    return pointer;
}

// Runs `work` as one SDK call; answers `failure` when the call fails.
template <typename R, typename Work>
R guarded(FMX_ErrorRec* err, R failure, Work&& work) noexcept {
    if (const int32_t injected = beginCall(err)) {
        report(err, injected);
        return failure;
    }
    try {
        return work();
    } catch (const std::bad_alloc&) {
        report(err, FMX_ERR_OUT_OF_MEMORY);
    } catch (...) {
        report(err, FMX_ERR_GENERAL);
    }
    return failure;
}

template <typename Work>
void guardedVoid(FMX_ErrorRec* err, Work&& work) noexcept {
    guarded(err, 0, [&] {
        work();
        return 0;
    });
}

// A delete call: it frees the object even when it reports an injected error,
// because the caller's destructor never retries.
template <typename T>
void guardedDelete(FMX_ErrorRec* err, T* object) noexcept {
    if (const int32_t injected = beginCall(err)) report(err, injected);
    delete object;
}

}  // namespace brisvane::host::sdk
