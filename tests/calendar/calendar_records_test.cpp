// One event: opening it by searching the calendar list or in the current
// calendar, the existence test, deletion, and saving new and existing events
// with and without notifications.
#include "tests/calendar/calendar_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::IsEmpty;

// Each test starts with one timed event in Home and one in Work and an empty request log.
class CalendarRecordsTest : public CalendarTest {
protected:
    void SetUp() override {
        CalendarTest::SetUp();
        inHome_ =
            addEvent(home_, timedEvent("Plumber", "2025-01-09T08:00:00Z", "2025-01-09T09:00:00Z"));
        inWork_ =
            addEvent(work_, timedEvent("Review", "2025-01-10T15:00:00Z", "2025-01-10T16:00:00Z"));
        // Clearing after the two adds keeps their requests out of the counts the tests check.
        google_.clearRequests();
    }

    // A new event with a start and an end, as the engine would fill it.
    BVCal::Event newEvent(const std::string& summary) {
        // The three writes give the event both a start and an end, which a save needs before it
        // sends anything.
        BVCal::Event event = *cal_->newRecord();
        EXPECT_TRUE(cal_->setFieldData(event, "summary", summary, std::nullopt));
        EXPECT_TRUE(cal_->setFieldData(event, "start", "02-03-2025 10:00 AM", std::nullopt));
        EXPECT_TRUE(cal_->setFieldData(event, "end", "02-03-2025 11:00 AM", std::nullopt));
        return event;
    }

    std::string inHome_;
    std::string inWork_;
};

// With no calendar opened, openRecord lists the calendars once and asks each one in list order:
// primary, then Work, then Home. So the Home event costs three get requests.
TEST_F(CalendarRecordsTest, AnEventInTheThirdCalendarIsFoundByOneListAndThreeEventRequests) {
    const auto event = cal_->openRecord(inHome_);
    ASSERT_TRUE(event) << error().toString();
    EXPECT_EQ(event->summary(), "Plumber");
    EXPECT_EQ(event->calendarId(), home_);
    EXPECT_EQ(google_.requestCount("calendar.calendarList.list"), 1u);
    EXPECT_EQ(google_.requestCount("calendar.events.get"), 3u);
    expectClear(error());
}

// An id found in no calendar gives none with a clear error, while a failure of the list itself
// keeps the list's status.
TEST_F(CalendarRecordsTest, AnUnknownEventIsNoneWithAClearRecordButAFailedListIsReported) {
    EXPECT_FALSE(cal_->openRecord("nosuchevent"));
    expectClear(error());
    google_.injectFault("calendar.calendarList.list", fake::Fault::httpStatus(403, "Forbidden"));
    EXPECT_FALSE(cal_->openRecord(inHome_));
    EXPECT_EQ(error().Code(), 403);
}

// Once Work is opened, openRecord asks Work alone and sends no calendar-list request.
TEST_F(CalendarRecordsTest, AfterACalendarWasOpenedEventsAreLookedForThereOnly) {
    ASSERT_TRUE(cal_->openFolder(work_));
    EXPECT_TRUE(cal_->openRecord(inWork_));
    // Google's not-found stays, for the engine to tell from an outage.
    EXPECT_FALSE(cal_->openRecord(inHome_));
    EXPECT_EQ(error().Code(), 404) << error().toString();
    EXPECT_EQ(google_.requestCount("calendar.calendarList.list"), 0u);
    // The existence test searches every calendar all the same.
    EXPECT_TRUE(cal_->recordExists(inHome_));
    EXPECT_FALSE(cal_->recordExists("nosuchevent"));
    expectClear(error());
}

// A successful delete leaves the event in the emulator with status cancelled. A missing id gives
// false with a clear error, a refusal keeps its status, and an unanswered request gives false with
// a clear error.
TEST_F(CalendarRecordsTest, DeletingWaitsForTheServicesAnswer) {
    EXPECT_TRUE(cal_->deleteRecord(inWork_, false)) << error().toString();
    EXPECT_EQ(google_.calendar().event(work_, inWork_)->value("status", ""), "cancelled");
    const auto deletes = google_.requests("calendar.events.delete");
    ASSERT_EQ(deletes.size(), 1u);

    EXPECT_FALSE(cal_->deleteRecord("nosuchevent", true));
    expectClear(error());

    google_.injectFault("calendar.events.delete", fake::Fault::httpStatus(403, "Forbidden"));
    EXPECT_FALSE(cal_->deleteRecord(inHome_, false));
    EXPECT_EQ(error().Code(), 403);

    google_.injectFault("calendar.events.delete", fake::Fault::unanswered());
    EXPECT_FALSE(cal_->deleteRecord(inHome_, false));
    expectClear(error());
}

// The cancelled event is still held by the emulator, so a second delete is answered with 410.
TEST_F(CalendarRecordsTest, AnAlreadyDeletedEventIsRefusedByTheService) {
    ASSERT_TRUE(cal_->deleteRecord(inWork_, false));
    EXPECT_FALSE(cal_->deleteRecord(inWork_, false));
    EXPECT_EQ(error().Code(), 410);
}

// Only "dontsend", in any case, leaves out sendNotifications. No parameter, an empty one, or any
// other text sends "true". Each row checks the insert and then an update of the answered event.
TEST_F(CalendarRecordsTest, SavingAsksForNotificationsUnlessTheParameterIsDontsend) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {std::nullopt, "true"},     {"", "true"}, {"send", "true"}, {"dontsend", std::nullopt},
        {"DontSend", std::nullopt},
    };
    for (const auto& [optParams, sendNotifications] : cases) {
        SCOPED_TRACE(optParams.value_or("<none>"));
        google_.clearRequests();
        const auto created = cal_->saveRecord(newEvent("Planning"), work_, optParams, true);
        ASSERT_NE(created, "!!ERROR!!") << error().toString();
        const auto inserts = google_.requests("calendar.events.insert");
        ASSERT_EQ(inserts.size(), 1u);
        EXPECT_EQ(inserts[0].queryValue("sendNotifications"), sendNotifications);

        // After an insert, the current event is the one the service answered, carrying fields such
        // as htmlLink that the local copy lacked.
        BVCal::Event saved = *cal_->m_currentEvent();
        EXPECT_EQ(saved.identifier(), created);
        EXPECT_TRUE(saved.has("htmlLink")) << "the event as the service answered it";
        ASSERT_TRUE(cal_->setFieldData(saved, "location", "Room 2", std::nullopt));
        // false marks an existing event, so it goes to events.update and the same id comes back.
        EXPECT_EQ(cal_->saveRecord(saved, work_, optParams, false), created);
        const auto updates = google_.requests("calendar.events.update");
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_EQ(updates[0].queryValue("sendNotifications"), sendNotifications);
        EXPECT_EQ(google_.calendar().event(work_, *created)->value("location", ""), "Room 2");
    }
}

// Work is passed as the calendar, but the event opened from Home is updated in Home, and the
// current event keeps Home's id.
TEST_F(CalendarRecordsTest, AnExistingEventIsSavedToTheCalendarItCameFrom) {
    BVCal::Event event = *cal_->openRecord(inHome_);
    ASSERT_TRUE(cal_->setFieldData(event, "summary", "Plumber, again", std::nullopt));
    EXPECT_EQ(cal_->saveRecord(event, work_, "dontsend", false), inHome_) << error().toString();
    EXPECT_EQ(google_.calendar().event(home_, inHome_)->value("summary", ""), "Plumber, again");
    EXPECT_EQ(cal_->m_currentEvent()->calendarId(), home_);
}

// These checks run before any request is sent. A start without an end fails with -4. A missing or
// empty calendar id fails with -16007. Both carry "SaveRecord" as the extended text.
TEST_F(CalendarRecordsTest, RefusedSavesSendNothing) {
    BVCal::Event noEnd = *cal_->newRecord();
    ASSERT_TRUE(cal_->setFieldData(noEnd, "start", "02-03-2025", std::nullopt));
    EXPECT_EQ(cal_->saveRecord(noEnd, work_, std::nullopt, true), "!!ERROR!!");
    expectError(error(), "Event must have both a start and end date.", -4, "SaveRecord");

    for (const std::optional<std::string>& noCalendar :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        EXPECT_EQ(cal_->saveRecord(newEvent("Nowhere"), noCalendar, std::nullopt, true),
                  "!!ERROR!!");
        expectError(error(), "No folder currently opened.", -16007, "SaveRecord");
    }
    EXPECT_THAT(google_.requests(), IsEmpty());
}

// A failed save leaves the previous current event in place. A 403 keeps the service's code, and a
// time-out leaves an empty message with code 0.
TEST_F(CalendarRecordsTest, AFailedSaveKeepsTheServicesErrorAndATimeOutLeavesAnEmptyRecord) {
    const auto before = cal_->saveRecord(newEvent("First"), work_, std::nullopt, true);
    ASSERT_NE(before, "!!ERROR!!");

    google_.injectFault("calendar.events.insert", fake::Fault::httpStatus(403, "Forbidden"));
    EXPECT_EQ(cal_->saveRecord(newEvent("Second"), work_, std::nullopt, true), "!!ERROR!!");
    EXPECT_EQ(error().Code(), 403);
    EXPECT_EQ(cal_->m_currentEvent()->identifier(), before);

    google_.injectFault("calendar.events.insert", fake::Fault::unanswered());
    EXPECT_EQ(cal_->saveRecord(newEvent("Third"), work_, std::nullopt, true), "!!ERROR!!");
    expectError(error(), "", 0);
    EXPECT_EQ(cal_->m_currentEvent()->identifier(), before);
}

}  // namespace
}  // namespace brisvane::testing
