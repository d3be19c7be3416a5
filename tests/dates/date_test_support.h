// Helpers shared by the date tests: instants written as UTC calendar times.
#pragma once

#include <chrono>

#include "platform/dates/instant.h"

namespace brisvane::dates::testing {

inline Instant utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    using namespace std::chrono;
    return Instant(sys_days(year(y) / month(mo) / day(d))) + hours(h) + minutes(mi) + seconds(s) +
           milliseconds(ms);
}

}  // namespace brisvane::dates::testing
