// A body part's bytes in the charset its Content-Type names. Input: the
// Content-Type value on the first line, the bytes after it. Whatever the
// charset and bytes, the answer is well-formed UTF-8.
#include "fuzz/fuzz_input.h"
#include "platform/text/utf.h"
#include "services/mail/mail_charset.h"

using namespace brisvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = fuzz::fields(fuzz::asText(data, size), 2);
    const std::optional<std::string> charset = mail::charsetParameter(input[0]);
    fuzz::require(text::isValidUtf8(mail::charsetToUtf8(input[1], charset)),
                  "a part's text is UTF-8");
    // The type line taken as the charset name itself.
    fuzz::require(text::isValidUtf8(mail::charsetToUtf8(input[1], std::string(input[0]))),
                  "a part's text in a named charset is UTF-8");
    return 0;
}
