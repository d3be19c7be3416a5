// A started emulator with a client for its Calendar routes, a fixed clock and
// small event bodies.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>

#include "testing/fake_google/fake_google_gtest.h"
#include "tests/fake_google/api_client.h"

namespace brisvane::fake::test {

// "primary" in these paths resolves to the account's own calendar.
inline const std::string kCalendarList = "/calendar/v3/users/me/calendarList";
inline const std::string kCalendarsPath = "/calendar/v3/calendars";
inline const std::string kPrimaryEvents = "/calendar/v3/calendars/primary/events";
constexpr int64_t kCalendarNow = 1736150400000;  // 2025-01-06 08:00 UTC

// A timed event in UTC.
inline nlohmann::json timedEvent(const std::string& summary, const std::string& start,
                                 const std::string& end) {
    // The strings go in as dateTime with no timeZone member, so each needs its own offset or Z, or
    // insert refuses it as missing a zone.
    return {{"summary", summary}, {"start", {{"dateTime", start}}}, {"end", {{"dateTime", end}}}};
}

inline nlohmann::json allDayEvent(const std::string& summary, const std::string& start,
                                  const std::string& end) {
    // The end date is the day after the last day, so equal start and end dates are refused as an
    // empty range.
    return {{"summary", summary}, {"start", {{"date", start}}}, {"end", {{"date", end}}}};
}

// Google's error body, compared whole.
inline nlohmann::json calendarError(int code, const std::string& message, const std::string& reason,
                                    const std::string& status,
                                    const std::string& domain = "global") {
    // The single entry in errors repeats the top-level message. domain defaults to "global", and
    // only a few reasons pass "calendar".
    return {{"error",
             {{"code", code},
              {"message", message},
              {"errors", {{{"message", message}, {"domain", domain}, {"reason", reason}}}},
              {"status", status}}}};
}

// SetUp starts the base emulator first, then fixes the store's clock, then builds the client over
// the started google_. TearDown drops the client before the base tears down.
class CalendarTest : public FakeGoogleTest {
protected:
    void SetUp() override {
        FakeGoogleTest::SetUp();
        google_.calendar().setNowMillis(kCalendarNow);
        api_.emplace(google_);
    }
    void TearDown() override {
        api_.reset();
        FakeGoogleTest::TearDown();
    }
    // Valid only between SetUp and TearDown, while api_ holds a client.
    ApiClient& api() { return *api_; }

    Reply put(const std::string& target, const nlohmann::json& body,
              const httplib::Headers& headers = {},
              const std::optional<std::string>& token = kDemoAccessToken) {
        httplib::Client client("127.0.0.1", google_.port());
        if (token) client.set_bearer_token_auth(*token);
        const httplib::Result result = client.Put(target, headers, body.dump(), "application/json");
        Reply reply;
        // If the connection fails, the Reply keeps its default status and body.
        if (result) {
            reply.status = result->status;
            reply.body = result->body;
        }
        return reply;
    }

    // Ids of the items of a list answer, in order.
    static std::vector<std::string> itemIds(const Reply& reply) {
        std::vector<std::string> ids;
        // An answer with no items gives an empty vector. Each item must have a string id, or get
        // throws.
        for (const nlohmann::json& item : reply.json().value("items", nlohmann::json::array()))
            ids.push_back(item["id"].get<std::string>());
        return ids;
    }

private:
    // Optional so the client can be built only after the base SetUp has started google_.
    std::optional<ApiClient> api_;
};

}  // namespace brisvane::fake::test
