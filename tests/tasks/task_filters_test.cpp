// Listing tasks under the engine's filter token: which parameters each form
// and each filter line sends, and what the listing answers.
#include <cstdlib>

#include "tests/tasks/task_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAreArray;

using Params = std::vector<std::pair<std::string, std::string>>;

class TaskFilterTest : public TaskTest {
protected:
    // The parameters the listing sent, the paging token and the
    // prettyPrint=false of every request aside.
    Params sentFor(const std::string& token) {
        // Clears the recorded requests first, so the last list request is from this call alone; if
        // nothing is sent, lastRequest gives an empty request and the result is an empty list.
        google_.clearRequests();
        // The error's message is printed only when the listing fails, to show why the engine
        // refused.
        EXPECT_TRUE(tasks_->getRecordList(std::nullopt, token)) << error().Message();
        Params params;
        // With several pages only the last request is read; its parameters match the first page's
        // except for pageToken, which is dropped below.
        for (const auto& [name, value] : lastRequest(kListTasks).query) {
            // pageToken differs from page to page, and prettyPrint=false goes with every request,
            // so keeping either would make every expected list depend on paging.
            if (name != "pageToken" && name != "prettyPrint") params.emplace_back(name, value);
        }
        return params;
    }
};

// One filter token and the parameters it should send, with pageToken and prettyPrint left out.
struct FilterCase {
    const char* token;
    Params sent;
};

TEST_F(TaskFilterTest, EachFilterKeyIsSentAsItsParameter) {
    // Worked reads: 02:30 PM is sent as 14:30; a due bound keeps only the date, so 23:59:59 is
    // dropped and the time is written as midnight with milliseconds; " +7 a page" reads as 7 and
    // "many" as 0; yes, 1 and T mean true, and 0 and false mean false.
    const FilterCase cases[] = {
        {"", {}},
        {"filterstring|completedMin=01/15/2025", {{"completedMin", "2025-01-15T00:00:00Z"}}},
        {"filterstring|completedMax=01-15-2025 02:30 PM",
         {{"completedMax", "2025-01-15T14:30:00Z"}}},
        // Due bounds are calendar dates, written as `due` is.
        {"filterstring|dueMin=03/05/2024", {{"dueMin", "2024-03-05T00:00:00.000Z"}}},
        {"filterstring|dueMax=12-31-2024 23:59:59", {{"dueMax", "2024-12-31T00:00:00.000Z"}}},
        {"filterstring|updatedMin=07-01-2025 08:00", {{"updatedMin", "2025-07-01T08:00:00Z"}}},
        {"filterstring|maxResults=5", {{"maxResults", "5"}}},
        {"filterstring|maxResults= +7 a page", {{"maxResults", "7"}}},
        {"filterstring|maxResults=many", {{"maxResults", "0"}}},
        {"filterstring|showCompleted=false", {{"showCompleted", "false"}}},
        {"filterstring|showCompleted=yes", {{"showCompleted", "true"}}},
        {"filterstring|showDeleted=1", {{"showDeleted", "true"}}},
        {"filterstring|showHidden=T", {{"showHidden", "true"}}},
        {"filterstring|showHidden=0", {{"showHidden", "false"}}},
        // Keys are matched exactly: another spelling is skipped.
        {"filterstring|duemin=03/05/2024", {}},
        {"filterstring|ShowCompleted=false", {}},
        {"filterstring|q=report", {}},
        // A date no input pattern reads sends nothing.
        {"filterstring|dueMin=next week", {}},
        // Lines add up; a later line with the same key replaces an earlier one.
        {"filterstring|showCompleted=false\nmaxResults=5",
         {{"showCompleted", "false"}, {"maxResults", "5"}}},
        {"filterstring|dueMin=01/01/2025\ndueMin=02/01/2025",
         {{"dueMin", "2025-02-01T00:00:00.000Z"}}},
        {"filterstring|dueMin=01/01/2025\ndueMin=someday", {}},
        // The engine's last-modified stamp, and a typed date in its place.
        {"lastmod|2024-12-31T08:00:00Z", {{"updatedMin", "2024-12-31T08:00:00Z"}}},
        {"lastmod|12/31/2024", {{"updatedMin", "2024-12-31T00:00:00Z"}}},
        {"lastmod|yesterday", {}},
    };
    // SCOPED_TRACE puts the token in front of any failure, so a failing row can be told apart from
    // the others in the table.
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.token);
        // Unordered, because lines with different keys can be sent in any order.
        EXPECT_THAT(sentFor(c.token), UnorderedElementsAreArray(c.sent));
    }
}

// Each token is missing its "|" or a line is missing its "="; the listing throws std::out_of_range
// whose text names the token or the line number.
TEST_F(TaskFilterTest, ATokenOrLineWithoutItsSeparatorIsARangeFailureNamingIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"filterstring", "The filter \"filterstring\" has no \"|\"."},
        {"lastmod", "The filter \"lastmod\" has no \"|\"."},
        {"filterstring|showCompleted",
         "Task filter line 1 has no value: \"showCompleted\" has no \"=\"."},
        // The engine's line for a field name that is no task filter.
        {"filterstring|showCompleted=true\n\nmaxResults=5",
         "Task filter line 2 is empty and has no value: its field name is not one of the "
         "task filter fields."},
        {"filterstring|",
         "Task filter line 1 is empty and has no value: its field name is not one of the "
         "task filter fields."},
    };
    for (const auto& [token, reason] : cases) {
        SCOPED_TRACE(token);
        try {
            // The result is ignored because the call has to throw; if it returns, the ADD_FAILURE
            // below marks the case as failed.
            tasks_->getRecordList(std::nullopt, std::string(token));
            ADD_FAILURE() << "listed";
        } catch (const std::out_of_range& raised) {
            EXPECT_STREQ(raised.what(), reason);
        }
    }
    // No case reaches the service: the token is checked before any request is built.
    EXPECT_THAT(google_.requests(), IsEmpty());
}

TEST_F(TaskFilterTest, WithoutAListTheDefaultListIsListed) {
    // One task in the default list and an empty second list, so a listing from the wrong list
    // would show up as a different set of ids.
    const std::string first = store().addTask("@default", newTask("First"));
    store().addList("Errands");

    const auto listed = tasks_->getRecordList(std::nullopt, std::nullopt);

    ASSERT_TRUE(listed);
    EXPECT_THAT(idsOf(*listed), ElementsAre(first));
    // "@" is percent-encoded in the path, so the default list's alias appears as %40default.
    EXPECT_THAT(lastRequest(kListTasks).rawPath,
                ::testing::EndsWith("/tasks/v1/lists/%40default/tasks"));
}

// Five tasks at two per page come back in three requests (2, 2, 1); maxResults=2 sets the page
// size and does not cap the total.
TEST_F(TaskFilterTest, TheListedTasksComeOverEveryPageInTheServicesOrder) {
    const std::string errands = store().addList("Errands");
    std::vector<std::string> ids;
    for (int i = 1; i <= 5; ++i)
        ids.push_back(store().addTask(errands, newTask(std::to_string(i))));
    google_.setPageSize(2);
    BVTask::TaskList list(nlohmann::ordered_json{{"id", errands}});

    const auto listed = tasks_->getRecordList(list, "filterstring|maxResults=2");

    ASSERT_TRUE(listed);
    EXPECT_THAT(idsOf(*listed), ElementsAreArray(ids));
    // The adapter keeps the full listing as its current tasks, not only the last page.
    EXPECT_THAT(idsOf(tasks_->m_currentTasks()), ElementsAreArray(ids));
    EXPECT_THAT(google_.requests(kListTasks), SizeIs(3));
}

// showCompleted=no drops the completed task and the due range drops the one due in September, so
// only the open task remains.
TEST_F(TaskFilterTest, TheServiceNarrowsByTheParametersSent) {
    auto done = newTask("Done", "2025-07-07");
    done.completed = true;
    store().addTask("@default", done);
    const std::string open = store().addTask("@default", newTask("Open", "2025-07-20"));
    store().addTask("@default", newTask("Later", "2025-09-01"));

    const auto listed = tasks_->getRecordList(
        std::nullopt, "filterstring|showCompleted=no\ndueMax=08/01/2025\ndueMin=07/01/2025");

    ASSERT_TRUE(listed);
    EXPECT_THAT(idsOf(*listed), ElementsAre(open));
}

// Registered in UTC and again in a zone east and a zone west of it.
class TaskDueBoundTest : public TaskFilterTest {};

// Due bounds are written as UTC midnight of the typed date whatever the zone; completion and
// update bounds are local midnight turned into an instant.
TEST_F(TaskDueBoundTest, DueBoundsAreTheTypedDateInEveryZoneAndCompletionBoundsInstants) {
    // Local midnight of 03-05-2024 as an instant, for the completion bound.
    const std::string zone = std::getenv("TZ");
    // Los Angeles is eight hours behind UTC on that day, so local midnight is 08:00Z; Tokyo is
    // nine hours ahead, so it is 15:00Z on the day before.
    const std::string localMidnight = zone == "America/Los_Angeles" ? "2024-03-05T08:00:00Z"
                                      : zone == "Asia/Tokyo"        ? "2024-03-04T15:00:00Z"
                                                                    : "2024-03-05T00:00:00Z";
    // 31/12/2024 is read as day/month because 31 cannot be a month; typed times on due bounds,
    // 11:30 PM or 12:15 AM, fall away.
    const FilterCase cases[] = {
        {"filterstring|dueMin=03/05/2024", {{"dueMin", "2024-03-05T00:00:00.000Z"}}},
        {"filterstring|dueMax=03-05-2024 11:30 PM", {{"dueMax", "2024-03-05T00:00:00.000Z"}}},
        {"filterstring|dueMin=03-05-2024 12:15 AM", {{"dueMin", "2024-03-05T00:00:00.000Z"}}},
        {"filterstring|dueMin=31/12/2024", {{"dueMin", "2024-12-31T00:00:00.000Z"}}},
        {"filterstring|completedMin=03/05/2024", {{"completedMin", localMidnight}}},
        {"filterstring|completedMax=03/05/2024", {{"completedMax", localMidnight}}},
        {"filterstring|updatedMin=03/05/2024", {{"updatedMin", localMidnight}}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_THAT(sentFor(c.token), UnorderedElementsAreArray(c.sent));
    }
}

// The neighbours due one day before and one day after check that the bounds do not move a day when
// the zone is east or west of UTC.
TEST_F(TaskDueBoundTest, ATaskIsFoundByItsOwnDueDate) {
    store().addTask("@default", newTask("Before", "2024-03-04"));
    const std::string due = store().addTask("@default", newTask("Due", "2024-03-05"));
    store().addTask("@default", newTask("After", "2024-03-06"));

    // The second token gives times late on the 5th and early on the 6th; since due bounds drop the
    // time it must match the same task as the first.
    for (const char* token :
         {"filterstring|dueMin=03/05/2024\ndueMax=03/06/2024",
          "filterstring|dueMin=03-05-2024 11:00 PM\ndueMax=03-06-2024 01:00 AM"}) {
        SCOPED_TRACE(token);
        const auto listed = tasks_->getRecordList(std::nullopt, std::string(token));
        ASSERT_TRUE(listed) << error().Message();
        EXPECT_THAT(idsOf(*listed), ElementsAre(due));
    }
}

}  // namespace
}  // namespace brisvane::testing
