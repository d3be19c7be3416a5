#include "platform/text/utf.h"

#include <gtest/gtest.h>

using brisvane::text::utf16ToUtf8;
using brisvane::text::utf8ToUtf16;

TEST(Utf, RoundTripsEveryPlane) {
    const std::string samples[] = {"", "plain",
                                   "Gr\xC3\xBC\xC3\x9F"
                                   "e",
                                   "\xE2\x82\xAC", "\xF0\x9F\x98\x80 smile"};
    for (const auto& s : samples) EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(s)), s);
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98\x80"), (std::u16string{0xD83D, 0xDE00}));
}

TEST(Utf, MalformedInputBecomesReplacementCharacter) {
    struct Case {
        std::string in;
        std::u16string out;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},                            // invalid lead byte
        {"\xC3", u"\uFFFD"},                      // truncated sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong encoding of '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(utf8ToUtf16(c.in), c.out) << c.in;
    EXPECT_EQ(utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");  // lone surrogate
}

TEST(Utf, ValidityCheckRefusesWhatDecodingWouldReplace) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"\xEF\xBF\xBD", true},  // a real U+FFFD
        {"\xF0\x9F\x98\x80", true},
        {"a\xFF", false},
        {"\xC3", false},
        {"\xC0\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
    };
    for (const auto& [bytes, valid] : cases) {
        EXPECT_EQ(brisvane::text::isValidUtf8(bytes), valid) << bytes;
    }
}

// An error quotes at most kExcerptBytes of a text, cut between two characters
// whatever character straddles the bound, and says with "…" that it was cut.
TEST(Utf, AnExcerptKeepsWholeCharactersWithinTheBound) {
    using brisvane::text::excerpt;
    using brisvane::text::kExcerptBytes;
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string bound(kExcerptBytes, 'x');
    EXPECT_EQ(excerpt(""), "");
    EXPECT_EQ(excerpt(bound), bound) << "a text at the bound is whole";
    EXPECT_EQ(excerpt(bound + "y"), bound + ellipsis);
    // Each character of two, three and four bytes, starting at every byte
    // before the bound from which it would reach past it.
    for (const std::string character : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
        for (size_t before = 1; before < character.size(); ++before) {
            SCOPED_TRACE(std::to_string(character.size()) + " bytes, " + std::to_string(before) +
                         " of them within the bound");
            const std::string kept(kExcerptBytes - before, 'x');
            EXPECT_EQ(excerpt(kept + character + std::string(5000, 'z')), kept + ellipsis);
        }
        // One that ends at the bound is kept.
        const std::string kept(kExcerptBytes - character.size(), 'x');
        EXPECT_EQ(excerpt(kept + character + "z"), kept + character + ellipsis);
    }
}
