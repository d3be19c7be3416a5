// PKCE, `state` and the authorization request's URL.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/oauth/build_settings.h"
#include "platform/oauth/pkce.h"
#include "platform/oauth/scopes.h"
#include "platform/oauth/sign_in.h"
#include "tests/oauth/scripted_browser.h"

namespace brisvane::oauth {
namespace {

using ::testing::MatchesRegex;
using ::testing::StartsWith;

TEST(PkceTest, ChallengeIsTheS256OfTheVerifier) {
    // The example pair of RFC 7636, appendix B.
    EXPECT_EQ(s256Challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// Fifty rounds: each verifier must use only PKCE's unreserved characters at 43 to 128 long, and
// each state exactly 32 base64url characters. Verifiers and states share one set, so a value
// repeated across the two kinds also fails.
TEST(PkceTest, FreshVerifiersAndStatesAreWellFormedAndNeverRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const Pkce pkce = makePkce();
        EXPECT_THAT(pkce.verifier, MatchesRegex("[-A-Za-z0-9._~]{43,128}"));
        EXPECT_EQ(pkce.challenge, s256Challenge(pkce.verifier));
        const std::string state = makeState();
        EXPECT_THAT(state, MatchesRegex("[-A-Za-z0-9_]{32}"));
        // insert().second is false when the value was already in the set, which is how a repeat is
        // caught.
        EXPECT_TRUE(seen.insert(pkce.verifier).second);
        EXPECT_TRUE(seen.insert(state).second);
    }
}

TEST(AuthorizationRequestTest, UrlCarriesEveryParameterEncoded) {
    // The client id holds '&' and '=' so that an unencoded value would break the query into extra
    // parameters.
    const ClientSettings client{"https://oauth2.googleapis.com/token", "id&x=1", "secret",
                                "http://127.0.0.1:5555/"};
    const AuthorizationRequest request = makeAuthorizationRequest(
        "https://accounts.google.com/o/oauth2/v2/auth", client, kSignInScopes);
    const std::string url = request.url();
    // The prefix fixes the parameter order as well as the encoding: ':' and '/' become %3A and
    // %2F, and the space between scopes becomes %20 rather than '+'.
    EXPECT_THAT(url, StartsWith("https://accounts.google.com/o/oauth2/v2/auth?client_id=id%26x%3D1&"
                                "redirect_uri=http%3A%2F%2F127.0.0.1%3A5555%2F&response_type=code&"
                                "scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Ftasks%20"));
    using testing::queryParameter;
    // queryParameter decodes, so it must give back the raw id, proving the encoding round-trips.
    EXPECT_EQ(queryParameter(url, "client_id"), "id&x=1");
    EXPECT_EQ(queryParameter(url, "scope"),
              "https://www.googleapis.com/auth/tasks https://mail.google.com/ "
              "https://www.googleapis.com/auth/calendar https://www.googleapis.com/auth/contacts");
    EXPECT_EQ(queryParameter(url, "state"), request.state);
    EXPECT_EQ(queryParameter(url, "code_challenge"), s256Challenge(request.codeVerifier));
    EXPECT_EQ(queryParameter(url, "code_challenge_method"), "S256");
    // The secret and the verifier stay out of the address the browser sees.
    EXPECT_EQ(url.find("secret"), std::string::npos);
    // Only the challenge derived from the verifier appears in the URL.
    EXPECT_EQ(url.find(request.codeVerifier), std::string::npos);

    // An endpoint that already has a query gets its parameters joined with '&', not a second '?'.
    const AuthorizationRequest withQuery = makeAuthorizationRequest(
        "http://127.0.0.1:1/auth?hl=en", client, std::vector<std::string_view>{"s"});
    EXPECT_THAT(withQuery.url(), StartsWith("http://127.0.0.1:1/auth?hl=en&client_id="));
}

TEST(BuildSettingsTest, ClientSettingsUseTheBuildsClientAtTheGivenTokenEndpoint) {
    const ClientSettings client =
        clientSettings(http::googleEndpointsFor("http://127.0.0.1:7"), "http://127.0.0.1:8/");
    EXPECT_EQ(client.tokenUrl, "http://127.0.0.1:7/token");
    EXPECT_EQ(client.clientId, buildClientId());
    EXPECT_EQ(client.clientSecret, buildClientSecret());
    EXPECT_EQ(client.redirectUri, "http://127.0.0.1:8/");
    // The build must supply a client id, a secret and a keychain name; empty values fail here.
    EXPECT_FALSE(buildClientId().empty());
    EXPECT_FALSE(buildClientSecret().empty());
    EXPECT_FALSE(keychainItemName().empty());
}

}  // namespace
}  // namespace brisvane::oauth
