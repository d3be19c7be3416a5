#include "platform/dates/local_zone.h"

#include <unicode/gregocal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>
#include <typeinfo>

#include "platform/dates/formatter_cache.h"

namespace brisvane::dates::detail {
namespace {

constexpr double kMillisPerSecond = 1000.0;

// The C library's local time of the instant; none out of its range.
std::optional<std::tm> systemLocalTime(UDate date) {
    const auto seconds = static_cast<std::time_t>(std::floor(date / kMillisPerSecond));
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
    return local;
}

int32_t offsetMillis(const std::tm& local) {
    return static_cast<int32_t>(local.tm_gmtoff * 1000);
}

struct Offsets {
    int32_t raw = 0;  // the standard offset, milliseconds east of UTC
    int32_t dst = 0;  // what summer time adds to it
};

// The zone the C library reads from TZ, for a rule ICU cannot read.
class SystemRuleZone final : public icu::TimeZone {
public:
    // The standard offset, and whether there is summer time, from a January
    // and a July day: one of them is winter in either hemisphere.
    explicit SystemRuleZone(const icu::UnicodeString& rule) : icu::TimeZone(rule) {
        for (const UDate probe : {1705320000000.0, 1721044800000.0}) {  // 2024-01-15, 07-15
            const auto local = systemLocalTime(probe);
            if (!local) continue;
            if (local->tm_isdst > 0) {
                hasSummerTime_ = true;
            } else {
                standard_ = offsetMillis(*local);
            }
        }
    }

    void getOffset(UDate date, UBool local, int32_t& rawOffset, int32_t& dstOffset,
                   UErrorCode& status) const override {
        if (U_FAILURE(status)) return;
        Offsets offsets = offsetsAt(local ? date - standard_ : date);
        // A wall time read as standard time that falls in summer time is
        // read again as summer time, as ICU's own zones read it.
        if (local && offsets.dst != 0) offsets = offsetsAt(date - standard_ - offsets.dst);
        rawOffset = offsets.raw;
        dstOffset = offsets.dst;
    }

    // The offset at a standard local time given by its fields (proleptic
    // Gregorian, month from 0).
    int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t /*dayOfWeek*/,
                      int32_t millis, UErrorCode& status) const override {
        if (U_FAILURE(status)) return 0;
        using namespace std::chrono;
        const int32_t extendedYear = era == icu::GregorianCalendar::BC ? 1 - year : year;
        const sys_days days{std::chrono::year(extendedYear) /
                            std::chrono::month(static_cast<unsigned>(month + 1)) /
                            std::chrono::day(static_cast<unsigned>(day))};
        const UDate standardLocal =
            static_cast<UDate>(days.time_since_epoch().count()) * 86'400'000.0 + millis;
        const Offsets offsets = offsetsAt(standardLocal - standard_);
        return offsets.raw + offsets.dst;
    }

    int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek,
                      int32_t millis, int32_t /*monthLength*/, UErrorCode& status) const override {
        return getOffset(era, year, month, day, dayOfWeek, millis, status);
    }

    // The rule is the system's; nothing here changes it.
    void setRawOffset(int32_t) override {}
    int32_t getRawOffset() const override { return standard_; }
    UBool useDaylightTime() const override { return hasSummerTime_; }

    UBool inDaylightTime(UDate date, UErrorCode& status) const override {
        if (U_FAILURE(status)) return false;
        return offsetsAt(date).dst != 0;
    }

    UBool hasSameRules(const icu::TimeZone& other) const override {
        return typeid(other) == typeid(*this);  // one system rule per process
    }

    icu::TimeZone* clone() const override { return new SystemRuleZone(*this); }

    UClassID getDynamicClassID() const override {
        static char classId = 0;
        return &classId;
    }

private:
    Offsets offsetsAt(UDate date) const {
        const auto local = systemLocalTime(date);
        if (!local) return {standard_, 0};
        const int32_t total = offsetMillis(*local);
        if (local->tm_isdst > 0) return {standard_, total - standard_};
        return {total, 0};
    }

    int32_t standard_ = 0;
    bool hasSummerTime_ = false;
};

std::optional<std::string> ianaIdOf(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    // Only an id of the zone database is a system id; "Etc/Unknown" is not.
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool isSystemId = false;
    icu::TimeZone::getCanonicalID(id, canonical, isSystemId, status);
    if (U_FAILURE(status) || !isSystemId) return std::nullopt;
    return toUtf8(id);
}

struct LocalZone {
    std::unique_ptr<icu::TimeZone> zone;
    std::optional<std::string> ianaId;
};

LocalZone readLocalZone() {
    std::unique_ptr<icu::TimeZone> icuZone(icu::TimeZone::createDefault());
    std::optional<std::string> ianaId = ianaIdOf(*icuZone);
    const char* tz = std::getenv("TZ");
    std::string_view named = tz ? tz : "";
    if (named.starts_with(':')) named.remove_prefix(1);  // POSIX: a zone file's name follows
    // ICU's zone is the system's when TZ is unset, or names the very zone ICU took.
    if (ianaId && (tz == nullptr || named == *ianaId)) return {std::move(icuZone), ianaId};
    return {std::make_unique<SystemRuleZone>(toIcu(tz ? tz : "localtime")), std::nullopt};
}

const LocalZone& theLocalZone() {
    static const LocalZone zone = readLocalZone();
    return zone;
}

}  // namespace

const icu::TimeZone& localZone() {
    return *theLocalZone().zone;
}

const std::optional<std::string>& localZoneIanaId() {
    return theLocalZone().ianaId;
}

}  // namespace brisvane::dates::detail
