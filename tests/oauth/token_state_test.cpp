// The two text forms of an authorization: the persistence string (written
// sorted and percent-encoded, read leniently) and the archived form.
#include "platform/oauth/token_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/oauth/authorization.h"

namespace brisvane::oauth {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

// Sets only the three token fields, so email, isVerified, userID, serviceProvider, expiry and
// refreshRequired keep TokenState's defaults; the whole-state comparisons below depend on that.
TokenState tokens(std::string access, std::string refresh, std::optional<std::string> scope) {
    TokenState state;
    state.accessToken = std::move(access);
    state.refreshToken = std::move(refresh);
    state.scope = std::move(scope);
    return state;
}

// Fills the seven text fields the persistence string writes, with values holding '+', '@', '/',
// ':' and spaces, so writing must escape them and reading must undo it; expiry and refreshRequired
// stay at their defaults.
TokenState everyField() {
    TokenState state = tokens("ya29.a0-x", "1//0r",
                              "https://mail.google.com/ https://www.googleapis.com/auth/tasks");
    state.email = "ann+work@example.com";
    state.isVerified = "1";
    state.userID = "108";
    state.serviceProvider = "Google";
    return state;
}

struct WriteCase {
    const char* name;
    TokenState state;
    const char* expected;
};

// The expected strings show the rule. Keys come in byte order (access_token, email, isVerified,
// refresh_token, scope, serviceProvider, userID). Only letters, digits and "-._~" pass through,
// and every other byte becomes upper-case %XX: "/" gives %2F, "é" gives its UTF-8 bytes %C3%A9,
// and a space gives %20, never '+'. An absent scope drops its key, but an empty one still writes
// "scope=".
TEST(PersistenceStringTest, WritesPresentKeysSortedAndEncodedWithTheUnreservedSetOnly) {
    const WriteCase cases[] = {
        {"usual three", tokens("ya29.A-b_c~d", "1//0x", "a b"),
         "access_token=ya29.A-b_c~d&refresh_token=1%2F%2F0x&scope=a%20b"},
        {"every key, in order", everyField(),
         "access_token=ya29.a0-x&email=ann%2Bwork%40example.com&isVerified=1&refresh_token=1%2F%"
         "2F0r"
         "&scope=https%3A%2F%2Fmail.google.com%2F%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Ftasks"
         "&serviceProvider=Google&userID=108"},
        {"no scope: left out", tokens("a", "r", std::nullopt), "access_token=a&refresh_token=r"},
        {"delimiters and non-ASCII", tokens("a&b=c", "r%+;", "x y\xC3\xA9"),
         "access_token=a%26b%3Dc&refresh_token=r%25%2B%3B&scope=x%20y%C3%A9"},
        {"empty value kept", tokens("", "r", ""), "access_token=&refresh_token=r&scope="},
    };
    for (const WriteCase& c : cases) {
        // The case name goes into the failure message, so a failing row can be told apart from the
        // others in the loop.
        EXPECT_EQ(writePersistenceString(c.state), c.expected) << c.name;
    }
}

struct ReadCase {
    const char* name;
    const char* text;
    std::optional<std::string> access;
    std::optional<std::string> refresh;
    std::optional<std::string> scope;
};

// Reading splits on '&' and then at the first '=' only. It percent-decodes keys and values alike
// but leaves '+' as '+'. It skips unknown keys and empty pieces, and when a key repeats, its last
// value is kept. The last case shows that unescaped '/' and ':' are accepted even though the
// writer would escape them.
TEST(PersistenceStringTest, ReadsPairsInAnyOrderWithLaterPairsWinning) {
    const ReadCase cases[] = {
        {"unsorted", "refresh_token=r&access_token=a", "a", "r", std::nullopt},
        {"later pair wins", "access_token=a1&refresh_token=r1&access_token=a2&refresh_token=r2",
         "a2", "r2", std::nullopt},
        {"piece without '=' is a key with \"\"", "access_token&refresh_token=r", "", "r",
         std::nullopt},
        {"split at the first '='", "refresh_token=r=s==", std::nullopt, "r=s==", std::nullopt},
        {"decoded", "refresh_token=r&scope=a%20b%26c%3Dd%C3%A9", std::nullopt, "r",
         "a b&c=d\xC3\xA9"},
        {"plus stays plus", "refresh_token=r&scope=a+b", std::nullopt, "r", "a+b"},
        {"encoded key", "refresh%5Ftoken=r", std::nullopt, "r", std::nullopt},
        {"unknown keys and empty pieces ignored", "x=1&&refresh_token=r&", std::nullopt, "r",
         std::nullopt},
        {"the short form a session carries",
         "access_token=ya29.a&refresh_token=1//0r&scope=https://www.googleapis.com/auth/"
         "tasks%20https://mail.google.com/",
         "ya29.a", "1//0r", "https://www.googleapis.com/auth/tasks https://mail.google.com/"},
    };
    for (const ReadCase& c : cases) {
        const std::optional<TokenState> state = readPersistenceString(c.text);
        ASSERT_TRUE(state) << c.name;
        EXPECT_EQ(state->accessToken, c.access) << c.name;
        EXPECT_EQ(state->refreshToken, c.refresh) << c.name;
        EXPECT_EQ(state->scope, c.scope) << c.name;
        // The string stores neither an expiry nor a refresh flag, so every successful read sets
        // refreshRequired and leaves expiry empty.
        EXPECT_TRUE(state->refreshRequired) << c.name;
        EXPECT_FALSE(state->expiry) << c.name;
    }
}

// Reading yields nothing for empty text, for a missing or empty refresh token, for a '%' not
// followed by two hex digits (including a trailing '%'), and for decoded bytes that are not UTF-8,
// such as a lone %FF.
TEST(PersistenceStringTest, GivesNothingForUndecodableTextOrWithoutARefreshToken) {
    for (const char* text :
         {"", "access_token=a", "access_token=a&refresh_token=", "refresh_token=%ZZ",
          "refresh_token=r&scope=%FF", "refresh_token=r%"}) {
        EXPECT_FALSE(readPersistenceString(text)) << text;
    }
}

// Writing, reading and writing again must give identical bytes. The state that was read matches
// the original except for refreshRequired, which every read sets.
TEST(PersistenceStringTest, AWrittenStringReadsBackToTheSameBytes) {
    const std::string written = writePersistenceString(everyField());
    const std::optional<TokenState> read = readPersistenceString(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(writePersistenceString(*read), written);
    TokenState expected = everyField();
    expected.refreshRequired = true;
    EXPECT_EQ(*read, expected);
}

// fromPersistenceString pairs the string with the client settings. It refuses the same input
// readPersistenceString refuses, and persistenceString writes back only the keys that were
// present.
TEST(PersistenceStringTest, ARebuiltAuthorizationNeedsARefreshButShowsItsToken) {
    const ClientSettings client{"http://127.0.0.1:9/token", "id", "secret", "http://127.0.0.1:8/"};
    const auto authorization =
        Authorization::fromPersistenceString("access_token=old&refresh_token=r", client);
    ASSERT_TRUE(authorization);
    EXPECT_EQ(authorization->accessToken(), "old");
    EXPECT_EQ(authorization->refreshToken(), "r");
    EXPECT_FALSE(authorization->expiry());
    EXPECT_TRUE(authorization->needsRefresh());
    EXPECT_EQ(authorization->client().redirectUri, client.redirectUri);
    EXPECT_EQ(authorization->persistenceString(), "access_token=old&refresh_token=r");
    EXPECT_FALSE(Authorization::fromPersistenceString("access_token=old", client));
}

// The archive keeps what the persistence string drops: the expiry, refreshRequired with both of
// its values, and all four client settings. The client values hold a quote, a backslash, '&' and
// IPv6 brackets, so each must survive escaping.
TEST(ArchiveTest, RoundTripsEveryFieldTheExpiryAndTheRefreshRequirement) {
    const ClientSettings client{"https://oauth2.googleapis.com/token", "id \"1\"", "s\\e&c",
                                "http://[::1]:5/"};
    for (bool required : {false, true}) {
        TokenState state = everyField();
        state.expiry = sys_seconds(seconds(1'900'000'000));
        state.refreshRequired = required;
        const auto authorization =
            Authorization::fromArchive(Authorization::make(client, state)->archive());
        ASSERT_TRUE(authorization);
        EXPECT_EQ(authorization->state(), state);
        EXPECT_EQ(authorization->client().tokenUrl, client.tokenUrl);
        EXPECT_EQ(authorization->client().clientId, client.clientId);
        EXPECT_EQ(authorization->client().clientSecret, client.clientSecret);
        EXPECT_EQ(authorization->client().redirectUri, client.redirectUri);
    }
    // A state with no scope and no expiry must come back with both still absent, not set to empty
    // values.
    const TokenState bare = tokens("a", "r", std::nullopt);
    EXPECT_EQ(Authorization::fromArchive(Authorization::make(client, bare)->archive())->state(),
              bare);
}

TEST(ArchiveTest, RefusesTextItDidNotWrite) {
    const ClientSettings client{"t", "i", "s", "r"};
    TokenState state = everyField();
    state.expiry = sys_seconds(seconds(5));
    const std::string good = writeArchive(client, state);
    // Replaces the first occurrence of a fragment of the good archive. This assumes writeArchive
    // emits compact JSON with the expiry as a bare number; if a fragment were not found, find
    // would return npos and replace would throw std::out_of_range.
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The archive is refused when the text is not JSON or is not the expected object, when the
    // format tag differs, when a number is written as a string, when a client field has the wrong
    // type, or when a token is null.
    for (const std::string& text :
         {std::string(), std::string("{}"), std::string("[1]"), std::string("not json"),
          edited("brisvane-oauth-authorization/1", "other/1"),
          edited("\"expiry\":5", "\"expiry\":\"5\""),
          edited("\"client_id\":\"i\"", "\"client_id\":1"),
          edited("\"access_token\":\"ya29.a0-x\"", "\"access_token\":null")}) {
        EXPECT_FALSE(Authorization::fromArchive(text)) << text;
    }
    // The unedited text is accepted, so each refusal above comes from its edit alone.
    EXPECT_TRUE(Authorization::fromArchive(good));
}

}  // namespace
}  // namespace brisvane::oauth
