// UTF-8 and UTF-16 both ways: malformed input becomes U+FFFD, never an
// error, and well-formed text survives the trip there and back.
#include "fuzz/fuzz_input.h"
#include "platform/text/utf.h"

using namespace brisvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);

    const std::string repaired = text::utf16ToUtf8(text::utf8ToUtf16(bytes));
    fuzz::require(text::isValidUtf8(repaired), "UTF-8 through UTF-16 is well-formed");
    if (text::isValidUtf8(bytes)) fuzz::require(repaired == bytes, "UTF-8 round trip");

    // The same bytes as UTF-16 units, lone surrogates and all.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::string utf8 = text::utf16ToUtf8(units);
    fuzz::require(text::isValidUtf8(utf8), "UTF-16 to UTF-8 is well-formed");
    fuzz::require(text::utf16ToUtf8(text::utf8ToUtf16(utf8)) == utf8, "repaired text is stable");
    return 0;
}
