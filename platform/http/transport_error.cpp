/*
 * Sorts transport failure codes for retrying callers. The five codes listed count as transient,
 * and every other code is treated as final, kCancelled included.
 */
#include "platform/http/transport_error.h"

namespace brisvane::http {

bool isTransientFailure(int64_t code) {
    switch (code) {
        case kUnknownFailure:
        case kTimedOut:
        case kCannotFindHost:
        case kCannotConnectToHost:
        case kConnectionLost:
            return true;
        default:
            return false;
    }
}

}  // namespace brisvane::http
