// The two operations that set the engine's record filter. Neither catches
// anything: nothing in them raises on their inputs.
#include "engine/bv_funcs.h"
#include "engine/engine_errors.h"

namespace brisvane {

namespace {

using namespace engine_errors;

}  // namespace

bool BVFuncs::filterByField(const std::string& field, const std::string& value, bool append) {
    clearError();
    if (!signedInFor(label::kFilterByField)) return false;
    mailHandler_->forgetReadAhead();  // a walk under another filter reads afresh
    const auto refusal = applyFieldFilter(filter_, m_strFolderType_, field, value, append);
    if (!refusal) return true;
    setError(refusal->message, refusal->code, label::kFilterByField);
    return false;
}

bool BVFuncs::filterByLastModified(const std::optional<std::string>& stamp) {
    clearError();
    if (!signedInFor(label::kFilterByLastModified)) return false;
    mailHandler_->forgetReadAhead();  // a walk under another filter reads afresh
    const auto refusal = applyLastModifiedFilter(filter_, m_strFolderType_, stamp);
    if (!refusal) return true;
    setError(refusal->message, refusal->code, label::kFilterByLastModified);
    return false;
}

}  // namespace brisvane
