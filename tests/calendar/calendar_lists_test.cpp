// Calendars and event lists: the calendar list, calendar properties, opening
// and creating calendars, event lists searched by the filter's search lines,
// and the count over every result page.
#include "services/calendar/calendar_filter.h"
#include "tests/calendar/calendar_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Only filterstring tokens give search text. A line counts only if its key is exactly lower-case
// q, and its value ends at the next = or |. The values are joined by one space, so
// "q=team\nq=budget" gives "team budget", "q=a=b" gives "a", and a bare "q" line is skipped.
TEST(CalendarSearchTextTest, OnlyTheSearchLinesOfAFieldFilterAreSent) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"filterstring|q=team\nq=budget\ntimeMin=01-01-2025", "team budget"},
        {"filterstring|timeMax=01-01-2025", ""},
        {"filterstring|q=a=b", "a"},
        {"filterstring|q=one|q=two", "one"},
        {"filterstring|Q=upper", ""},
        {"filterstring|q\nq=kept", "kept"},
        {"lastmod|01-01-2025", ""},
        {"", ""},
        {std::nullopt, ""},
    };
    for (const auto& [token, search] : cases) {
        SCOPED_TRACE(token.value_or("<none>"));
        EXPECT_EQ(calendar::searchTextForFilter(token), search);
    }
}

// The expected order is the order in which SetUp added the calendars to the emulator.
TEST_F(CalendarTest, ListsTheCalendarsInTheServicesOrder) {
    const auto calendars = cal_->getFolderList();
    ASSERT_TRUE(calendars) << error().toString();
    EXPECT_THAT(idsOf(*calendars), ElementsAre(primary_, work_, home_));
    expectClear(error());
}

// A refused request gives none and copies the service's status and message. An unanswered request
// gives an empty list and leaves the error clear.
TEST_F(CalendarTest, AFailedCalendarListIsNoneWithTheServicesErrorAndATimeOutIsEmpty) {
    google_.injectFault("calendar.calendarList.list", fake::Fault::httpStatus(403, "Forbidden"));
    EXPECT_FALSE(cal_->getFolderList());
    // error().Extended() is passed as its own expected value, so the extended text is not checked
    // here.
    expectError(error(), "Forbidden", 403, error().Extended());

    google_.injectFault("calendar.calendarList.list", fake::Fault::unanswered());
    const auto late = cal_->getFolderList();
    ASSERT_TRUE(late);
    EXPECT_THAT(*late, IsEmpty());
    expectClear(error());
}

TEST_F(CalendarTest, EventListsSendTheSearchTextAsOneQ) {
    addEvent(work_,
             timedEvent("Team budget review", "2025-01-06T10:00:00Z", "2025-01-06T11:00:00Z"));
    addEvent(work_, timedEvent("Lunch", "2025-01-06T12:00:00Z", "2025-01-06T13:00:00Z"));
    // Index 1 is Work in the list order.
    const auto calendar = cal_->getFolderList()->at(1);

    // The timeMin line takes no part in the search. Only the two q lines are sent, joined into one
    // q value.
    const auto found = cal_->getRecordList(calendar, "filterstring|q=team\nq=budget\ntimeMin=x");
    ASSERT_TRUE(found) << error().toString();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().summary(), "Team budget review");
    EXPECT_EQ(found->front().calendarId(), work_) << "an event keeps its calendar";
    EXPECT_EQ(google_.requests("calendar.events.list").back().queryValue("q"), "team budget");

    // A lastmod token carries no search text, so no q parameter is sent at all.
    const auto all = cal_->getRecordList(calendar, "lastmod|01-01-2025");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2u);
    EXPECT_FALSE(google_.requests("calendar.events.list").back().queryValue("q"));
}

TEST_F(CalendarTest, AnEmptyCalendarListsNoEventsAndAFailedListIsNone) {
    const auto calendar = cal_->openFolder(home_);
    ASSERT_TRUE(calendar);
    const auto none = cal_->getCalRecordList(*calendar, "");
    ASSERT_TRUE(none);
    EXPECT_THAT(*none, IsEmpty());

    google_.injectFault("calendar.events.list", fake::Fault::httpStatus(404, "Not Found"));
    // A failed event list is none, and the error code is the service's status.
    EXPECT_FALSE(cal_->getCalRecordList(*calendar, ""));
    EXPECT_EQ(error().Code(), 404);
}

// With pages of 2, five events take three list requests (2, 2 and 1). The first request asks only
// for ids and the page token, so counting does not fetch the event bodies.
TEST_F(CalendarTest, TheCountCoversEveryPage) {
    google_.setPageSize(2);
    for (int day = 1; day <= 5; ++day) {
        // A single-digit day is enough because day + 1 is at most 6.
        const auto date = [](int d) { return "2025-02-0" + std::to_string(d); };
        addEvent(work_, allDayEvent("Day " + std::to_string(day), date(day), date(day + 1)));
    }
    EXPECT_EQ(cal_->getCount(work_), 5) << error().toString();
    const auto lists = google_.requests("calendar.events.list");
    EXPECT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists.front().queryValue("fields"), "nextPageToken,items(id)");
    EXPECT_EQ(cal_->getCount(home_), 0);
}

// A status failure reports the service's code. An unanswered request also gives -1 but leaves the
// error clear.
TEST_F(CalendarTest, ACountThatFailsOrTimesOutIsMinusOne) {
    google_.injectFault("calendar.events.list", fake::Fault::httpStatus(404, "Not Found"));
    EXPECT_EQ(cal_->getCount(work_), -1);
    EXPECT_EQ(error().Code(), 404);
    google_.injectFault("calendar.events.list", fake::Fault::unanswered());
    EXPECT_EQ(cal_->getCount(work_), -1);
    expectClear(error());
}

// Names match in any case. The reminders read as their minutes, one per line. The notifications
// read as "Method: ..., Type: ..." text. Flags read as "true" or "false". location and
// summaryoverride read as none, while id and unknown names read as empty.
TEST_F(CalendarTest, PropertiesOfAListEntryByAnyCaseOfTheirName) {
    const auto entries = cal_->getFolderList();
    ASSERT_TRUE(entries);
    auto work = entries->at(1);
    // These are set on the local copy only. The expected values show that getFolderProperty reads
    // from the entry it is passed.
    work.json()["defaultReminders"] = Json::parse(R"([{"method":"popup","minutes":10},
                                                      {"method":"email","minutes":30}])");
    work.json()["notificationSettings"] =
        Json::parse(R"({"notifications":[{"method":"email","type":"eventCreation"}]})");
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Summary", "Work"},
        {"description", "Meetings"},
        {"TIMEZONE", "America/New_York"},
        {"accessrole", "owner"},
        {"DefaultReminders", "10\n30"},
        {"notificationsettings", "Method: email, Type: eventCreation"},
        {"primary", "false"},
        {"hidden", "false"},
        {"deleted", "false"},
        {"location", std::nullopt},
        {"summaryoverride", std::nullopt},
        {"id", ""},
        {"nonsense", ""},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cal_->getFolderProperty(work, name), expected);
        expectClear(error());
    }
    // Index 0 is the primary calendar, the only entry whose flag reads "true".
    EXPECT_EQ(cal_->getFolderProperty(entries->at(0), "primary"), "true");
}

// Properties are found by looking the id up in the calendar list, and the name must match exactly,
// so "Summary" reads as empty. An id that is not in the list, or a failed list request, gives
// "!!ERROR!!" with -400 rather than the service's 403.
TEST_F(CalendarTest, PropertiesOfACalendarOpenedByIdAreLookedUpInTheListByTheirExactName) {
    const auto work = cal_->openFolder(work_);
    ASSERT_TRUE(work);
    EXPECT_EQ(cal_->getCalFolderProperty(*work, "summary"), "Work");
    EXPECT_EQ(cal_->getCalFolderProperty(*work, "Summary"), "");
    expectClear(error());

    BVCal::Calendar stranger;
    stranger.setIdentifier("nobody@group.calendar.google.com");
    EXPECT_EQ(cal_->getCalFolderProperty(stranger, "summary"), "!!ERROR!!");
    expectError(error(), "Calendar does not exist.", -400);

    google_.injectFault("calendar.calendarList.list", fake::Fault::httpStatus(403, "Forbidden"));
    EXPECT_EQ(cal_->getCalFolderProperty(*work, "summary"), "!!ERROR!!");
    expectError(error(), "Calendar does not exist.", -400);
}

// The adapter keeps the opened calendar between calls. A service error and a time-out both clear
// it, and the time-out leaves no error.
TEST_F(CalendarTest, OpeningACalendarKeepsItAndAFailureForgetsIt) {
    EXPECT_FALSE(cal_->getCurrentFolder());
    expectError(error(), "No current calendar in memory.", -400);

    const auto work = cal_->openFolder(work_);
    ASSERT_TRUE(work);
    EXPECT_EQ(work->summary(), "Work");
    EXPECT_EQ(cal_->getCurrentFolder()->identifier(), work_);

    google_.injectFault("calendar.calendars.get", fake::Fault::httpStatus(404, "Not Found"));
    EXPECT_FALSE(cal_->openFolder("unknown"));
    EXPECT_EQ(error().Code(), 404);
    EXPECT_FALSE(cal_->m_currentFolder()) << "a failure forgets it";

    ASSERT_TRUE(cal_->openFolder(work_));
    google_.injectFault("calendar.calendars.get", fake::Fault::unanswered());
    EXPECT_FALSE(cal_->openFolder(home_));
    expectClear(error());
    EXPECT_FALSE(cal_->m_currentFolder()) << "a time-out forgets it";
}

// The insert body holds only the summary and the zone name, "UTC" in this run. The entry passed is
// kept as the parent of the new current calendar.
TEST_F(CalendarTest, ANewCalendarTakesTheLocalZoneAndBecomesCurrent) {
    const auto parent = cal_->getFolderList()->at(1);
    ASSERT_TRUE(cal_->newFolder(parent, "Projects")) << error().toString();
    const auto sent = Json::parse(google_.requests("calendar.calendars.insert").back().body);
    EXPECT_EQ(sent, Json::parse(R"({"summary":"Projects","timeZone":"UTC"})"));
    EXPECT_EQ(cal_->m_currentFolder()->summary(), "Projects");
    EXPECT_EQ(cal_->m_currentFolderParent()->identifier(), work_);

    // An unanswered insert clears the current calendar and leaves no error.
    google_.injectFault("calendar.calendars.insert", fake::Fault::unanswered());
    EXPECT_FALSE(cal_->newCalFolder(*cal_->m_currentFolder(), "Late"));
    EXPECT_FALSE(cal_->m_currentFolder());
    expectClear(error());
}

TEST_F(CalendarTest, DeletedRecordsCannotBeCleared) {
    EXPECT_FALSE(cal_->clearDeletedRecords());
    expectError(error(), "Clearing deleted records is not supported for Calendar folders.", -16006);
}

// With no service, every call fails before sending anything. Counts give -1, property reads give
// "", and field reads or saves give "!!ERROR!!". Each failure reports -16003, and the emulator
// records no request.
TEST_F(CalendarTest, WithoutAServiceEveryOperationAnswersItsFailureValue) {
    cal_->setService(nullptr);
    const auto expectNoService = [&] {
        expectError(error(), "Google service handler is invalid or system not authenticated.",
                    -16003);
    };
    BVCal::Event event;
    EXPECT_FALSE(cal_->getFolderList());
    expectNoService();
    EXPECT_EQ(cal_->getCount(work_), -1);
    expectNoService();
    EXPECT_EQ(cal_->getFolderProperty(BVCal::CalendarListEntry(), "summary"), "");
    expectNoService();
    EXPECT_FALSE(cal_->openRecord("x"));
    expectNoService();
    EXPECT_FALSE(cal_->deleteRecord("x", false));
    expectNoService();
    EXPECT_EQ(cal_->saveRecord(event, work_, std::nullopt, true), "!!ERROR!!");
    expectNoService();
    EXPECT_FALSE(cal_->setFieldData(event, "summary", "x", std::nullopt));
    expectNoService();
    EXPECT_EQ(cal_->getFieldData(event, "summary", std::nullopt), "!!ERROR!!");
    expectNoService();
    EXPECT_THAT(google_.requests(), IsEmpty());
}

}  // namespace
}  // namespace brisvane::testing
