// Which URLs the clients fetch: https anywhere, plain http on loopback only.
#include "platform/http/url_policy.h"

#include <gtest/gtest.h>

#include "platform/http/transport_error.h"
#include "tests/http/exchanger.h"

namespace brisvane {
namespace {

struct UrlCase {
    std::string url;
    std::optional<int64_t> refusal;  // none: accepted
};

// A URL of exactly `size` bytes.
std::string urlOfSize(std::size_t size) {
    const std::string head = "https://gmail.googleapis.com/gmail/v1/users/me/messages/";
    return head + std::string(size - head.size(), 'x');
}

TEST(UrlPolicyTest, AcceptsHttpsAnywhereAndHttpOnLoopbackOnly) {
    const std::vector<UrlCase> cases = {
        {urlOfSize(http::kMaxUrlBytes), std::nullopt},
        {urlOfSize(http::kMaxUrlBytes + 1), http::kMalformedRequest},
        {urlOfSize(1 << 20), http::kMalformedRequest},
        {"https://gmail.googleapis.com/gmail/v1/users/me/labels", std::nullopt},
        {"https://example.com:8443/x", std::nullopt},
        {"http://127.0.0.1:8080/token", std::nullopt},
        {"http://localhost/", std::nullopt},
        {"http://LocalHost:9/", std::nullopt},
        {"http://[::1]:8080/", std::nullopt},
        {"http://example.com/", http::kInsecureConnectionRefused},
        {"http://gmail.googleapis.com/gmail/v1/users/me/labels", http::kInsecureConnectionRefused},
        {"http://127.0.0.2/", http::kInsecureConnectionRefused},
        {"http://10.0.0.1/", http::kInsecureConnectionRefused},
        {"http://localhost.example.com/", http::kInsecureConnectionRefused},
        {"http://127.0.0.1.example.com/", http::kInsecureConnectionRefused},
        {"ftp://127.0.0.1/", http::kUnsupportedUrl},
        {"file:///etc/passwd", http::kUnsupportedUrl},
        {"gmail.googleapis.com/no/scheme", http::kUnsupportedUrl},
        {"", http::kUnsupportedUrl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.substr(0, 80));
        const auto refusal = http::refuseUrl(c.url);
        if (!c.refusal) {
            EXPECT_FALSE(refusal) << refusal->description;
        } else {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->code, *c.refusal);
        }
    }
}

// A value no URL can hold is refused as the URL holding it would be, so a
// caller with it for several requests need build none.
TEST(UrlPolicyTest, AValueLongerThanAnyUrlIsRefusedAsThatUrlWouldBe) {
    EXPECT_FALSE(http::refuseUrlValue(std::string(http::kMaxUrlBytes, 'x')));
    EXPECT_FALSE(http::refuseUrlValue(""));
    const auto refusal = http::refuseUrlValue(std::string(http::kMaxUrlBytes + 1, 'x'));
    ASSERT_TRUE(refusal);
    const auto asUrl = http::refuseUrl(urlOfSize(http::kMaxUrlBytes + 1));
    EXPECT_EQ(refusal->code, asUrl->code);
    EXPECT_EQ(refusal->description, asUrl->description);
}

TEST(UrlPolicyTest, BothClientsRefusePlainHttpToAnotherHostWithoutTryingIt) {
    // The name does not resolve: trying it would end in a look-up failure instead.
    for (auto kind : {testing::ClientKind::async, testing::ClientKind::sync}) {
        SCOPED_TRACE(testing::clientKindName(kind));
        testing::Exchanger client(kind, http::syncLimits());
        const http::Reply reply = client.send({"GET", "http://brisvane.invalid/gmail/v1", {}, {}});
        ASSERT_TRUE(reply.failure);
        EXPECT_EQ(reply.failure->code, http::kInsecureConnectionRefused);
    }
}

}  // namespace
}  // namespace brisvane
