/*
 * Tests the session-string helpers. generatePersistenceString builds a query string from the two
 * tokens and a scope, and base64Encode and base64Decode convert strictly between UTF-8 text and
 * standard Base64. readSessionText reads decoded session text in one of two forms: the Mac form,
 * marked by session_source=MAC, which is kept as a query string, and the Win form, JSON whose two
 * tokens are rebuilt into a persistence string with the default scope. Errors carry a code and a
 * fixed description, and their details never quote the content.
 */
#include "engine/session_strings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brisvane {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The default scope as written into a persistence string, with its spaces as %20; it is used when
// the scope is nullopt or empty.
constexpr const char* kDefaultScopeEncoded =
    "https://www.googleapis.com/auth/tasks%20https://mail.google.com/"
    "%20https://www.googleapis.com/auth/calendar%20https://www.googleapis.com/auth/contacts"
    "%20https://www.googleapis.com/auth/drive";

// The first case shows ".", "-", "_" and "~" kept as they are, and both a nullopt and an empty
// scope take the default.
TEST(GeneratePersistenceString, EncodesEachValueWithTheFragmentSet) {
    struct Case {
        const char* access;
        const char* refresh;
        std::optional<std::string> scope;
        std::string expected;
    };
    const Case cases[] = {
        {"ya29.a-b_c~d", "1//0e", std::nullopt,
         std::string("access_token=ya29.a-b_c~d&refresh_token=1//0e&scope=") +
             kDefaultScopeEncoded},
        {"a", "r", "", std::string("access_token=a&refresh_token=r&scope=") + kDefaultScopeEncoded},
        // Blanks become %20; "&" and "=" stay as they are, with the rest of the
        // sub-delimiters, ":", "@", "/" and "?".
        {"a b", "x&y=z",
         "s:@/?!$&'()*+,;=", "access_token=a%20b&refresh_token=x&y=z&scope=s:@/?!$&'()*+,;="},
        // Everything else is written byte by byte in upper-case hexadecimal.
        {"%#[]\"<>\\^`{|}", "\xC3\xA9", "\t\n",
         "access_token=%25%23%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D&refresh_token=%C3%A9&scope=%09%0A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(generatePersistenceString(std::string(c.access), std::string(c.refresh), c.scope),
                  c.expected);
    }
}

// A missing or empty access token or refresh token gives nullopt, whatever the scope.
TEST(GeneratePersistenceString, NeedsBothTokens) {
    const std::optional<std::string> none;
    EXPECT_EQ(generatePersistenceString(none, "r", "s"), std::nullopt);
    EXPECT_EQ(generatePersistenceString("", "r", "s"), std::nullopt);
    EXPECT_EQ(generatePersistenceString("a", none, "s"), std::nullopt);
    EXPECT_EQ(generatePersistenceString("a", "", "s"), std::nullopt);
}

TEST(SessionBase64, RoundTripsUtf8Text) {
    const std::string text = "session_source=MAC&access_token=\xE2\x82\xAC&scope=a%20b";
    EXPECT_EQ(base64Decode(base64Encode(text)), text);
    // "/" and the "==" padding show the standard alphabet rather than the web-safe one.
    EXPECT_EQ(base64Encode("ab?>"), "YWI/Pg==");  // the standard alphabet, padded
}

// Any whitespace, including a trailing newline, a decoded result that is not UTF-8, the web-safe
// "-", or text outside the alphabet each give nullopt.
TEST(SessionBase64, RefusesWhatIsNotStrictBase64OfUtf8) {
    const std::string good = base64Encode("session_source=WIN&{}");
    const std::string cases[] = {
        good.substr(0, 8) + " " + good.substr(8),     // a blank
        good.substr(0, 8) + "\n" + good.substr(8),    // a line break
        good.substr(0, 8) + "\r\n" + good.substr(8),  // a CRLF line break
        good + "\n",
        base64Encode("\xFF\xFE not UTF-8"),
        "c2Vzc2lvbl9zb3VyY2U-",  // a web-safe character
        "not base64 at all",
    };
    for (const std::string& text : cases) EXPECT_EQ(base64Decode(text), std::nullopt) << text;
}

// On an error it records a non-fatal failure and returns an empty SessionContent, so the remaining
// cases still run.
SessionContent contentOf(const std::optional<std::string>& decoded) {
    auto read = readSessionText(decoded);
    if (auto* error = std::get_if<PlatformError>(&read)) {
        ADD_FAILURE() << "unexpected error: " << error->description;
        return {};
    }
    return std::get<SessionContent>(read);
}

// "session_source=MAC&" is removed wherever it stands, in a single pass.
TEST(ReadSessionText, TakesTheMacFormWhereverItsMarkStands) {
    struct Case {
        std::string decoded;
        std::string persistence;
    };
    const Case cases[] = {
        {"session_source=MAC&access_token=a&refresh_token=r", "access_token=a&refresh_token=r"},
        {"access_token=a&session_source=MAC&refresh_token=r", "access_token=a&refresh_token=r"},
        // The mark without "&" is left in place for the reader to ignore.
        {"access_token=a&refresh_token=r&session_source=MAC",
         "access_token=a&refresh_token=r&session_source=MAC"},
        // One pass: what the removal joins together is not removed again.
        {"session_source=MAsession_source=MAC&C&x", "session_source=MAC&x"},
    };
    for (const Case& c : cases) {
        const SessionContent content = contentOf(c.decoded);
        EXPECT_TRUE(content.macForm) << c.decoded;
        EXPECT_EQ(content.persistenceString, c.persistence) << c.decoded;
    }
}

// With or without the "session_source=WIN&" prefix, the JSON tokens are percent-encoded, so "a b"
// becomes "a%20b", and the default scope is appended.
TEST(ReadSessionText, RebuildsTheWinFormFromItsTokensWithTheDefaultScope) {
    const std::string json = R"({"token_type":"Bearer","access_token":"a b","refresh_token":"r"})";
    const std::string expected =
        std::string("access_token=a%20b&refresh_token=r&scope=") + kDefaultScopeEncoded;
    for (const std::string& decoded : {"session_source=WIN&" + json, json}) {
        const SessionContent content = contentOf(decoded);
        EXPECT_FALSE(content.macForm);
        EXPECT_EQ(content.persistenceString, expected) << decoded;
    }
}

// JSON without an access token and a non-empty string refresh token, or JSON that is not an
// object, reads without error but gives no persistence string.
TEST(ReadSessionText, GivesNoPersistenceStringWithoutBothTokens) {
    const std::string cases[] = {
        R"({"access_token":"a"})",
        R"({"access_token":"a","refresh_token":""})",
        R"({"access_token":"a","refresh_token":7})",
        R"(["access_token","a","refresh_token","r"])",
        R"("text")",
    };
    for (const std::string& json : cases) {
        EXPECT_EQ(contentOf(json).persistenceString, std::nullopt) << json;
    }
}

// Text that is not JSON, whether unterminated or empty, gives kJsonReadError, and its details
// never contain the token text.
TEST(ReadSessionText, ReportsTextThatIsNotJsonWithoutQuotingIt) {
    const std::optional<std::string> cases[] = {
        std::string("session_source=WIN&ya29.secret-access-token"),
        std::string("{\"access_token\":\"ya29.secret-access-token\""),
        std::string(""),
        // A number out of range is read to its end before the reader refuses it.
        std::string("{\"access_token\":\"ya29.secret-access-token\",\"n\":1E400}"),
    };
    for (const auto& decoded : cases) {
        auto read = readSessionText(decoded);
        ASSERT_TRUE(std::holds_alternative<PlatformError>(read)) << decoded.value_or("(none)");
        const PlatformError& error = std::get<PlatformError>(read);
        EXPECT_EQ(error.code, kJsonReadError);
        EXPECT_EQ(error.description, "The session data could not be read as JSON.");
        ASSERT_TRUE(error.details);
        EXPECT_THAT(*error.details, Not(HasSubstr("secret")));
    }
}

TEST(ReadSessionText, ANumberOutOfRangeIsReportedByItsPositionOnly) {
    auto read = readSessionText(std::string(R"({"n":1E400})"));
    ASSERT_TRUE(std::holds_alternative<PlatformError>(read));
    const PlatformError& error = std::get<PlatformError>(read);
    EXPECT_EQ(error.code, kJsonReadError);
    EXPECT_EQ(error.description, "The session data could not be read as JSON.");
    // The details give only a position. Counting from zero, byte 10 is the "}" just past the
    // number's last digit, where the number has been read to its end.
    EXPECT_EQ(error.details, "Invalid JSON at byte 10.");
}

// A nullopt input, meaning text that is not Base64, keeps the same code but has its own
// description and no details.
TEST(ReadSessionText, ReportsTextThatIsNotBase64InItsOwnWords) {
    auto read = readSessionText(std::nullopt);
    ASSERT_TRUE(std::holds_alternative<PlatformError>(read));
    const PlatformError& error = std::get<PlatformError>(read);
    EXPECT_EQ(error.code, kJsonReadError);
    EXPECT_EQ(error.description, "The session string is not Base64 text of UTF-8 bytes.");
    EXPECT_EQ(error.details, std::nullopt);
}

}  // namespace
}  // namespace brisvane
