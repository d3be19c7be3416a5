#include "platform/dates/input_date.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/dates/date_format.h"
#include "platform/dates/formatter_cache.h"

namespace brisvane::dates {
namespace {

// What a pattern asks of each stretch of the text. A number keeps the letter
// of its field, so that its range can be checked.
struct ShapeToken {
    enum Kind { kNumber, kMarker, kBlank, kLiteral } kind;
    UChar32 literal = 0;
    char field = 0;
};
using Shape = std::vector<ShapeToken>;

// The numbers of a text as its pattern's fields, by the fields' letters.
// Too many digits for a field saturate, which is out of every range (and a
// year has exactly four).
struct TypedFields {
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char hourField = 0;  // 'h', 'H', or none when the pattern has no time

    void set(char field, int64_t value) {
        switch (field) {
            case 'y':
                year = value;
                break;
            case 'M':
                month = value;
                break;
            case 'd':
                day = value;
                break;
            case 'h':
            case 'H':
                hour = value;
                hourField = field;
                break;
            case 'm':
                minute = value;
                break;
            case 's':
                second = value;
                break;
            default:
                break;
        }
    }
};

constexpr int64_t kSaturated = 1'000'000'000;
constexpr int kYearDigits = 4;

// The formatter's calendar is Gregorian before 1582 too.
bool isLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int64_t daysInMonth(int64_t year, int64_t month) {
    static constexpr int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year)) return 29;
    return kDays[month - 1];
}

// The lenient formatter would carry a number out of its field's range over
// into the next field, so that a day-first text read month first becomes
// another date; such a number fails the pattern instead.
bool inRange(const TypedFields& f) {
    // "yyyy" writes a year before 1 as its era's year: 0000 would come back as 0001.
    if (f.year < 1) return false;
    if (f.month < 1 || f.month > 12) return false;
    if (f.day < 1 || f.day > daysInMonth(f.year, f.month)) return false;
    if (f.hourField == 'h' && (f.hour < 1 || f.hour > 12)) return false;
    if (f.hourField == 'H' && f.hour > 23) return false;
    return f.minute <= 59 && f.second <= 59;
}

bool isPatternLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

Shape shapeOf(std::string_view pattern) {
    Shape shape;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (isPatternLetter(c)) {
            while (i < pattern.size() && pattern[i] == c) ++i;
            if (c == 'a') {
                shape.push_back({ShapeToken::kMarker});
            } else {
                shape.push_back({ShapeToken::kNumber, 0, c});
            }
        } else {
            shape.push_back(
                {c == ' ' ? ShapeToken::kBlank : ShapeToken::kLiteral, static_cast<UChar32>(c)});
            ++i;
        }
    }
    return shape;
}

const std::vector<Shape>& inputShapes() {
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> all;
        for (std::string_view pattern : kInputDatePatterns) all.push_back(shapeOf(pattern));
        return all;
    }();
    return shapes;
}

// Walks `text` over `shape`, advancing `at` by whole code points.
class ShapeMatcher {
public:
    explicit ShapeMatcher(const icu::UnicodeString& text) : text_(text) {}

    // The numbers read by the last successful matches().
    const TypedFields& fields() const { return fields_; }

    bool matches(const Shape& shape) {
        at_ = 0;
        fields_ = TypedFields{};
        for (size_t k = 0; k < shape.size(); ++k) {
            const UChar32 next = k + 1 < shape.size() ? shape[k + 1].literal : 0;
            if (!consume(shape[k], next)) return false;
        }
        return at_ == text_.length();
    }

private:
    bool consume(const ShapeToken& token, UChar32 nextLiteral) {
        switch (token.kind) {
            case ShapeToken::kNumber: {
                int64_t value = 0;
                int digits = 0;
                skipWhile([&value, &digits](UChar32 c) {
                    if (u_isdigit(c) == 0) return false;
                    value = std::min(value * 10 + u_charDigitValue(c), kSaturated);
                    ++digits;
                    return true;
                });
                fields_.set(token.field, value);
                // A year of fewer digits would be read as that year of the
                // first centuries ("25" as 0025), never as the one meant.
                return token.field == 'y' ? digits == kYearDigits : digits > 0;
            }
            case ShapeToken::kBlank:
                return skipWhile([](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
            case ShapeToken::kMarker:
                // The marker's own letters are ICU's to judge; it runs up to
                // the next literal of the pattern, or to the end.
                return skipWhile([nextLiteral](UChar32 c) { return c != nextLiteral; });
            case ShapeToken::kLiteral:
                if (at_ >= text_.length() || text_.char32At(at_) != token.literal) return false;
                at_ = text_.moveIndex32(at_, 1);
                return true;
        }
        return false;
    }

    // Skips one or more code points that satisfy `accept`.
    template <typename Accept>
    bool skipWhile(Accept accept) {
        const int32_t start = at_;
        while (at_ < text_.length() && accept(text_.char32At(at_))) at_ = text_.moveIndex32(at_, 1);
        return at_ > start;
    }

    const icu::UnicodeString& text_;
    int32_t at_ = 0;
    TypedFields fields_;
};

// The text without the white space around it (Unicode White_Space, the same
// class that fills a pattern's blank): a value pasted or typed into a field
// often carries a blank, a tab or a line end that is no part of the date.
icu::UnicodeString trimmed(const icu::UnicodeString& text) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start)) != 0)
        start = text.moveIndex32(start, 1);
    while (end > start) {
        const int32_t last = text.moveIndex32(end, -1);
        if (u_isUWhiteSpace(text.char32At(last)) == 0) break;
        end = last;
    }
    return icu::UnicodeString(text, start, end - start);
}

}  // namespace

std::optional<InputDate> parseInputDate(std::string_view text) {
    return parseInputDate(text, kCurrentLocale, kLocalZone);
}

std::optional<InputDate> parseInputDate(std::string_view text, std::string_view locale,
                                        std::string_view zone) {
    const icu::UnicodeString icuText = trimmed(detail::toIcu(text));
    ShapeMatcher matcher(icuText);
    const auto& shapes = inputShapes();
    for (size_t i = 0; i < kInputDatePatterns.size(); ++i) {
        if (!matcher.matches(shapes[i]) || !inRange(matcher.fields())) continue;
        const auto formatter = detail::cachedFormatter(kInputDatePatterns[i], locale, zone, true);
        if (auto instant = detail::parseWhole(*formatter, icuText)) {
            return InputDate{*instant, kInputDatePatterns[i]};
        }
    }
    return std::nullopt;
}

}  // namespace brisvane::dates
