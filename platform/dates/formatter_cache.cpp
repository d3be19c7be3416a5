#include "platform/dates/formatter_cache.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "platform/dates/local_zone.h"

namespace brisvane::dates::detail {

// The formatters of one setting that are not lent out.
struct CacheEntry {
    std::mutex mutex;
    std::vector<std::unique_ptr<icu::SimpleDateFormat>> idle;
};

namespace {

std::unique_ptr<icu::TimeZone> makeZone(std::string_view id) {
    if (id.empty()) return std::unique_ptr<icu::TimeZone>(localZone().clone());
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toIcu(id)));
    if (*zone == icu::TimeZone::getUnknown()) {
        throw std::invalid_argument("Unknown time zone: " + std::string(id));
    }
    return zone;
}

// The locale with the Gregorian calendar asked for, so that a locale whose
// default calendar is another (Thai Buddhist, Japanese) still gets Gregorian
// years and symbols.
icu::Locale makeLocale(std::string_view id) {
    icu::Locale locale =
        id.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(id).c_str());
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    return locale;
}

std::unique_ptr<icu::SimpleDateFormat> makeFormatter(std::string_view pattern,
                                                     std::string_view localeId,
                                                     std::string_view zoneId, bool lenient) {
    const icu::Locale locale = makeLocale(localeId);
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), locale, status);
    if (U_FAILURE(status)) {
        throw std::invalid_argument("Bad date pattern: " + std::string(pattern));
    }
    formatter->adoptCalendar(prolepticGregorian(makeZone(zoneId).release(), locale).release());
    formatter->setLenient(lenient);  // after adoptCalendar: it sets the calendar's leniency too
    return formatter;
}

// The settings of a formatter, as the caller names them.
struct Settings {
    std::string_view pattern, locale, zone;
    bool lenient;

    bool operator==(const Settings&) const = default;
};

struct SettingsHash {
    size_t operator()(const Settings& s) const {
        const std::hash<std::string_view> hash;
        size_t h = hash(s.pattern);
        for (std::string_view part : {s.locale, s.zone}) h = h * 31 + hash(part);
        return h * 2 + (s.lenient ? 1 : 0);
    }
};

// The texts a key of the cache views, owned by the cache.
struct StoredSettings {
    std::string pattern, locale, zone;
    bool lenient;
};

// Settings → their entry. Entries are never removed, so a lease may keep
// its own.
class FormatterCache {
public:
    CacheEntry& entryFor(const Settings& settings) {
        {
            const std::shared_lock lock(mutex_);
            if (auto found = entries_.find(settings); found != entries_.end())
                return *found->second;
        }
        const std::unique_lock lock(mutex_);
        if (auto found = entries_.find(settings); found != entries_.end()) return *found->second;
        const auto& stored = keys_.emplace_back(std::make_unique<StoredSettings>(
            StoredSettings{std::string(settings.pattern), std::string(settings.locale),
                           std::string(settings.zone), settings.lenient}));
        const Settings key{stored->pattern, stored->locale, stored->zone, stored->lenient};
        return *entries_.emplace(key, std::make_unique<CacheEntry>()).first->second;
    }

private:
    std::shared_mutex mutex_;
    std::vector<std::unique_ptr<StoredSettings>> keys_;
    std::unordered_map<Settings, std::unique_ptr<CacheEntry>, SettingsHash> entries_;
};

FormatterCache& theCache() {
    static FormatterCache cache;
    return cache;
}

}  // namespace

std::unique_ptr<icu::GregorianCalendar> prolepticGregorian(icu::TimeZone* zone,
                                                           const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, locale, status);
    // No Julian years before 1582: a date then must read back as typed, and
    // RFC 3339 dates from Google are proleptic Gregorian too.
    calendar->setGregorianChange(-std::numeric_limits<double>::infinity(), status);
    if (U_FAILURE(status)) throw std::runtime_error("No Gregorian calendar");
    return calendar;
}

FormatterLease::FormatterLease(CacheEntry& entry, std::unique_ptr<icu::SimpleDateFormat> formatter)
    : entry_(&entry), formatter_(std::move(formatter)) {}

FormatterLease::~FormatterLease() {
    if (!formatter_) return;  // moved from
    const std::lock_guard lock(entry_->mutex);
    entry_->idle.push_back(std::move(formatter_));
}

FormatterLease cachedFormatter(std::string_view pattern, std::string_view locale,
                               std::string_view zone, bool lenient) {
    CacheEntry& entry = theCache().entryFor({pattern, locale, zone, lenient});
    {
        const std::lock_guard lock(entry.mutex);
        if (!entry.idle.empty()) {
            auto formatter = std::move(entry.idle.back());
            entry.idle.pop_back();
            return FormatterLease(entry, std::move(formatter));
        }
    }
    // Built outside the lock: building takes far longer than a use.
    return FormatterLease(entry, makeFormatter(pattern, locale, zone, lenient));
}

std::optional<Instant> parseWhole(const icu::SimpleDateFormat& formatter,
                                  const icu::UnicodeString& text) {
    if (text.isEmpty()) return std::nullopt;
    icu::ParsePosition position(0);
    const UDate date = formatter.parse(text, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) {
        return std::nullopt;
    }
    return Instant(std::chrono::milliseconds(static_cast<int64_t>(std::floor(date))));
}

icu::UnicodeString toIcu(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace brisvane::dates::detail
