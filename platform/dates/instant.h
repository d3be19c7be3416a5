// The one type for a moment in time across the date helpers: milliseconds
// since 1970-01-01 00:00:00 UTC on the system clock, the precision of the
// ICU formatters underneath. Cutting it to whole seconds with
// std::chrono::duration_cast rounds toward zero.
#pragma once

#include <chrono>

namespace brisvane::dates {

using Instant = std::chrono::sys_time<std::chrono::milliseconds>;

}  // namespace brisvane::dates
