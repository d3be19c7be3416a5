/*
 * Writes and reads RFC 3339 time stamps. Writing checks that the instant lies in the years
 * 0001-9999 and hands it to format() with a fixed pattern, locale and zone. Reading walks one
 * Reader cursor through the date, "T", the time of day, an optional fraction and the offset, in
 * that order. Each step moves the shared position on, and the first failure ends the read with
 * std::nullopt.
 */
#include "platform/dates/rfc3339.h"

#include "platform/dates/date_format.h"

namespace brisvane::dates {
namespace {

using namespace std::chrono;

// Reads fixed-width fields of a time stamp from left to right.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Takes exactly `width` digits, so "2024" with width 4 gives 2024, and "24-" gives nothing.
    // The size test cannot underflow because at_ never passes the end. A failure can leave at_
    // partway through the field; every caller gives up on std::nullopt, so nothing needs to be
    // undone.
    std::optional<int> number(size_t width, int min, int max) {
        if (text_.size() - at_ < width) return std::nullopt;
        int value = 0;
        for (size_t end = at_ + width; at_ < end; ++at_) {
            if (!isDigit(text_[at_])) return std::nullopt;
            value = value * 10 + (text_[at_] - '0');
        }
        if (value < min || value > max) return std::nullopt;
        return value;
    }

    bool accept(char c) { return accept(c, c); }

    // Two accepted characters let "T"/"t" and "Z"/"z" share one test.
    bool accept(char upper, char lower) {
        if (at_ >= text_.size() || (text_[at_] != upper && text_[at_] != lower)) return false;
        ++at_;
        return true;
    }

    // The milliseconds of an optional ".digits"; digits past the third are
    // read and dropped. std::nullopt for a "." without digits.
    std::optional<milliseconds> fraction() {
        // With no "." the fraction is zero, which makes it optional.
        if (!accept('.')) return milliseconds(0);
        const size_t start = at_;
        int millis = 0;
        for (; at_ < text_.size() && isDigit(text_[at_]); ++at_) {
            // Only the first three digits count: ".123456" gives 123 before scaling.
            if (at_ - start < 3) millis = millis * 10 + (text_[at_] - '0');
        }
        const size_t digits = at_ - start;
        if (digits == 0) return std::nullopt;
        // Pads short fractions to milliseconds: ".5" gives 5, then 500; ".05" gives 5, then 50.
        for (size_t d = digits; d < 3; ++d) millis *= 10;
        return milliseconds(millis);
    }

    bool atEnd() const { return at_ == text_.size(); }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view text_;
    size_t at_ = 0;
};

std::optional<year_month_day> readDate(Reader& in) {
    const auto y = in.number(4, 0, 9999);
    if (!y || !in.accept('-')) return std::nullopt;
    const auto m = in.number(2, 1, 12);
    if (!m || !in.accept('-')) return std::nullopt;
    // The day is only checked against 1-31 here; ok() below rejects dates that do not exist, such
    // as 2023-02-29 and 04-31.
    const auto d = in.number(2, 1, 31);
    if (!d) return std::nullopt;
    const year_month_day date{year(*y), month(static_cast<unsigned>(*m)),
                              day(static_cast<unsigned>(*d))};
    if (!date.ok()) return std::nullopt;
    return date;
}

std::optional<seconds> readTimeOfDay(Reader& in) {
    const auto h = in.number(2, 0, 23);
    if (!h || !in.accept(':')) return std::nullopt;
    const auto m = in.number(2, 0, 59);
    if (!m || !in.accept(':')) return std::nullopt;
    // Allows 60 so a leap second reads. Adding 60 seconds gives the next minute: "23:59:60"
    // becomes 00:00:00 of the next day.
    const auto s = in.number(2, 0, 60);
    if (!s) return std::nullopt;
    return hours(*h) + minutes(*m) + seconds(*s);
}

// The offset from UTC of "Z" or "+hh:mm" / "-hh:mm".
std::optional<minutes> readOffset(Reader& in) {
    if (in.accept('Z', 'z')) return minutes(0);
    const bool ahead = in.accept('+');
    if (!ahead && !in.accept('-')) return std::nullopt;
    const auto h = in.number(2, 0, 23);
    if (!h || !in.accept(':')) return std::nullopt;
    const auto m = in.number(2, 0, 59);
    if (!m) return std::nullopt;
    const minutes offset = hours(*h) + minutes(*m);
    // The offset is signed east of UTC, so "-05:00" gives -300 minutes.
    return ahead ? offset : -offset;
}

}  // namespace

std::optional<std::string> formatRfc3339(Instant instant) {
    // A half-open range: kEndOfRfc3339Instants itself, 10000-01-01, is refused.
    if (instant < kFirstRfc3339Instant || instant >= kEndOfRfc3339Instants) return std::nullopt;
    return format(instant, kRfc3339Pattern, kPosixLocale, kUtcZone);
}

std::optional<Instant> parseRfc3339(std::string_view text) {
    Reader in(text);
    const auto date = readDate(in);
    if (!date || !in.accept('T', 't')) return std::nullopt;
    const auto time = readTimeOfDay(in);
    if (!time) return std::nullopt;
    const auto fraction = in.fraction();
    if (!fraction) return std::nullopt;
    const auto offset = readOffset(in);
    if (!offset || !in.atEnd()) return std::nullopt;
    // The local time minus its offset gives UTC: "10:00:00+02:00" gives 08:00:00Z.
    return Instant(sys_days(*date)) + *time + *fraction - *offset;
}

std::optional<year_month_day> parseRfc3339Date(std::string_view text) {
    Reader in(text);
    const auto date = readDate(in);
    // Nothing may follow the date, so a full date-time is refused here.
    if (!date || !in.atEnd()) return std::nullopt;
    return date;
}

}  // namespace brisvane::dates
