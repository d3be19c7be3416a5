// The platform error made from an HTTP error answer.
#include "platform/rest/service_error.h"

#include <gtest/gtest.h>

#include "platform/rest/answer_shape.h"
#include "platform/text/utf.h"

namespace brisvane {
namespace {

TEST(ServiceErrorTest, TakesMessageAndCodeFromTheBodyAndTheStatusWhereItSaysNothing) {
    struct Case {
        std::string name;
        long status;
        std::string body;
        std::string description;
        // Expected code: the body's error code where it gives one, otherwise the HTTP status.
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
         "Internal Server Error", 500},
        {"an empty message", 400, R"({"error":{"code":400,"message":""}})", "Bad Request", 400},
        {"a blank message", 404, R"({"error":{"code":404,"message":" \r\n"}})", "Not Found", 404},
        {"a message that is no text", 403, R"({"error":{"code":403,"message":7}})", "Forbidden",
         403},
        {"no message, a code other than the status", 400, R"({"error":{"code":412}})",
         "Precondition Failed", 412},
        {"no message, a status without a phrase", 599, R"({"error":{}})",
         "The service answered with HTTP status 599.", 599},
        {"an empty OAuth error", 401, R"({"error":"","error_description":" "})", "Unauthorized",
         401},
        {"a message of no-break and ideographic spaces", 403,
         "{\"error\":{\"code\":403,\"message\":\"\u00a0\u3000\u2003\"}}", "Forbidden", 403},
        {"an OAuth description of no-break spaces", 401,
         R"({"error":"\u3000","error_description":"\u00a0"})", "Unauthorized", 401},
        {"a message that only starts with a no-break space", 400,
         "{\"error\":{\"code\":400,\"message\":\"\u00a0x\"}}", "\u00a0x", 400},
        {"HTML", 502, "<html>Bad Gateway</html>", "Bad Gateway", 502},
        {"not JSON", 500, "oops", "Internal Server Error", 500},
        {"an empty body", 503, "", "Service Unavailable", 503},
        {"an empty body, a status without a phrase", 599, "",
         "The service answered with HTTP status 599.", 599},
        // A redirect is never followed: it fails the request as itself.
        {"a redirect with an empty body", 302, "", "Found", 302},
        {"a temporary redirect with an empty body", 307, "", "Temporary Redirect", 307},
        {"a permanent redirect as HTML", 308, "<html>Moved</html>", "Permanent Redirect", 308},
        {"a 304 with an empty body", 304, "", "Not Modified", 304},
        {"an unregistered redirect", 306, "", "The service answered with HTTP status 306.", 306},
        // A server that switched protocols unasked ends the answer there.
        {"a 101 with an empty body", 101, "", "Switching Protocols", 101},
        {"a WebDAV status", 507, "", "Insufficient Storage", 507},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The response is built as status, empty header fields, body.
        const PlatformError error = rest::errorFromResponse({c.status, {}, c.body});
        EXPECT_EQ(error.description, c.description);
        EXPECT_EQ(error.code, c.code);
        // Details quote the raw body as it came, whether JSON, HTML or plain text, and are absent
        // only for an empty body. For example, "oops" gives the details "oops".
        EXPECT_EQ(error.details, c.body.empty() ? std::nullopt : std::optional(c.body));
    }
}

// A completed (2xx) answer holding an error object: its own code names the
// phrase, never the 200 it came with.
TEST(ServiceErrorTest, ACompletedErrorAnswerWithoutTextIsDescribedByItsCode) {
    // No status here: errorFromAnswer sees only the parsed JSON of an answer that already
    // succeeded.
    struct Case {
        std::string body;
        std::string description;
        int64_t code;
    };
    // Traced: without any code the fallback pair kErrorAnswerDescription and kErrorAnswer is used.
    // A code of 200 is kept but gets the fallback text rather than a phrase. A code of 302 does
    // get its phrase, "Found".
    const std::vector<Case> cases = {
        {R"({"error":{"code":404,"message":"Gone missing"}})", "Gone missing", 404},
        {R"({"error":{"code":404}})", "Not Found", 404},
        {R"({"error":{"code":400,"message":""}})", "Bad Request", 400},
        {R"({"error":{"message":""}})", rest::kErrorAnswerDescription, rest::kErrorAnswer},
        {R"({"error":{"code":200,"message":""}})", rest::kErrorAnswerDescription, 200},
        {R"({"error":{"code":302,"message":""}})", "Found", 302},
        {R"({"error":""})", rest::kErrorAnswerDescription, rest::kErrorAnswer},
        {"{\"error\":{\"code\":404,\"message\":\"\u3000\"}}", "Not Found", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const PlatformError error = rest::errorFromAnswer(rest::parseJson(c.body));
        EXPECT_EQ(error.description, c.description);
        EXPECT_EQ(error.code, c.code);
    }
}

// However large the answer, an error quotes its first kExcerptBytes at most,
// and the texts taken from it likewise.
TEST(ServiceErrorTest, AnAnswerOfAnySizeIsQuotedByAnExcerpt) {
    // Thirty million bytes, so the answer is far longer than any excerpt and truncation has to
    // happen on every path.
    const std::string huge(30'000'000, 'x');
    // Expected quote: the first kExcerptBytes bytes followed by U+2026. The input here is all
    // ASCII, so the cut never splits a character.
    const auto excerptOf = [](const std::string& text) {
        return text.substr(0, text::kExcerptBytes) + "\u2026";
    };
    // The leading "<" keeps the body from parsing as JSON, so only the status path can describe
    // it.
    const std::string notJson = "<" + huge;
    const std::string errorBody = R"({"error":{"code":409,"message":")" + huge + R"("}})";
    const std::string oauthBody =
        R"({"error":"invalid_grant","error_description":")" + huge + "\"}";

    const PlatformError status = rest::errorFromResponse({500, {}, notJson});
    EXPECT_EQ(status.details, excerptOf(notJson));
    // The description comes from the message and the details come from the whole body, and each of
    // them is cut on its own.
    const PlatformError google = rest::errorFromResponse({409, {}, errorBody});
    EXPECT_EQ(google.description, excerptOf(huge));
    EXPECT_EQ(google.details, excerptOf(errorBody));
    // An OAuth error_description is cut the same way.
    EXPECT_EQ(rest::errorFromResponse({400, {}, oauthBody}).description, excerptOf(huge));

    const PlatformError completed = rest::errorFromAnswer(rest::parseJson(errorBody));
    EXPECT_EQ(completed.description, excerptOf(huge));
    EXPECT_EQ(completed.details, excerptOf(errorBody));
    // errorAnswerFailure passes on the excerpted details it is given and does not bring back the
    // full body.
    EXPECT_EQ(rest::errorAnswerFailure(completed).details, excerptOf(errorBody));
    // unreadableAnswer takes raw text and quotes only an excerpt of it as well.
    EXPECT_EQ(rest::unreadableAnswer(notJson).details, excerptOf(notJson));
}

TEST(ServiceErrorTest, NeverLooksAtHeaderFieldsAndHasNoDetailsForAnEmptyBody) {
    // The header field holds a credential-like value. It must not reach the description, and the
    // empty body leaves the details absent.
    const PlatformError error = rest::errorFromResponse(
        {503, {{"WWW-Authenticate", "Bearer realm=secret-token-value"}}, ""});
    EXPECT_EQ(error.code, 503);
    EXPECT_EQ(error.details, std::nullopt);
    EXPECT_EQ(error.description.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace brisvane
