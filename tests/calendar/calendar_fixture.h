// What the calendar adapter's suites share: a BVCal whose service is the real
// Calendar service object aimed at an in-process emulator holding the primary
// calendar and two more, and small event bodies.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "services/calendar/bv_cal.h"
#include "tests/mail/mail_fixture.h"

namespace brisvane::testing {

using Json = nlohmann::ordered_json;

// Body in the service's JSON form. start and end are passed through unchanged as UTC instants
// under dateTime.
inline Json timedEvent(const std::string& summary, const std::string& start,
                       const std::string& end) {
    return {{"summary", summary}, {"start", {{"dateTime", start}}}, {"end", {{"dateTime", end}}}};
}

// All-day body with start and end under date. The lists and fields tests pass the day after the
// last day as nextDay.
inline Json allDayEvent(const std::string& summary, const std::string& day,
                        const std::string& nextDay) {
    return {{"summary", summary}, {"start", {{"date", day}}}, {"end", {{"date", nextDay}}}};
}

class CalendarTest : public fake::FakeGoogleTest {
protected:
    // The API root variable must be set before the service is made so that the new service talks
    // to the emulator. The two calendars are added after the primary one, so the emulator lists
    // primary, Work and Home in that order.
    void SetUp() override {
        FakeGoogleTest::SetUp();
        setenv("BRISVANE_GOOGLE_API_ROOT", google_.root().c_str(), 1);
        service_ = rest::makeCalendarService();
        service_->setAuthorizer(demoTokenAuthorizer());
        cal_->setService(service_);
        primary_ = google_.calendar().primaryId();
        work_ = google_.calendar().addCalendar("Work", "America/New_York", "Meetings");
        home_ = google_.calendar().addCalendar("Home", "Europe/London");
    }

    // Checks the emulator's record of the run before stopping it. Then it waits, with a limit of
    // 200, for the thread's HTTP client to have no active requests, so no request outlives the
    // test.
    void TearDown() override {
        fake::expectFaithfulRun(google_);
        google_.stop();
        auto& client = http::Client::forCurrentThread();
        runloop::waitUntil([&] { return client.activeCount() == 0; }, 200);
    }

    // The adapter's last error record. Tests expect each call to either fill it or leave it clear.
    const BVError& error() const { return *cal_->lastError(); }

    std::string addEvent(const std::string& calendarId, const Json& event) {
        return google_.calendar().addEvent(calendarId, event);
    }

    // The event as the adapter reads it from its calendar.
    BVCal::Event opened(const std::string& calendarId, const std::string& eventId) {
        // Opening the calendar first makes it the adapter's current one, so openRecord looks in
        // that calendar. A failure is recorded as a test failure, and the result is then an empty
        // Event.
        auto calendar = cal_->openFolder(calendarId);
        EXPECT_TRUE(calendar) << error().toString();
        auto event = cal_->openRecord(eventId);
        EXPECT_TRUE(event) << error().toString();
        return event.value_or(BVCal::Event());
    }

    std::shared_ptr<rest::Service> service_;
    // Made when the fixture is constructed, and given its service in SetUp.
    std::shared_ptr<BVCal> cal_ = std::make_shared<BVCal>();
    std::string primary_;
    std::string work_;
    std::string home_;
};

}  // namespace brisvane::testing
