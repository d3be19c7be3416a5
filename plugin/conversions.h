// The conversions every handler shares: argument counts, text, yes/no and
// number arguments, answers to result texts, and writing the result. Each host
// call raises std::bad_alloc or fmx::HostError when the host reports a failure;
// a handler wraps its work in guardedHandler so nothing reaches the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/answers.h"
#include "fmx/fmplugin.h"

namespace brisvane::plugin {

inline constexpr std::string_view kErrorResult = answers::kError;

uint32_t argumentCount(const FMX_DataVectObj* args);
bool argumentCountWithin(const FMX_DataVectObj* args, uint32_t minimum, uint32_t maximum);

// The argument at `position` as UTF-8: none when fewer arguments were passed,
// "" for an empty text, otherwise the whole text as the host holds it.
std::optional<std::string> textArgument(const FMX_DataVectObj* args, uint32_t position);

// Yes exactly when the text, upper-cased, is TRUE, 1, YES, ON or Y.
bool isYesWord(std::string_view text);
// The yes/no value of an argument: absent or empty is no, else isYesWord.
bool BoolFromDV(const FMX_DataVectObj* args, uint32_t position);

// The argument as a whole number, by the host's own conversion.
int64_t numberArgument(const FMX_DataVectObj* args, uint32_t position);

// Answers to result texts.
std::string answerFromYesNo(bool yes);                               // "0" / "!!ERROR!!"
std::string answerFromText(const std::optional<std::string>& text);  // none gives ""
std::string answerFromCount(long count);  // digits, "!!ERROR!!" when negative

// Sets the result to the text as UTF-16, with the result's own locale; a NUL
// inside the text ends the result there.
void setTextResult(FMX_DataObj* result, std::string_view utf8);
// Sets the result to a byte text in the host's native encoding, with a new
// locale.
void returnStringResult(std::string_view bytes, FMX_DataObj* result);

// Runs a handler's work and answers the host 0. Whatever the work raises
// stays here: the result becomes "!!ERROR!!" (when even that cannot be set,
// the host's result stays as it was).
template <typename Work>
int16_t guardedHandler(FMX_DataObj* result, Work&& work) noexcept {
    try {
        work();
    } catch (...) {
        try {
            setTextResult(result, kErrorResult);
        } catch (...) {
        }
    }
    return 0;
}

// The usual handler: refuses an argument count outside [minimum, maximum]
// with "!!ERROR!!" before anything else happens, otherwise sets the result to
// the text that `answer` gives.
template <typename Answer>
int16_t textHandler(const FMX_DataVectObj* args, FMX_DataObj* result, uint32_t minimum,
                    uint32_t maximum, Answer&& answer) noexcept {
    return guardedHandler(result, [&] {
        if (!argumentCountWithin(args, minimum, maximum)) {
            setTextResult(result, kErrorResult);
            return;
        }
        setTextResult(result, answer());
    });
}

}  // namespace brisvane::plugin
