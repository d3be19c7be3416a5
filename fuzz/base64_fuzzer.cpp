// Base64 in its three forms: any text decodes to bytes or none, and every
// byte string comes back from each encoding unchanged.
#include "fuzz/fuzz_input.h"
#include "platform/text/base64.h"

using namespace brisvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);

    // The input as text someone sent.
    text::base64Decode(bytes);
    text::webSafeBase64Decode(bytes);
    text::base64DecodeLines(bytes);

    // The input as bytes this system encodes.
    fuzz::require(text::base64Decode(text::base64Encode(bytes)) == bytes, "standard round trip");
    fuzz::require(text::webSafeBase64Decode(text::webSafeBase64Encode(bytes)) == bytes,
                  "web-safe round trip");
    const std::string lines = text::base64EncodeLines(bytes);
    fuzz::require(text::base64DecodeLines(lines) == bytes, "line-broken round trip");
    for (size_t start = 0; start < lines.size();) {
        const size_t end = std::min(lines.find("\r\n", start), lines.size());
        fuzz::require(end - start <= 64, "no Base64 line passes 64 characters");
        start = end + 2;
    }

    // A web-safe text without its padding still reads (Gmail sends some so).
    std::string unpadded = text::webSafeBase64Encode(bytes);
    while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
    fuzz::require(text::webSafeBase64Decode(unpadded) == bytes, "unpadded web-safe text reads");
    return 0;
}
