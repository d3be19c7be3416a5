#include "host/sdk/numbers.h"

#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace brisvane::host::sdk {
namespace {

// Room for the shortest scientific form of a long double.
constexpr size_t kScientificRoom = 64;

// The shortest digits that read back as the number, and the power of ten of
// the first: 1.9 is {"19", 0}, 1e30 is {"1", 30}.
struct Digits {
    std::string digits;
    int exponent = 0;
};

template <typename T>
Digits shortestDigits(T number) {
    char text[kScientificRoom];
    const auto written =
        std::to_chars(text, text + sizeof text, number, std::chars_format::scientific);
    const std::string_view form(text, written.ptr - text);  // "1.9e+00"
    const size_t e = form.find('e');
    Digits d;
    for (const char c : form.substr(0, e)) {
        if (c >= '0' && c <= '9') d.digits += c;
    }
    std::from_chars(form.data() + e + 1 + (form[e + 1] == '+'), form.data() + form.size(),
                    d.exponent);
    return d;
}

// The digits written out with the decimal point where the exponent puts it.
std::string plainForm(const Digits& d) {
    const int pointAfter = d.exponent + 1;  // digits before the decimal point
    const int count = static_cast<int>(d.digits.size());
    if (pointAfter <= 0) return "0." + std::string(-pointAfter, '0') + d.digits;
    if (pointAfter >= count) return d.digits + std::string(pointAfter - count, '0');
    return d.digits.substr(0, pointAfter) + "." + d.digits.substr(pointAfter);
}

template <typename T>
std::string plainDecimal(T number) {
    if (!std::isfinite(number)) {
        char text[kScientificRoom];
        return std::string(text, std::to_chars(text, text + sizeof text, number).ptr);
    }
    const std::string sign = number < 0 ? "-" : "";
    return sign + plainForm(shortestDigits(std::fabs(number)));
}

locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c;
}

}  // namespace

std::string shortestDecimal(long double number) {
    if (number == 0) return "0";  // never "-0"
    const double asDouble = static_cast<double>(number);
    if (static_cast<long double>(asDouble) == number) return plainDecimal(asDouble);
    return plainDecimal(number);
}

long double leadingNumber(std::string_view utf8) {
    const std::string terminated(utf8);
    char* end = nullptr;
    const long double number = strtold_l(terminated.c_str(), &end, cLocale());
    return end == terminated.c_str() ? 0 : number;
}

int64_t wholeNumber(long double number) {
    constexpr auto kMax = std::numeric_limits<int64_t>::max();
    constexpr auto kMin = std::numeric_limits<int64_t>::min();
    if (std::isnan(number)) return 0;
    if (number >= std::ldexp(1.0L, 63)) return kMax;
    if (number <= std::ldexp(-1.0L, 63)) return kMin;
    return static_cast<int64_t>(number);
}

}  // namespace brisvane::host::sdk
