/*
 * Table-driven checks of the text helpers that read loosely typed values, split on a separator,
 * map and compare case under Unicode root-locale rules, and tell white space from anything else.
 * Each row is checked on its own, with the input quoted in the failure message so a failing row
 * can be found.
 */
#include "platform/text/objc.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brisvane::text;

// As the rows show, leading white space is skipped, then one sign and any run of zeros, and the
// next character decides. A digit 1 to 9, y or Y, or t or T gives true. "+0009" reaches 9 and is
// true, while "0.5" reaches '.' and "- 1" reaches a blank, so both are false.
TEST(BoolValue, FollowsTheFirstSignificantCharacter) {
    struct Case {
        const char* in;
        bool out;
    };
    const Case cases[] = {
        {"yes", true}, {"Y", true},   {"true", true},  {"T", true},       {"1", true},
        {" 7", true},  {"-3", true},  {"+0009", true}, {"\t\nyes", true}, {"", false},
        {"on", false}, {"no", false}, {"0", false},    {"000", false},    {"false", false},
        {" ", false},  {"+", false},  {"- 1", false},  {"0.5", false},
    };
    for (const auto& c : cases) EXPECT_EQ(boolValue(c.in), c.out) << '"' << c.in << '"';
}

// Leading white space and at most one sign are taken, then decimal digits up to the first
// non-digit. "0x1A" therefore stops at x and reads 0, and "1e3" reads 1. Text with no digits reads
// 0. A value past the int64_t range clamps to its nearer end instead of wrapping, so
// "-9223372036854775809" gives the minimum.
TEST(IntegerValue, ReadsTheLeadingIntegerAndSaturates) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const std::pair<const char*, int64_t> cases[] = {
        {"42", 42},
        {" \t\n 42", 42},
        {"+5", 5},
        {"-17abc", -17},
        {"7b", 7},
        {"1e3", 1},
        {"12 34", 12},
        {"0x1A", 0},
        {"007", 7},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},
        {"--5", 0},
        {"+-5", 0},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"123456789012345678901234567890", kMax},
        {"-9223372036854775808", kMin},
        {"-9223372036854775809", kMin},
        {"-99999999999999999999x", kMin},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(integerValue(in), out) << '"' << in << '"';
}

// There is always one more piece than there are separators found, so "" yields one empty piece. An
// empty separator leaves the text whole. Matches are taken left to right without overlap, so "aaa"
// by "aa" yields "" and "a".
TEST(Split, GivesEmptyPiecesAtTheEndsAndBetweenAdjacentSeparators) {
    using Pieces = std::vector<std::string>;
    struct Case {
        const char* text;
        const char* separator;
        Pieces pieces;
    };
    const Case cases[] = {
        {"", ";", {""}},
        {"a", ";", {"a"}},
        {"a;b", ";", {"a", "b"}},
        {";a;", ";", {"", "a", ""}},
        {"a;;b", ";", {"a", "", "b"}},
        {";", ";", {"", ""}},
        {"q=a=b", "=", {"q", "a", "b"}},
        {"lastmod|2024|x", "|", {"lastmod", "2024", "x"}},
        {"a\r\nb\r\n", "\r\n", {"a", "b", ""}},
        {"aaa", "aa", {"", "a"}},  // found left to right, no overlap
        {"a;b", "", {"a;b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split(c.text, c.separator), c.pieces)
            << '"' << c.text << "\" by \"" << c.separator << '"';
    }
}

// Case mapping can change a text's length: ß uppers to SS. Lower-casing a sigma depends on where
// it stands in the word, and İ lowers to i plus a combining dot. The last check shows that the
// invalid byte 0xFF comes out as the three bytes of U+FFFD.
TEST(CaseMapping, FollowsUnicodeRulesOfTheRootLocale) {
    struct Case {
        const char* in;
        const char* lower;
        const char* upper;
    };
    const Case cases[] = {
        {"SubJect-42", "subject-42", "SUBJECT-42"},
        {"\xC3\x84pfel", "\xC3\xA4pfel", "\xC3\x84PFEL"},  // Äpfel
        {"Stra\u00DFe", "stra\u00DFe", "STRASSE"},         // ß uppers to SS
        {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82",
         "\xCE\xA3\xCE\x91\xCE\xA3"},           // final sigma
        {"\xC4\xB0", "i\xCC\x87", "\xC4\xB0"},  // İ: no Turkish rule
        {"i", "i", "I"},                        // no Turkish dotted I
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lowercase(c.in), c.lower) << c.in;
        EXPECT_EQ(uppercase(c.in), c.upper) << c.in;
    }
    EXPECT_EQ(lowercase("A\xFF"), "a\xEF\xBF\xBD");  // malformed UTF-8 becomes U+FFFD
}

// Comparison folds case fully, so "STRASSE" equals "Straße" even though their byte lengths differ.
// A trailing blank makes two texts unequal, and ä does not match a, so accents are kept.
TEST(CaseMapping, CaseInsensitiveEqualsFoldsCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Content-ID", "content-id", true},
        {"DATE", "date", true},
        {"\xC3\x84pfel", "\xC3\xA4PFEL", true},
        {"STRASSE", "Stra\u00DFe", true},
        {"\xCF\x82", "\xCE\xA3", true},  // final sigma and capital sigma
        {"", "", true},
        {"date", "dates", false},
        {"a", "b", false},
        {"Content-ID", "Content-Id ", false},
        {"\xC3\xA4", "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(caseInsensitiveEquals(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// An empty text counts as white space only. Next line U+0085 and the CJK ideographic space count,
// but a zero-width space does not. A lone 0xC2 or 0xA0 byte is malformed and yields false.
TEST(WhiteSpaceOnly, CountsEveryUnicodeSpaceAndNothingElse) {
    struct Case {
        const char* text;
        bool whiteSpaceOnly;
    };
    const Case cases[] = {
        {"", true},
        {" \t\r\n", true},
        {"\u00A0", true},              // no-break space
        {"\u3000\u3000", true},        // ideographic spaces
        {"\u2003\u202F\u0085", true},  // em space, narrow no-break space, next line
        {"\u00A0x\u00A0", false},
        {"\u200B", false},  // a zero-width space is no white space
        {"\xC2", false},    // a cut no-break space is malformed, not white space
        {"\xA0", false},
        {".", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isWhiteSpaceOnly(c.text), c.whiteSpaceOnly) << c.text;
}
