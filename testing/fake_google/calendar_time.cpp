/*
 * Answers time-zone questions through ICU; each call builds a fresh ICU zone from the IANA name,
 * so nothing is shared between calls.
 */
#include "testing/fake_google/calendar_time.h"

#include <unicode/timezone.h>
#include <unicode/ucal.h>

#include <memory>

#include "testing/fake_google/time_text.h"

namespace brisvane::fake {
namespace {

std::unique_ptr<icu::TimeZone> timeZone(const std::string& zone) {
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
}

}  // namespace

bool isKnownTimeZone(const std::string& zone) {
    icu::UnicodeString id;
    timeZone(zone)->getID(id);
    // ICU answers an unrecognised name with its unknown zone rather than null, so that zone's id
    // marks a name it does not know.
    return id != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

int64_t zonedToUtcMillis(int64_t localMillis, const std::string& zone) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t dst = 0;
    // With local set to true the reading counts as wall-clock time, so subtracting both offsets
    // gives UTC: 10:00 in a zone at +01:00 with no daylight saving becomes 09:00 UTC. On failure
    // the reading is taken as UTC.
    timeZone(zone)->getOffset(static_cast<UDate>(localMillis), true, raw, dst, status);
    return U_SUCCESS(status) ? localMillis - raw - dst : localMillis;
}

std::string formatZonedMillis(int64_t millis, const std::string& zone) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t dst = 0;
    timeZone(zone)->getOffset(static_cast<UDate>(millis), false, raw, dst, status);
    // A raw offset of 3600000 plus dst of 3600000 makes 120 minutes, written as "+02:00".
    return formatRfc3339Offset(millis, U_SUCCESS(status) ? (raw + dst) / 60000 : 0);
}

}  // namespace brisvane::fake
