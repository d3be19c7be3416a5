/*
 * Checks two percent-encoders that differ only in which ASCII characters they leave as they are,
 * and the decoder that undoes both. It also checks that the decoder refuses malformed escapes and
 * bytes that are not UTF-8.
 */
#include "platform/text/percent.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace brisvane::text;

// Every byte outside the kept set, including NUL, DEL and each byte of a multi-byte UTF-8
// character, becomes % and two upper-case hex digits. A literal % becomes %25, so decoding stays
// unambiguous.
TEST(Percent, UnreservedSetKeepsOnlyLettersDigitsAndFourMarks) {
    const std::pair<std::string, std::string> cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"people/c123", "people%2Fc123"},
        {"a b+c&d=e?f#g", "a%20b%2Bc%26d%3De%3Ff%23g"},
        {"100%", "100%25"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"!$'()*,;:@[]", "%21%24%27%28%29%2A%2C%3B%3A%40%5B%5D"},
        {std::string("\0\x7F", 2), "%00%7F"},
        {"", ""},
    };
    for (const auto& [text, encoded] : cases) EXPECT_EQ(percentEncodeUnreserved(text), encoded);
}

// The fragment set also keeps the sub-delimiters, ':', '@', '/' and '?'. A blank-separated list of
// scope URLs therefore stays readable, with only the blank between them escaped.
TEST(Percent, FragmentSetKeepsSubDelimitersColonAtSlashAndQuestionMark) {
    const std::string kept = "AZaz09-._~!$&'()*+,;=:@/?";
    EXPECT_EQ(percentEncodeFragment(kept), kept);
    const std::pair<std::string, std::string> cases[] = {
        {"a b", "a%20b"},
        {"\"#%<>[\\]^`{|}", "%22%23%25%3C%3E%5B%5C%5D%5E%60%7B%7C%7D"},
        {"https://www.googleapis.com/auth/tasks https://mail.google.com/",
         "https://www.googleapis.com/auth/tasks%20https://mail.google.com/"},
        {"\xE2\x82\xAC", "%E2%82%AC"},
    };
    for (const auto& [text, encoded] : cases) EXPECT_EQ(percentEncodeFragment(text), encoded);
}

// Decoding yields nothing rather than partial text when a % lacks two hex digits or when the
// decoded bytes are not valid UTF-8. A '+' is kept as a plus sign.
TEST(Percent, DecodingUndoesEitherEncodingAndRefusesBrokenEscapes) {
    const std::string text = "1/ab c&d=e?%\xC3\xA9\xF0\x9F\x98\x80";
    EXPECT_EQ(percentDecode(percentEncodeUnreserved(text)), text);
    EXPECT_EQ(percentDecode(percentEncodeFragment(text)), text);
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"%2f%2F", "//"},  // either case of hex digit
        {"a+b", "a+b"},    // "+" is not a blank here
        {"", ""},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"abc%G1", std::nullopt},
        {"%FF", std::nullopt},  // not UTF-8
        {"%C3", std::nullopt},  // truncated UTF-8
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(percentDecode(in), out) << in;
}
