#include "platform/text/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace brisvane::text;

namespace {

// Every byte value, several times over, so each alphabet position and each
// tail length is exercised.
std::string allBytes(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

}  // namespace

TEST(Base64, EncodesAndDecodesTheRfc4648Vectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(base64Encode(bytes), text);
        EXPECT_EQ(base64Decode(text), bytes) << text;
        EXPECT_EQ(webSafeBase64Encode(bytes), text);
        EXPECT_EQ(webSafeBase64Decode(text), bytes) << text;
    }
}

TEST(Base64, RoundTripsEveryByteAtEveryTailLength) {
    for (size_t length : {1, 2, 3, 255, 256, 257, 1000}) {
        const std::string bytes = allBytes(length);
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes) << length;
        EXPECT_EQ(webSafeBase64Decode(webSafeBase64Encode(bytes)), bytes) << length;
    }
}

TEST(Base64, StrictDecodingRefusesAnythingButCanonicalText) {
    const char* refused[] = {
        "Zm9v\n",        // line break at the end
        "Zm9v\r\nYmFy",  // line break between groups
        "Zm 9v",         // blank
        " Zm9v",         // leading blank
        "Zm9",           // padding missing
        "Zg",            // padding missing on a one-byte tail
        "Zg=",           // padding short
        "Zm9v=",         // padding where none belongs
        "Zg===",         // padding long
        "Z===",          // three padding characters
        "====",          // padding alone
        "Zm=v",          // padding inside a group
        "Zg==Zg==",      // padding before more text
        "Zm9-",          // web-safe character
        "Zm9_",          // web-safe character
        "Zm9*",          // outside every alphabet
        "Zm9\xC3\xA9",   // non-ASCII
        "Z",             // a lone character cannot hold a byte
    };
    for (const char* text : refused)
        EXPECT_EQ(base64Decode(text), std::nullopt) << '"' << text << '"';
}

TEST(Base64, WebSafeUsesDashAndUnderscoreAndKeepsPadding) {
    // 0xFB 0xFF encodes to "+/8=" in the standard alphabet.
    EXPECT_EQ(base64Encode("\xFB\xFF"), "+/8=");
    EXPECT_EQ(webSafeBase64Encode("\xFB\xFF"), "-_8=");
    EXPECT_EQ(webSafeBase64Decode("-_8="), "\xFB\xFF");
    EXPECT_EQ(webSafeBase64Decode("+/8="), "\xFB\xFF");
    const std::string utf8 = "Gr\u00FC\u00DFe \u20AC \U0001F600?>";
    EXPECT_EQ(webSafeBase64Decode(webSafeBase64Encode(utf8)), utf8);
}

TEST(Base64, WebSafeAcceptsMissingPaddingButNotBrokenText) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Zg", "f"},
        {"Zm8", "fo"},
        {"Zm9vYg", "foob"},
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zg=", std::nullopt},    // padding present but short
        {"Zm8==", std::nullopt},  // padding present but long
        {"Z", std::nullopt},      // a lone character cannot hold a byte
        {"Zm9vY", std::nullopt},
        {"Zm 9v", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {"Zg==Zg", std::nullopt},
        {"Zm9.", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(webSafeBase64Decode(text), bytes) << text;
}

// Gmail's attachment data is read in place exactly as the strict reader reads
// the text mapped onto the standard alphabet: the same bytes, the same refusals.
TEST(Base64, PaddedWebSafeInPlaceReadsAsStrictReadingOfTheMappedText) {
    std::vector<std::string> texts = {
        "",     "Zg==",  "Zm8=",   "Zm9v",       "Zm9vYmFy", "-_8=",        "+/8=", "-/8=",
        "Zm9",  "Zg",    "Zg=",    "Zm9v=",      "Zg===",    "====",        "Zm=v", "Zg==Zg==",
        "Zm9*", "Zm 9v", "Zm9v\n", "QUJD\nQUJD", "Z",        "Zm9\xC3\xA9",
    };
    for (size_t length : {1000, 1001, 1002}) texts.push_back(webSafeBase64Encode(allBytes(length)));
    for (const std::string& text : texts) {
        std::string mapped = text;
        std::replace(mapped.begin(), mapped.end(), '-', '+');
        std::replace(mapped.begin(), mapped.end(), '_', '/');
        const std::optional<std::string> expected = base64Decode(mapped);
        std::string decoded = text;
        ASSERT_EQ(paddedWebSafeBase64DecodeInPlace(decoded), expected.has_value()) << text;
        if (expected) {
            EXPECT_EQ(decoded, *expected) << text;
        }
    }
}

TEST(Base64, LinesHoldSixtyFourCharactersJoinedByCrLf) {
    struct Case {
        size_t bytes;
        std::vector<size_t> lineLengths;
    };
    const Case cases[] = {
        {0, {}}, {1, {4}}, {48, {64}}, {49, {64, 4}}, {96, {64, 64}}, {100, {64, 64, 8}},
    };
    for (const auto& c : cases) {
        const std::string bytes = allBytes(c.bytes);
        const std::string text = base64EncodeLines(bytes);
        std::string joined;
        std::vector<size_t> lengths;
        for (size_t start = 0; start < text.size();) {
            const size_t end = std::min(text.find("\r\n", start), text.size());
            lengths.push_back(end - start);
            joined += text.substr(start, end - start);
            start = end == text.size() ? end : end + 2;
        }
        EXPECT_EQ(lengths, c.lineLengths) << c.bytes << " bytes";
        EXPECT_NE(text.substr(text.size() < 2 ? 0 : text.size() - 2), "\r\n");
        EXPECT_EQ(joined, base64Encode(bytes));
        EXPECT_EQ(base64DecodeLines(text), bytes) << c.bytes << " bytes";
    }
    EXPECT_EQ(base64EncodeLines(allBytes(100)).size(), 136u + 4u);
}

TEST(Base64, LineReadingSkipsLineBreaksOnly) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Zm9v\r\nYmFy", "foobar"},
        {"Zm9vYmE=\r\n", "fooba"},
        {"Zm\n9v\rYg\r\n==", "foob"},  // breaks anywhere, the padding's too
        {"", ""},
        {"\r\n", ""},
        {"Zm9v YmFy", std::nullopt},
        {"Zm9v\tYmFy", std::nullopt},
        {"Zm9vYg", std::nullopt},
        {"Zm9vYg=", std::nullopt},
        {"Zm9vYg===", std::nullopt},
        {"Zg==Zg==", std::nullopt},
        {"Zm=v", std::nullopt},
        {"Z===", std::nullopt},
        {"Zm9-", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(base64DecodeLines(text), bytes) << text;
}
