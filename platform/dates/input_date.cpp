#include "platform/dates/input_date.h"

#include <unicode/uchar.h>

#include <vector>

#include "platform/dates/date_format.h"
#include "platform/dates/formatter_cache.h"

namespace brisvane::dates {
namespace {

// What a pattern asks of each stretch of the text.
struct ShapeToken {
    enum Kind { kNumber, kMarker, kBlank, kLiteral } kind;
    UChar32 literal = 0;
};
using Shape = std::vector<ShapeToken>;

bool isPatternLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

Shape shapeOf(std::string_view pattern) {
    Shape shape;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (isPatternLetter(c)) {
            while (i < pattern.size() && pattern[i] == c) ++i;
            shape.push_back({c == 'a' ? ShapeToken::kMarker : ShapeToken::kNumber});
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

    bool matches(const Shape& shape) {
        at_ = 0;
        for (size_t k = 0; k < shape.size(); ++k) {
            const UChar32 next = k + 1 < shape.size() ? shape[k + 1].literal : 0;
            if (!consume(shape[k], next)) return false;
        }
        return at_ == text_.length();
    }

private:
    bool consume(const ShapeToken& token, UChar32 nextLiteral) {
        switch (token.kind) {
            case ShapeToken::kNumber:
                return skipWhile([](UChar32 c) { return u_isdigit(c) != 0; });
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
};

}  // namespace

std::optional<InputDate> parseInputDate(std::string_view text) {
    return parseInputDate(text, kCurrentLocale, kLocalZone);
}

std::optional<InputDate> parseInputDate(std::string_view text, std::string_view locale,
                                        std::string_view zone) {
    const icu::UnicodeString icuText = detail::toIcu(text);
    ShapeMatcher matcher(icuText);
    const auto& shapes = inputShapes();
    for (size_t i = 0; i < kInputDatePatterns.size(); ++i) {
        if (!matcher.matches(shapes[i])) continue;
        const auto& formatter = detail::cachedFormatter(kInputDatePatterns[i], locale, zone, true);
        if (auto instant = detail::parseWhole(formatter, icuText)) {
            return InputDate{*instant, kInputDatePatterns[i]};
        }
    }
    return std::nullopt;
}

}  // namespace brisvane::dates
