// The error the platform layers report (REST, HTTP, OAuth, URL loading):
// what BVError::setErrorWithNSError fills itself from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brisvane {

struct PlatformError {
    std::string description;             // the localized description
    int64_t code = 0;                    // the service's or the transport's code
    std::optional<std::string> details;  // the user-information dump; absent when there is none
};

}  // namespace brisvane
