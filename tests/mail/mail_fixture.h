// What the mail adapter's suites share: a BVMail whose service is the real
// Gmail service object aimed at an in-process emulator, with a token the
// emulator accepts; small mail texts; and checks of the error record.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/client.h"
#include "platform/rest/authorizer.h"
#include "platform/rest/service.h"
#include "platform/runloop/wait.h"
#include "services/mail/bv_mail.h"
#include "testing/fake_google/demo_tokens.h"
#include "testing/fake_google/fake_google_gtest.h"

namespace brisvane::testing {

// Hands out the demo access token, which every emulator accepts.
class DemoTokenAuthorizer : public rest::Authorizer {
public:
    void authorize(std::function<void(rest::BearerToken)> done) override {
        done(std::string(fake::kDemoAccessToken));
    }
};

// A plain-text mail; extra headers are written as given.
inline std::string mailText(const std::string& subject,
                            const std::string& date = "Mon, 6 Jan 2025 09:00:00 +0000",
                            const std::string& extraHeaders = "") {
    return "From: Ann Smith <ann@example.com>\r\nTo: Jordan <me@example.com>\r\nSubject: " +
           subject + "\r\nDate: " + date + "\r\n" + extraHeaders +
           "Content-Type: text/plain; charset=UTF-8\r\n\r\nHello.\r\n";
}

// Longer than a whole awaited wait (60 slices at this process's scale).
inline std::chrono::milliseconds pastTheWait() {
    const auto wait = runloop::kRequestSlices * runloop::waitSlice();
    return std::chrono::duration_cast<std::chrono::milliseconds>(wait) +
           std::chrono::milliseconds(500);
}

template <class View>
std::vector<std::string> idsOf(const std::vector<View>& views) {
    std::vector<std::string> ids;
    for (const View& view : views) ids.push_back(view.identifier().value_or("<no id>"));
    return ids;
}

inline void expectClear(const BVError& record) {
    EXPECT_EQ(record.Message(), "Success");
    EXPECT_EQ(record.Code(), 0);
    EXPECT_EQ(record.Extended(), "");
}

inline void expectError(const BVError& record, const std::string& message, int32_t code,
                        const std::string& extended = "") {
    EXPECT_EQ(record.Message(), message);
    EXPECT_EQ(record.Code(), code);
    EXPECT_EQ(record.Extended(), extended);
}

class MailTest : public fake::FakeGoogleTest {
protected:
    void SetUp() override {
        FakeGoogleTest::SetUp();
        // The service object is made as sign-in makes it, from the endpoints
        // of the environment.
        setenv("BRISVANE_GOOGLE_API_ROOT", google_.root().c_str(), 1);
        service_ = rest::makeGmailService();
        service_->setAuthorizer(std::make_shared<DemoTokenAuthorizer>());
        mail_->setService(service_, "me");
    }

    void TearDown() override {
        fake::expectFaithfulRun(google_);
        google_.stop();
        // A request left behind by a time-out ends now that the emulator is gone.
        auto& client = http::Client::forCurrentThread();
        runloop::waitUntil([&] { return client.activeCount() == 0; }, 200);
    }

    const BVError& error() const { return *mail_->lastError(); }

    std::shared_ptr<rest::Service> service_;
    std::shared_ptr<BVMail> mail_ = BVMail::init();
};

}  // namespace brisvane::testing
