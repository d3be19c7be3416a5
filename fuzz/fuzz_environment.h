// The one locale and zone of a fuzz target that reads or writes dates, set
// before the first ICU call: ICU reads both once per process.
#pragma once

#include <cstdlib>
#include <ctime>

namespace brisvane::fuzz {

inline void useFixedLocaleAndZone() {
    // A zone with summer time, so its shifts are fuzzed too.
    setenv("TZ", "America/New_York", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    tzset();
}

}  // namespace brisvane::fuzz
