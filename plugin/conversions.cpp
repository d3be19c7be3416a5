/*
 * Converts between the host's data objects and the UTF-8 strings the handlers work with. Arguments
 * are read from the host's data vector by zero-based position, and engine outcomes are mapped to
 * result texts. The result is written in one of two ways: as UTF-16 under the result's own locale,
 * or as native-encoded bytes under a newly made system locale.
 */
#include "plugin/conversions.h"

#include <algorithm>
#include <array>

#include "fmx/fmplugin.hpp"
#include "platform/text/objc.h"
#include "platform/text/utf.h"

namespace brisvane::plugin {
uint32_t argumentCount(const FMX_DataVectObj* args) {
    return fmx::call(FM_DataVect_Size, args);
}

bool argumentCountWithin(const FMX_DataVectObj* args, uint32_t minimum, uint32_t maximum) {
    const uint32_t count = argumentCount(args);
    return count >= minimum && count <= maximum;
}

// Positions count from zero, so with two arguments position 1 is read and position 2 gives none.
std::optional<std::string> textArgument(const FMX_DataVectObj* args, uint32_t position) {
    if (argumentCount(args) <= position) return std::nullopt;
    const FMX_TextObj* text = fmx::call(FM_DataVect_AtAsText, args, position);
    return text::utf16ToUtf8(fmx::textUnits(text));
}

bool isYesWord(std::string_view text) {
    static constexpr std::array<std::string_view, 5> kYesWords = {"TRUE", "1", "YES", "ON", "Y"};
    // Matching is exact after upper-casing: "yes" and "On" are yes, while " yes" or "YE" are no.
    const std::string upper = text::uppercase(text);
    return std::ranges::find(kYesWords, upper) != kYesWords.end();
}

bool BoolFromDV(const FMX_DataVectObj* args, uint32_t position) {
    const std::optional<std::string> text = textArgument(args, position);
    return text && isYesWord(*text);
}

// Unlike textArgument this checks no argument count, so callers pass only positions their own
// count check covers.
int64_t numberArgument(const FMX_DataVectObj* args, uint32_t position) {
    const FMX_FixPtObj* number = fmx::call(FM_DataVect_AtAsNumber, args, position);
    return fmx::call(FM_FixPt_AsLong, number);
}

std::string answerFromYesNo(bool yes) {
    return std::string(yes ? answers::kSuccess : kErrorResult);
}

std::string answerFromText(const std::optional<std::string>& text) {
    return text.value_or("");
}

// For example, 0 gives "0", 42 gives "42" and -1 gives the error text.
std::string answerFromCount(long count) {
    return count < 0 ? std::string(kErrorResult) : std::to_string(count);
}

void setTextResult(FMX_DataObj* result, std::string_view utf8) {
    fmx::Text text;
    fmx::assignUnits(text.get(), text::utf8ToUtf16(utf8));
    const FMX_LocaleObj* locale = fmx::call(FM_Data_GetLocale, result);
    fmx::call(FM_Data_SetAsText, result, text.get(), locale, static_cast<int32_t>(FMX_DATA_TEXT));
}

void returnStringResult(std::string_view bytes, FMX_DataObj* result) {
    fmx::Text text;
    // The copy supplies the terminating NUL that c_str needs and a string_view need not have.
    const std::string terminated(bytes);
    fmx::call(FM_Text_Assign, text.get(), terminated.c_str(), static_cast<int32_t>(FMX_ENC_NATIVE));
    // A system locale is made here, where setTextResult reuses the result's own locale.
    fmx::Locale locale(FMX_LOCALE_SYSTEM);
    fmx::call(FM_Data_SetAsText, result, text.get(), locale.get(),
              static_cast<int32_t>(FMX_DATA_TEXT));
}

}  // namespace brisvane::plugin
