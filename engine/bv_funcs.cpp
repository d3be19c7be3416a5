#include "engine/bv_funcs.h"

namespace brisvane {

std::shared_ptr<BVFuncs> BVFuncs::init() {
    return std::make_shared<BVFuncs>();
}

void BVFuncs::clearError() {
    lastError_->clearError();
}

std::string BVFuncs::getLastError() const {
    const BVError record(*lastError_);  // one consistent reading of the three fields
    std::string text =
        "Message: " + record.Message() + "\r\nCode: " + std::to_string(record.Code());
    if (!record.Extended().empty()) text += "\r\nExtended: " + record.Extended();
    return text;
}

}  // namespace brisvane
