// Enters a function in the trace log on construction and leaves it on every
// way out, so an early return or an exception cannot unbalance the nesting.
#pragma once

#include <string_view>

#include "common/plugin_logger.h"

namespace brisvane {

class TracedFunction {
public:
    TracedFunction(PluginLogger* traceLog, std::string_view name)
        : traceLog_(traceLog), name_(name) {
        if (traceLog_) traceLog_->EnteringFunction(name_);
    }
    ~TracedFunction() {
        if (traceLog_) traceLog_->ExitingFunction(name_);
    }
    TracedFunction(const TracedFunction&) = delete;
    TracedFunction& operator=(const TracedFunction&) = delete;

private:
    PluginLogger* traceLog_;
    std::string_view name_;
};

}  // namespace brisvane
