// Access tokens that expire after a number of API requests, refreshed tokens
// that Google keeps refusing, and the bearer token of each logged request.
#include "tests/fake_google/gmail_fixture.h"

namespace brisvane::fake::test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

// A read on a route of each service in turn: the count spans every API.
const std::string kRoutes[] = {kLabels, "/tasks/v1/users/@me/lists",
                               "/calendar/v3/users/me/calendarList", "/v1/contactGroups"};

class TokenExpiryTest : public GmailTest {
protected:
    int apiStatus(size_t turn, const std::string& token) {
        return ApiClient(google_, token).get(kRoutes[turn % std::size(kRoutes)]).status;
    }

    Reply refresh() {
        return ApiClient(google_, std::nullopt)
            .postForm("/token", "grant_type=refresh_token&refresh_token=" +
                                    std::string(kDemoRefreshToken) + "&client_id=demo");
    }

    std::string refreshedToken() {
        const Reply reply = refresh();
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.status == 200 ? reply.json()["access_token"].get<std::string>() : "";
    }
};

TEST_F(TokenExpiryTest, TokensServeTheCountedApiRequestsAndExpireOnTheNext) {
    for (const size_t count : {0u, 1u, 2u, 5u}) {
        SCOPED_TRACE("after " + std::to_string(count));
        const std::string token = google_.oauth().issueAccessToken();
        google_.oauth().expireAccessTokensAfter(count);
        std::string early;
        for (size_t turn = 0; turn < count; ++turn) {
            EXPECT_EQ(apiStatus(turn, token), 200) << "request " << turn + 1;
            // The token endpoint is not an API route: refreshing uses up no request.
            if (turn == 0) early = refreshedToken();
        }
        EXPECT_EQ(apiStatus(count, token), 401);
        EXPECT_EQ(apiStatus(count + 1, token), 401);
        EXPECT_FALSE(google_.oauth().isAccessTokenValid(kDemoAccessToken));
        // A token refreshed during the countdown expires with the others; the
        // one refreshed after the expiry stays valid.
        if (count > 0) {
            EXPECT_FALSE(google_.oauth().isAccessTokenValid(early));
        }
        const std::string renewed = refreshedToken();
        for (size_t turn = 0; turn < 3; ++turn) EXPECT_EQ(apiStatus(turn, renewed), 200);
    }
}

TEST_F(TokenExpiryTest, SettingTheCountAgainReplacesIt) {
    google_.oauth().expireAccessTokensAfter(1);
    google_.oauth().expireAccessTokensAfter(3);
    for (size_t turn = 0; turn < 3; ++turn) EXPECT_EQ(apiStatus(turn, kDemoAccessToken), 200);
    EXPECT_EQ(apiStatus(3, kDemoAccessToken), 401);
}

TEST_F(TokenExpiryTest, RefreshedTokensAreRefusedWhileTheSwitchIsOn) {
    google_.oauth().expireAccessTokensAfter(1);
    google_.oauth().refuseRefreshedTokens();
    EXPECT_EQ(apiStatus(0, kDemoAccessToken), 200);
    EXPECT_EQ(apiStatus(1, kDemoAccessToken), 401);

    // The token endpoint still grants; the API refuses what it granted, every time.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string refused = refreshedToken();
        ASSERT_FALSE(refused.empty());
        const Reply answer = ApiClient(google_, refused).get(kLabels);
        EXPECT_EQ(answer.status, 401);
        EXPECT_EQ(answer.json()["error"]["status"], "UNAUTHENTICATED");
        EXPECT_THAT(answer.header("WWW-Authenticate"), HasSubstr("error=\"invalid_token\""));
    }
    EXPECT_EQ(google_.oauth().grantCount("refresh_token"), 3);
    // Only what the refresh grant issues is refused.
    EXPECT_EQ(apiStatus(0, google_.oauth().issueAccessToken()), 200);

    google_.oauth().refuseRefreshedTokens(false);
    EXPECT_EQ(apiStatus(0, refreshedToken()), 200);
}

TEST_F(TokenExpiryTest, TheRequestLogNamesEachRequestsBearerToken) {
    const std::string other = google_.oauth().issueAccessToken();
    ApiClient(google_, other).get(kLabels);
    ApiClient(google_, std::nullopt).get(kLabels + "?access_token=" + other);
    refresh();
    const std::vector<RecordedRequest> log = google_.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].bearerToken(), other);
    EXPECT_EQ(log[1].bearerToken(), std::nullopt);  // a query parameter is no bearer header
    EXPECT_EQ(log[2].bearerToken(), std::nullopt);

    struct Case {
        std::optional<std::string> authorization;
        std::optional<std::string> token;
    };
    const Case cases[] = {
        {"Bearer ya29.a0abc", "ya29.a0abc"},
        {"bearer  ya29.a0abc ", "ya29.a0abc"},
        {"Bearer", ""},
        {"Bearer ", ""},
        {"Bearerya29", std::nullopt},
        {"Basic ZGVtbzpzZWNyZXQ=", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        RecordedRequest request;
        if (c.authorization) request.headers.emplace_back("authorization", *c.authorization);
        EXPECT_EQ(request.bearerToken(), c.token) << c.authorization.value_or("(none)");
    }
}

}  // namespace
}  // namespace brisvane::fake::test
