// A plain HTTP client for the emulator's tests: requests go out as written
// (paths already percent-encoded), with the demo access token unless told.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "testing/fake_google/demo_tokens.h"
#include "testing/fake_google/fake_google.h"

namespace brisvane::fake::test {

// Holds the result of one exchange; when no answer came, status stays 0, body and headers stay
// empty, and error says why.
struct Reply {
    int status = 0;  // 0 when no answer came (see error)
    std::string body;
    httplib::Headers headers;
    httplib::Error error = httplib::Error::Success;

    // nlohmann::json::parse throws on a body that is not JSON, so call this only when JSON is
    // expected.
    nlohmann::json json() const { return nlohmann::json::parse(body); }
    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        // Gives the value of the first matching header, or "" when the header is absent.
        return found == headers.end() ? "" : found->second;
    }
};

class ApiClient {
public:
    // Connects to the emulator's port on the loopback address with a 10-second read timeout; a
    // nullopt token sends no bearer authorization.
    explicit ApiClient(const FakeGoogle& google,
                       std::optional<std::string> token = kDemoAccessToken)
        : client_("127.0.0.1", google.port()) {
        client_.set_read_timeout(10, 0);
        if (token) client_.set_bearer_token_auth(*token);
    }

    void setReadTimeout(std::chrono::milliseconds timeout) {
        // Splits the milliseconds into seconds and microseconds: 1500 ms becomes 1 s and 500000
        // µs.
        client_.set_read_timeout(timeout.count() / 1000, (timeout.count() % 1000) * 1000);
    }

    Reply get(const std::string& target) { return reply(client_.Get(target)); }
    Reply post(const std::string& target, const nlohmann::json& body) {
        return reply(client_.Post(target, body.dump(), "application/json"));
    }
    Reply postText(const std::string& target, const std::string& body, const std::string& type) {
        return reply(client_.Post(target, body, type));
    }
    Reply put(const std::string& target, const nlohmann::json& body) {
        return reply(client_.Put(target, body.dump(), "application/json"));
    }
    Reply del(const std::string& target) { return reply(client_.Delete(target)); }
    Reply postForm(const std::string& target, const std::string& form,
                   const httplib::Headers& headers = {}) {
        return reply(client_.Post(target, headers, form, "application/x-www-form-urlencoded"));
    }

private:
    // The error is always copied; status, body and headers are copied only when a response
    // arrived.
    static Reply reply(const httplib::Result& result) {
        Reply reply;
        reply.error = result.error();
        if (result) {
            reply.status = result->status;
            reply.body = result->body;
            reply.headers = result->headers;
        }
        return reply;
    }

    httplib::Client client_;
};

}  // namespace brisvane::fake::test
