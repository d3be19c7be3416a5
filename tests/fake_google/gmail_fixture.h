// A started emulator with a client for its Gmail routes, and small mail texts.
#pragma once

#include <optional>
#include <string>

#include "testing/fake_google/fake_google_gtest.h"
#include "tests/fake_google/api_client.h"

namespace brisvane::fake::test {

inline const std::string kMessages = "/gmail/v1/users/me/messages";
inline const std::string kLabels = "/gmail/v1/users/me/labels";

// A plain-text mail; headers are written as given.
inline std::string mail(const std::string& subject,
                        const std::string& date = "Mon, 6 Jan 2025 09:00:00 +0000",
                        const std::string& body = "Hello.\r\n",
                        const std::string& extraHeaders = "") {
    return "From: Ann Smith <ann@example.com>\r\nTo: Jordan <me@example.com>\r\nSubject: " +
           subject + "\r\nDate: " + date + "\r\n" + extraHeaders +
           "Content-Type: text/plain; charset=UTF-8\r\n\r\n" + body;
}

class GmailTest : public FakeGoogleTest {
protected:
    void SetUp() override {
        FakeGoogleTest::SetUp();
        api_.emplace(google_);
    }
    void TearDown() override {
        api_.reset();
        FakeGoogleTest::TearDown();
    }
    ApiClient& api() { return *api_; }

private:
    std::optional<ApiClient> api_;
};

}  // namespace brisvane::fake::test
