// Percent-encoding: any text decodes to UTF-8 or none, and UTF-8 text comes
// back from both encodings unchanged.
#include "fuzz/fuzz_input.h"
#include "platform/text/percent.h"
#include "platform/text/utf.h"

using namespace brisvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);

    // The result is none when the text does not decode. When it does decode, it must be UTF-8.
    const std::optional<std::string> decoded = text::percentDecode(bytes);
    if (decoded) fuzz::require(text::isValidUtf8(*decoded), "a decoded text is UTF-8");

    const std::string unreserved = text::percentEncodeUnreserved(bytes);
    const std::string fragment = text::percentEncodeFragment(bytes);
    // Joining both encodings lets one loop check every byte. A byte of 0x80 or above fails `c > '
    // '` where char is signed and fails `c < 0x7F` where it is unsigned, so either way only
    // printable ASCII without space or DEL passes.
    for (const char c : unreserved + fragment)
        fuzz::require(c > ' ' && c < 0x7F, "an encoded text is printable ASCII");
    if (text::isValidUtf8(bytes)) {
        fuzz::require(text::percentDecode(unreserved) == bytes, "unreserved round trip");
        fuzz::require(text::percentDecode(fragment) == bytes, "fragment round trip");
    } else {
        // Encoding still gives text for bytes that are not UTF-8, but decoding that text back must
        // give none, in keeping with the check on decoded text above.
        fuzz::require(!text::percentDecode(unreserved), "bytes that are not UTF-8 do not decode");
    }
    return 0;
}
