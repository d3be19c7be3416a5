// The platform error made from an HTTP error answer.
#include "platform/rest/service_error.h"

#include <gtest/gtest.h>

namespace brisvane {
namespace {

TEST(ServiceErrorTest, TakesMessageAndCodeFromTheBodyAndTheStatusWhereItSaysNothing) {
    struct Case {
        std::string name;
        long status;
        std::string body;
        std::string description;
        int64_t code;
    };
    const std::vector<Case> cases = {
        {"Google's error", 404,
         R"({"error":{"code":404,"message":"Requested entity was not found.","status":"NOT_FOUND"}})",
         "Requested entity was not found.", 404},
        {"a code that differs from the status", 400,
         R"({"error":{"code":412,"message":"Precondition"}})", "Precondition", 412},
        {"OAuth's error", 400,
         R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})",
         "Token has been expired or revoked.", 400},
        {"OAuth's error without a description", 401, R"({"error":"invalid_client"})",
         "invalid_client", 401},
        {"an error without a message", 500, R"({"error":{"status":"INTERNAL"}})",
         "The service answered with HTTP status 500.", 500},
        {"not JSON", 502, "<html>Bad Gateway</html>", "The service answered with HTTP status 502.",
         502},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlatformError error = rest::errorFromResponse({c.status, {}, c.body});
        EXPECT_EQ(error.description, c.description);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.details, c.body);
    }
}

TEST(ServiceErrorTest, NeverLooksAtHeaderFieldsAndHasNoDetailsForAnEmptyBody) {
    const PlatformError error = rest::errorFromResponse(
        {503, {{"WWW-Authenticate", "Bearer realm=secret-token-value"}}, ""});
    EXPECT_EQ(error.code, 503);
    EXPECT_EQ(error.details, std::nullopt);
    EXPECT_EQ(error.description.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace brisvane
