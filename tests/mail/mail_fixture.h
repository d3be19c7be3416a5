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
#include "tests/support/adapter_checks.h"

namespace brisvane::testing {

// A plain-text mail; extra headers are written as given.
inline std::string mailText(const std::string& subject,
                            const std::string& date = "Mon, 6 Jan 2025 09:00:00 +0000",
                            const std::string& extraHeaders = "") {
    return "From: Ann Smith <ann@example.com>\r\nTo: Jordan <me@example.com>\r\nSubject: " +
           subject + "\r\nDate: " + date + "\r\n" + extraHeaders +
           "Content-Type: text/plain; charset=UTF-8\r\n\r\nHello.\r\n";
}

template <class View>
std::vector<std::string> idsOf(const std::vector<View>& views) {
    std::vector<std::string> ids;
    for (const View& view : views) ids.push_back(view.identifier().value_or("<no id>"));
    return ids;
}

class MailTest : public fake::FakeGoogleTest {
protected:
    void SetUp() override {
        FakeGoogleTest::SetUp();
        // The service object is made as sign-in makes it, from the endpoints
        // of the environment.
        setenv("BRISVANE_GOOGLE_API_ROOT", google_.root().c_str(), 1);
        service_ = rest::makeGmailService();
        service_->setAuthorizer(demoTokenAuthorizer());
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
