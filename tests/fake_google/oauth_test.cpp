// The OAuth endpoints: consent modes, PKCE, code exchange, refresh, client
// checks, and the 401 answer of API routes to tokens that are missing or expired.
#include <chrono>

#include "testing/fake_google/mime_codec.h"
#include "tests/fake_google/gmail_fixture.h"

namespace brisvane::fake::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Json = nlohmann::json;

// The example pair of RFC 7636, appendix B.
constexpr const char* kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
// This is the S256 challenge of kVerifier. exchange() sends that verifier, so the two must stay
// matched.
constexpr const char* kChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
// A loopback redirect, which the consent endpoint accepts. A URI that differs only in its port
// counts as a mismatch in the exchange test.
constexpr const char* kRedirect = "http://127.0.0.1:5555/";
constexpr const char* kScope =
    "https://www.googleapis.com/auth/tasks https://www.googleapis.com/auth/gmail.readonly";

// Builds a form body or query string. Names are copied as they are, only values are
// percent-encoded, and pairs are joined with "&" in list order; an empty list gives an empty
// string.
std::string form(const NameValueList& pairs) {
    std::string text;
    for (const auto& [name, value] : pairs)
        text += (text.empty() ? "" : "&") + name + "=" + percentEncode(value);
    return text;
}

// A complete authorization request that the emulator approves by default; the tests derive faulty
// requests from it with with().
NameValueList signInParams() {
    return {{"client_id", "client-1"},
            {"redirect_uri", kRedirect},
            {"response_type", "code"},
            {"scope", kScope},
            {"state", "st-42"},
            {"code_challenge", kChallenge},
            {"code_challenge_method", "S256"}};
}

// Takes the list by value, drops every pair with that name and, if a value is given, appends one
// at the end. Passing std::nullopt removes the parameter, and nesting two calls removes two.
NameValueList with(NameValueList pairs, const std::string& name,
                   const std::optional<std::string>& value) {
    std::erase_if(pairs, [&](const auto& pair) { return pair.first == name; });
    if (value) pairs.emplace_back(name, *value);
    return pairs;
}

// Parses the text after the first "?". With no "?", find returns npos, and npos + 1 wraps to zero,
// so the whole string is parsed.
NameValueList queryOf(const std::string& location) {
    return parseQueryText(location.substr(location.find('?') + 1));
}

class OAuthTest : public GmailTest {
protected:
    Reply authorize(const NameValueList& params) {
        return api().get("/o/oauth2/v2/auth?" + form(params));
    }

    // Runs a default approval and takes the code from the redirect. A missing code records a
    // failure and yields an empty string, so later steps fail rather than crash.
    std::string approvedCode() {
        const Reply reply = authorize(signInParams());
        EXPECT_EQ(reply.status, 302) << reply.body;
        return firstValue(queryOf(reply.header("Location")), "code").value_or("");
    }

    // Builds a valid code exchange: the verifier matches kChallenge, and the redirect and client
    // are the same as in signInParams.
    NameValueList exchange(const std::string& code) {
        return {{"grant_type", "authorization_code"},
                {"code", code},
                {"code_verifier", kVerifier},
                {"redirect_uri", kRedirect},
                {"client_id", "client-1"},
                {"client_secret", "secret-1"}};
    }

    Reply token(const NameValueList& params, const httplib::Headers& headers = {}) {
        return api().postForm("/token", form(params), headers);
    }

    // Sends the token as the bearer credential of a fresh client and returns the status of a Gmail
    // label list.
    int labelsStatus(const std::string& token) {
        return ApiClient(google_, token).get(kLabels).status;
    }
};

TEST_F(OAuthTest, ApprovalRedirectsWithCodeAndStateAndTheCodeBuysTokens) {
    const Reply consent = authorize(signInParams());
    ASSERT_EQ(consent.status, 302) << consent.body;
    const std::string location = consent.header("Location");
    // The redirect keeps the registered URI and puts the state before the code.
    EXPECT_THAT(location, StartsWith(std::string(kRedirect) + "?state=st-42&code="));
    EXPECT_EQ(firstValue(queryOf(location), "scope"), kScope);

    const Reply tokens = token(exchange(*firstValue(queryOf(location), "code")));
    ASSERT_EQ(tokens.status, 200) << tokens.body;
    const Json answer = tokens.json();
    EXPECT_EQ(answer["expires_in"], 3599);
    EXPECT_EQ(answer["scope"], kScope);
    EXPECT_EQ(answer["token_type"], "Bearer");
    // An authorization code grant returns a refresh token alongside the access token.
    EXPECT_FALSE(answer["refresh_token"].get<std::string>().empty());
    EXPECT_EQ(labelsStatus(answer["access_token"]), 200);
    EXPECT_EQ(google_.oauth().grantCount("authorization_code"), 1);

    // A code buys tokens only once: sending the same code again gives invalid_grant.
    const Reply again = token(exchange(*firstValue(queryOf(location), "code")));
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.json(),
              Json::parse(R"({"error":"invalid_grant","error_description":"Bad Request"})"));
}

TEST_F(OAuthTest, TheCodeExchangeChecksVerifierAndRedirect) {
    const std::string code = approvedCode();
    struct Case {
        NameValueList params;
        std::string error;
        std::string description;
    };
    // Every row breaks one field of an otherwise valid exchange. No client is registered here, so
    // a different client_id fails as invalid_grant rather than invalid_client.
    const Case cases[] = {
        {with(exchange(code), "code_verifier", "wrong-verifier-wrong-verifier-wrong-verifier"),
         "invalid_grant", "Invalid code verifier."},
        {with(exchange(code), "code_verifier", std::nullopt), "invalid_grant",
         "Missing code verifier."},
        {with(exchange(code), "redirect_uri", "http://127.0.0.1:5556/"), "redirect_uri_mismatch",
         "Bad Request"},
        {with(exchange(code), "code", "4/0Aunknown"), "invalid_grant", "Bad Request"},
        {with(exchange(code), "client_id", "client-2"), "invalid_grant", "Bad Request"},
    };
    for (const Case& c : cases) {
        const Reply reply = token(c.params);
        EXPECT_EQ(reply.status, 400) << c.description;
        EXPECT_EQ(reply.json(), (Json{{"error", c.error}, {"error_description", c.description}}));
    }
    EXPECT_EQ(token(exchange(code)).status, 200);  // failed attempts leave the code usable
}

TEST_F(OAuthTest, RefusalRedirectsWithAccessDeniedAndTheState) {
    // Under Refuse, the consent step redirects back with access_denied and the state, and sends no
    // code.
    google_.oauth().setConsentMode(ConsentMode::Refuse);
    const Reply consent = authorize(signInParams());
    ASSERT_EQ(consent.status, 302);
    EXPECT_EQ(consent.header("Location"),
              std::string(kRedirect) + "?error=access_denied&state=st-42");
}

TEST_F(OAuthTest, AConsentThatNeverAnswersEndsWhenTheEmulatorStops) {
    google_.oauth().setConsentMode(ConsentMode::Never);
    ApiClient browser(google_);
    // The consent never answers, so the browser gives up after 300 ms with a read error instead of
    // a status.
    browser.setReadTimeout(std::chrono::milliseconds(300));
    EXPECT_EQ(browser.get("/o/oauth2/v2/auth?" + form(signInParams())).error, httplib::Error::Read);
    const auto start = std::chrono::steady_clock::now();
    // stop() has to end the consent that is still being held open on the server.
    google_.stop();
    // Generous for a slow machine: a consent left holding its worker would
    // hold the stop for good.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(OAuthTest, AWrongAuthorizationRequestGetsAnErrorPageNotARedirect) {
    // With a registered client, an unknown client_id gives 401 and every other fault gives 400.
    google_.oauth().requireClient("client-1", "secret-1");
    struct Case {
        NameValueList params;
        int status;
        std::string error;
    };
    const NameValueList good = signInParams();
    const Case cases[] = {
        {with(good, "client_id", "someone-else"), 401, "Error 401: invalid_client"},
        {with(good, "redirect_uri", "https://app.example.com/cb"), 400,
         "Error 400: redirect_uri_mismatch"},
        {with(good, "redirect_uri", "http://127.0.0.1.evil.example/"), 400,
         "Error 400: redirect_uri_mismatch"},
        {with(good, "response_type", "token"), 400, "Error 400: unsupported_response_type"},
        {with(good, "state", std::nullopt), 400, "Missing required parameter: state"},
        {with(good, "code_challenge", std::nullopt), 400,
         "Missing required parameter: code_challenge"},
        {with(good, "code_challenge_method", "plain"), 400, "Error 400: invalid_request"},
        {with(good, "scope", "https://evil.example/all"), 400, "Error 400: invalid_scope"},
    };
    for (const Case& c : cases) {
        const Reply reply = authorize(c.params);
        EXPECT_EQ(reply.status, c.status) << c.error;
        EXPECT_THAT(reply.body, HasSubstr(c.error));
        EXPECT_EQ(reply.header("Location"), "") << c.error;
    }
    // Loopback redirects with another host spelling or port are accepted. A redirect that already
    // has a query gets the answer's parameters after "&" instead of "?".
    for (const std::string redirect : {"http://[::1]:7000/", "http://localhost:7000/done?x=1"}) {
        const Reply reply = authorize(with(good, "redirect_uri", redirect));
        EXPECT_EQ(reply.status, 302) << redirect;
        EXPECT_THAT(reply.header("Location"),
                    StartsWith(redirect + (redirect.find('?') == std::string::npos ? "?" : "&")));
    }
}

TEST_F(OAuthTest, RefreshIssuesANewAccessTokenUntilTheRefreshTokenIsRevoked) {
    const NameValueList refresh = {{"grant_type", "refresh_token"},
                                   {"refresh_token", kDemoRefreshToken},
                                   {"client_id", "client-1"},
                                   {"client_secret", "secret-1"}};
    const Reply renewed = token(refresh);
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    // A refresh answer carries no new refresh token, and its access token differs from the demo
    // one.
    EXPECT_FALSE(renewed.json().contains("refresh_token"));
    EXPECT_EQ(renewed.json()["token_type"], "Bearer");
    const std::string fresh = renewed.json()["access_token"];
    EXPECT_NE(fresh, kDemoAccessToken);
    EXPECT_EQ(labelsStatus(fresh), 200);

    const Json revoked = Json::parse(
        R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})");
    // An unknown refresh token gets the same answer as a revoked one.
    EXPECT_EQ(token(with(refresh, "refresh_token", "1//0unknown")).json(), revoked);
    google_.oauth().revokeRefreshToken(kDemoRefreshToken);
    const Reply refused = token(refresh);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json(), revoked);
    // Three refresh requests were made, one granted and two refused, and the counter shows 3, so
    // refused requests of that grant type are counted too. No code exchange happened in this test.
    EXPECT_EQ(google_.oauth().grantCount("refresh_token"), 3);
    EXPECT_EQ(google_.oauth().grantCount("authorization_code"), 0);
}

TEST_F(OAuthTest, TheTokenEndpointChecksTheClient) {
    google_.oauth().requireClient("client-1", "secret-1");
    const NameValueList refresh = {{"grant_type", "refresh_token"},
                                   {"refresh_token", kDemoRefreshToken},
                                   {"client_id", "client-1"},
                                   {"client_secret", "secret-1"}};
    struct Case {
        NameValueList params;
        int status;
        std::string error;
        std::string description;
    };
    // A wrong secret and an unknown client both give 401, with different descriptions. With
    // neither field sent, the client cannot be named at all, which gives 400. An unknown grant
    // type gives 400 and names the type.
    const Case cases[] = {
        {with(refresh, "client_secret", "nope"), 401, "invalid_client", "Unauthorized"},
        {with(refresh, "client_id", "client-2"), 401, "invalid_client",
         "The OAuth client was not found."},
        {with(with(refresh, "client_id", std::nullopt), "client_secret", std::nullopt), 400,
         "invalid_request", "Could not determine client ID from request."},
        {with(refresh, "grant_type", "password"), 400, "unsupported_grant_type",
         "Invalid grant_type: password"},
    };
    for (const Case& c : cases) {
        const Reply reply = token(c.params);
        EXPECT_EQ(reply.status, c.status) << c.description;
        EXPECT_EQ(reply.json(), (Json{{"error", c.error}, {"error_description", c.description}}));
    }
    const NameValueList withoutClient =
        with(with(refresh, "client_id", std::nullopt), "client_secret", std::nullopt);
    // The same credentials sent as HTTP Basic, "id:secret" in base64, take the place of the form
    // fields.
    const Reply basic =
        token(withoutClient, {{"Authorization", "Basic " + base64Encode("client-1:secret-1")}});
    EXPECT_EQ(basic.status, 200) << basic.body;
}

TEST_F(OAuthTest, ApiCallsWithoutAValidTokenAnswerUnauthenticated) {
    const Json unauthenticated = Json::parse(R"({"error": {"code": 401,
        "message": "Request had invalid authentication credentials. Expected OAuth 2 access token, login cookie or other valid authentication credential. See https://developers.google.com/identity/sign-in/web/devconsole-project.",
        "errors": [{"message": "Invalid Credentials", "domain": "global", "reason": "authError",
                    "location": "Authorization", "locationType": "header"}],
        "status": "UNAUTHENTICATED"}})");
    // A second token, issued directly, shows that expiring one token leaves the others valid.
    const std::string other = google_.oauth().issueAccessToken();
    EXPECT_EQ(labelsStatus(kDemoAccessToken), 200);
    // The token is also accepted as an access_token query parameter when no Authorization header
    // is sent.
    EXPECT_EQ(ApiClient(google_, std::nullopt).get(kLabels + "?access_token=" + other).status, 200);

    google_.oauth().expireAccessToken(kDemoAccessToken);
    const Reply expired = api().get(kLabels);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.json(), unauthenticated);
    // The challenge names an expired token as invalid_token.
    EXPECT_EQ(expired.header("WWW-Authenticate"),
              R"(Bearer realm="https://accounts.google.com/", error="invalid_token")");
    EXPECT_EQ(labelsStatus(other), 200);

    google_.oauth().expireAccessTokens();
    EXPECT_EQ(labelsStatus(other), 401);
    // A token that was never issued gets the same answer as an expired one.
    EXPECT_EQ(labelsStatus("never-issued"), 401);
    EXPECT_EQ(ApiClient(google_, "never-issued").get(kLabels).json(), unauthenticated);

    // Refreshing still works after every access token has expired. With no client required,
    // client_id "c" and no secret are enough.
    const Reply renewed = token({{"grant_type", "refresh_token"},
                                 {"refresh_token", kDemoRefreshToken},
                                 {"client_id", "c"}});
    EXPECT_EQ(labelsStatus(renewed.json()["access_token"]), 200);
}

TEST_F(OAuthTest, ApiCallsWithoutAnyCredentialAnswerLoginRequired) {
    const Json loginRequired = Json::parse(R"({"error": {"code": 401,
        "message": "Request is missing required authentication credential. Expected OAuth 2 access token, login cookie or other valid authentication credential. See https://developers.google.com/identity/sign-in/web/devconsole-project.",
        "errors": [{"message": "Login Required.", "domain": "global", "reason": "required",
                    "location": "Authorization", "locationType": "header"}],
        "status": "UNAUTHENTICATED"}})");
    // With no credential at all, the reason is "required" rather than "authError".
    const Reply anonymous = ApiClient(google_, std::nullopt).get(kLabels);
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(anonymous.json(), loginRequired);
    // No error code in the challenge when no credential came (RFC 6750, 3.1).
    EXPECT_EQ(anonymous.header("WWW-Authenticate"),
              R"(Bearer realm="https://accounts.google.com/")");
}

}  // namespace
}  // namespace brisvane::fake::test
