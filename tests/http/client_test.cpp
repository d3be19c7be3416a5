// Both HTTP clients against a loopback server: what goes out, what comes
// back, connection reuse, the body cap and the time-outs.
#include "platform/http/client.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/http/sync_client.h"
#include "platform/http/transport_error.h"
#include "platform/runloop/wait.h"
#include "tests/http/exchanger.h"
#include "tests/http/loopback_server.h"

namespace brisvane {
namespace {

using testing::ClientKind;
using testing::Exchanger;
using testing::LoopbackServer;

// Only the body cap varies; both time-outs stay fixed.
http::Limits smallLimits(std::size_t maxBody) {
    return {std::chrono::seconds(5), std::chrono::seconds(20), maxBody};
}

// Each TEST_P runs twice, once for each ClientKind listed in the instantiation below, and client()
// builds a fresh Exchanger each time it is called.
class ClientTest : public ::testing::TestWithParam<ClientKind> {
protected:
    Exchanger client(http::Limits limits = smallLimits(http::kMaxResponseBodyBytes)) {
        return Exchanger(GetParam(), limits);
    }
};

struct MethodCase {
    std::string method;
    std::optional<std::string> body;
};

// The server answers 201 with "method:body", so a POST without a body comes back as "POST:".
TEST_P(ClientTest, SendsMethodHeadersAndBodyAndReadsTheAnswer) {
    LoopbackServer server([](const httplib::Request& request, httplib::Response& response) {
        response.status = 201;
        response.set_header("X-Answer", "yes");
        response.set_content(request.method + ":" + request.body, "text/plain");
    });
    const std::vector<MethodCase> cases = {
        {"GET", std::nullopt},  {"POST", "{\"a\":1}"},    {"PUT", "{\"b\":2}"},
        {"PATCH", "{\"c\":3}"}, {"DELETE", std::nullopt}, {"POST", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        auto exchanger = client();
        http::Request request{c.method, server.root() + "/x/y", {{"X-Test", "t1"}}, c.body};
        const http::Reply reply = exchanger.send(request);
        ASSERT_TRUE(reply.response) << reply.failure->description;
        EXPECT_EQ(reply.response->status, 201);
        // Looked up in lower case although set as "X-Answer", so reply headers match without
        // regard to case.
        EXPECT_EQ(reply.response->header("x-answer"), "yes");
        EXPECT_EQ(reply.response->body, c.method + ":" + c.body.value_or(""));
        const auto seen = server.requests().back();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.path, "/x/y");
        EXPECT_EQ(seen.header("X-Test"), "t1");
        EXPECT_EQ(seen.header("Expect"), "") << "a body goes out without a 100-continue round trip";
    }
}

// 20000 spaces compress well; the reply keeps its Content-Encoding header while its body arrives
// decoded.
TEST_P(ClientTest, AsksForGzipAndDecodesIt) {
    const std::string json = "{\"items\":[" + std::string(20000, ' ') + "]}";
    LoopbackServer server({testing::reply(200, json)});
    const http::Reply reply = client().send({"GET", server.root() + "/list", {}, std::nullopt});
    ASSERT_TRUE(reply.response);
    EXPECT_NE(server.requests().at(0).header("Accept-Encoding").find("gzip"), std::string::npos);
    EXPECT_EQ(reply.response->header("Content-Encoding"), "gzip");
    EXPECT_EQ(reply.response->body, json);
}

TEST_P(ClientTest, ReusesOneConnectionForSequentialRequests) {
    LoopbackServer server({testing::reply(200, "{}")});
    auto exchanger = client();
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(exchanger.send({"GET", server.root() + "/n", {}, std::nullopt}).response);
    }
    EXPECT_EQ(server.requestCount(), 4u);
    // All four requests share one server-side connection.
    EXPECT_EQ(server.connections().size(), 1u);
}

// With a cap of 1024, 1024 bytes pass and 1025 fail with kResponseTooLarge.
TEST_P(ClientTest, RefusesABodyLargerThanTheCapAfterDecompression) {
    struct Case {
        std::string name;
        std::string body;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"exactly the cap", std::string(1024, 'a'), true},
        {"one byte over", std::string(1025, 'a'), false},
        // Compresses to a few hundred bytes: only the decoded size may count.
        {"gzip that inflates past the cap", std::string(256 * 1024, ' '), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server({testing::reply(200, c.body)});
        const http::Reply reply =
            client(smallLimits(1024)).send({"GET", server.root() + "/big", {}, {}});
        if (c.accepted) {
            ASSERT_TRUE(reply.response);
            EXPECT_EQ(reply.response->body.size(), c.body.size());
        } else {
            ASSERT_TRUE(reply.failure);
            EXPECT_EQ(reply.failure->code, http::kResponseTooLarge);
        }
    }
}

// 25,000,000 bytes become (25,000,002 / 3) * 4 = 33,333,336 Base64 characters, well above the
// small caps used elsewhere, so asyncLimits must allow at least that.
TEST_P(ClientTest, DefaultCapLetsA25MegabyteAttachmentThrough) {
    // attachments.get answers {"size": n, "data": <web-safe Base64 of n bytes>}.
    const std::size_t attachment = 25u * 1000 * 1000;
    const std::string body = "{\"size\":" + std::to_string(attachment) + ",\"data\":\"" +
                             std::string((attachment + 2) / 3 * 4, 'Q') + "\"}";
    LoopbackServer server({testing::reply(200, body)});
    const http::Reply reply =
        client(http::asyncLimits()).send({"GET", server.root() + "/attachment", {}, {}});
    ASSERT_TRUE(reply.response) << reply.failure->description;
    EXPECT_EQ(reply.response->body.size(), body.size());
}

// heldReply never answers on its own, so only the 300 ms total time-out can end the exchange.
TEST_P(ClientTest, TimesOutWhenTheAnswerDoesNotCome) {
    LoopbackServer server({testing::heldReply(200, "{}")});
    http::Limits limits = smallLimits(1024);
    limits.totalTimeout = std::chrono::milliseconds(300);
    const auto started = std::chrono::steady_clock::now();
    const http::Reply reply = client(limits).send({"GET", server.root() + "/slow", {}, {}});
    ASSERT_TRUE(reply.failure);
    EXPECT_EQ(reply.failure->code, http::kTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_P(ClientTest, ReportsAPortWithNoListenerAsCannotConnect) {
    const std::string url =
        "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()) + "/";
    const http::Reply reply = client().send({"GET", url, {}, {}});
    ASSERT_TRUE(reply.failure);
    EXPECT_EQ(reply.failure->code, http::kCannotConnectToHost);
    EXPECT_FALSE(reply.failure->description.empty());
}

// CR LF in a value or a name, an empty name and a blank inside a name are each refused with
// kMalformedRequest before anything is sent.
TEST_P(ClientTest, RefusesAHeaderFieldThatCouldSmuggleAnother) {
    LoopbackServer server({testing::reply(200, "{}")});
    const std::vector<http::Header> bad = {
        {"Authorization", "Bearer x\r\nX-Injected: 1"},
        {"X-Name\r\nX-Injected", "1"},
        {"", "empty name"},
        {"Bad Name", "blank inside the name"},
    };
    for (const auto& header : bad) {
        SCOPED_TRACE(header.name);
        const http::Reply reply = client().send({"GET", server.root() + "/h", {header}, {}});
        ASSERT_TRUE(reply.failure);
        EXPECT_EQ(reply.failure->code, http::kMalformedRequest);
    }
    // Not one request reached the server.
    EXPECT_EQ(server.requestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Both, ClientTest, ::testing::Values(ClientKind::async, ClientKind::sync),
                         [](const auto& info) { return testing::clientKindName(info.param); });

// heldReply keeps all three exchanges open until release, so all three being seen at once proves
// they run together on one loop.
TEST(AsyncClientTest, RunsSeveralExchangesAtOnceOnOneLoop) {
    LoopbackServer server({testing::heldReply(200, "{}")});
    http::Client client(runloop::RunLoop::current());
    int completed = 0;
    for (int i = 0; i < 3; ++i) {
        client.start({"GET", server.root() + "/p", {}, {}}, [&](http::Reply reply) {
            EXPECT_TRUE(reply.response);
            ++completed;
        });
    }
    // All three reach the server while none has been answered.
    EXPECT_TRUE(runloop::waitUntil([&] { return server.requestCount() == 3; }, 200, 0.05));
    EXPECT_EQ(completed, 0);
    server.release();
    EXPECT_TRUE(runloop::waitUntil([&] { return completed == 3; }, 200, 0.05));
    // Finished exchanges are no longer counted as active.
    EXPECT_EQ(client.activeCount(), 0u);
}

// Even a request refused at once as kInsecureConnectionRefused completes only when the loop runs;
// until then it stays active and the callback has not run.
TEST(AsyncClientTest, CompletionNeverRunsInsideStart) {
    http::Client client(runloop::RunLoop::current());
    bool completed = false;
    client.start({"GET", "http://example.com/", {}, {}}, [&](http::Reply reply) {
        EXPECT_EQ(reply.failure->code, http::kInsecureConnectionRefused);
        completed = true;
    });
    EXPECT_FALSE(completed);
    EXPECT_EQ(client.activeCount(), 1u);
    EXPECT_TRUE(runloop::waitUntil([&] { return completed; }, 20, 0.05));
    EXPECT_EQ(client.activeCount(), 0u);
}

}  // namespace
}  // namespace brisvane
