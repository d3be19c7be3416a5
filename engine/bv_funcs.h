// The engine object behind the external functions: one per initialised
// plug-in, holding the session's state and its error record.
#pragma once

#include <memory>
#include <string>

#include "plugin/bv_error.h"

namespace brisvane {

class BVFuncs {
public:
    // A new engine with a clear error record.
    static std::shared_ptr<BVFuncs> init();

    void clearError();
    // "Message: <message>\r\nCode: <code>", then "\r\nExtended: <extended>"
    // when the extended text is not empty. Reads the record, never changes it.
    std::string getLastError() const;

    const std::shared_ptr<BVError>& lastError() const { return lastError_; }

private:
    std::shared_ptr<BVError> lastError_ = BVError::init();
};

}  // namespace brisvane
