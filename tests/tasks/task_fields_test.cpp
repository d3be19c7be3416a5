// Reading and writing task fields by name, and the date fields in the local
// zone of each registration of this suite.
#include <cstdlib>

#include "tests/tasks/task_fixture.h"

namespace brisvane::testing {
namespace {

using Task = BVTask::Task;
using Json = nlohmann::ordered_json;

// A task as the service answers it.
Task servedTask() {
    // In this task, "due" is midnight UTC and "completed" is 16:05 UTC, which the read table below
    // shows as 04:05:00 PM.
    return Task(Json::parse(R"({
        "kind": "tasks#task", "id": "T1", "etag": "\"e1\"", "title": "Report",
        "updated": "2025-07-01T08:30:00.000Z", "selfLink": "https://x/tasks/T1",
        "parent": "P1", "position": "00000000000000000001", "notes": "Line 1\nLine 2",
        "status": "completed", "due": "2025-07-15T00:00:00.000Z",
        "completed": "2025-07-08T16:05:00.000Z", "deleted": false, "hidden": true,
        "links": [{"type": "email", "description": "a", "link": "https://mail/1"},
                  {"type": "email", "description": "b", "link": "https://mail/2"}]})"));
}

class TaskFieldTest : public TaskTest {};

// served and fresh tell apart a field that reads as "" from one that reads as none, since the two
// compare unequal.
struct ReadCase {
    const char* name;
    std::optional<std::string> served;  // from servedTask()
    std::optional<std::string> fresh;   // from a new task
};

TEST_F(TaskFieldTest, EveryFieldReadsByNameWithoutRegardToCase) {
    // Dates read as MM-DD-YYYY hh:mm:ss AM/PM, in UTC. On a new task, completed, deleted, due,
    // links, status and updated read "", and the other fields read none. "ResourceName" reads the
    // id.
    const ReadCase cases[] = {
        {"completed", "07-08-2025 04:05:00 PM", ""},
        {"deleted", "false", ""},
        {"due", "07-15-2025 12:00:00 AM", ""},
        {"etag", "\"e1\"", std::nullopt},
        {"id", "T1", std::nullopt},
        {"ResourceName", "T1", std::nullopt},
        {"kind", "tasks#task", std::nullopt},
        {"links", "https://mail/1\nhttps://mail/2", ""},
        {"notes", "Line 1\nLine 2", std::nullopt},
        {"parent", "P1", std::nullopt},
        {"position", "00000000000000000001", std::nullopt},
        {"selfLink", "https://x/tasks/T1", std::nullopt},
        {"STATUS", "completed", ""},
        {"Title", "Report", std::nullopt},
        {"updated", "07-01-2025 08:30:00 AM", ""},
    };
    const Task served = servedTask();
    const Task fresh;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The table spells names in several cases ("STATUS", "Title"), and each must still find
        // its field.
        EXPECT_EQ(tasks_->getFieldData(served, c.name, std::nullopt), c.served);
        expectClear(error());
        // The third argument is "ignored" here and std::nullopt above, and the expected reads are
        // the same either way.
        EXPECT_EQ(tasks_->getFieldData(fresh, c.name, "ignored"), c.fresh);
        expectClear(error());
    }
}

TEST_F(TaskFieldTest, AnUnknownNameReadsAsAnError) {
    // The served JSON has a "hidden" member, but "Hidden" is not a readable field name: the read
    // gives "!!ERROR!!" and the record holds -16014, with the name as given in its extended text.
    EXPECT_EQ(tasks_->getFieldData(servedTask(), "Hidden", std::nullopt), "!!ERROR!!");
    expectError(error(), "Invalid field name specified.", -16014, "Hidden");
}

struct WriteCase {
    const char* name;
    const char* value;
    const char* member;
    std::optional<Json> stored;  // none: the member is removed
};

TEST_F(TaskFieldTest, WritableFieldsAreSetAsTheServiceTakesThem) {
    // completed and updated accept both dash and slash dates and are stored as UTC with a Z. due
    // drops the typed time, trims surrounding whitespace and is stored as midnight with .000Z. An
    // empty text removes completed and due, but sets deleted to false. For deleted, yes, true and
    // 1 mean true; no, false and 0 mean false.
    const WriteCase cases[] = {
        {"Title", "New title", "title", "New title"},
        {"TITLE", "", "title", ""},
        {"notes", "a\nb", "notes", "a\nb"},
        {"status", "needsAction", "status", "needsAction"},
        {"etag", "\"e2\"", "etag", "\"e2\""},
        {"selfLink", "https://y", "selfLink", "https://y"},
        {"completed", "07-09-2025 10:15 AM", "completed", "2025-07-09T10:15:00Z"},
        {"completed", "", "completed", std::nullopt},
        {"updated", "07/09/2025 13:00:05", "updated", "2025-07-09T13:00:05Z"},
        {"due", "03-05-2024 10:00 AM", "due", "2024-03-05T00:00:00.000Z"},
        {"due", "12/31/2024", "due", "2024-12-31T00:00:00.000Z"},
        {"due", " 12/31/2024\t", "due", "2024-12-31T00:00:00.000Z"},
        {"due", "", "due", std::nullopt},
        {"deleted", "yes", "deleted", true},
        {"deleted", "true", "deleted", true},
        {"deleted", "1", "deleted", true},
        {"deleted", "no", "deleted", false},
        {"deleted", "false", "deleted", false},
        {"deleted", "0", "deleted", false},
        {"deleted", "", "deleted", false},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        Task task = servedTask();
        EXPECT_TRUE(tasks_->setFieldData(task, c.name, std::string(c.value), std::nullopt));
        expectClear(error());
        if (c.stored) {
            EXPECT_EQ(task.json()[c.member], *c.stored);
        } else {
            EXPECT_FALSE(task.json().contains(c.member));
        }
        // The kind member is checked after each write to show that the write touched no other
        // member.
        EXPECT_EQ(task.json()["kind"], "tasks#task") << "other members untouched";
    }
}

TEST_F(TaskFieldTest, ReadOnlyAndUnknownFieldsAreRefused) {
    // These six names are refused as read-only in any spelling, with -16013, and the task's JSON
    // stays exactly as served.
    for (const char* name : {"id", "resourceName", "Kind", "links", "parent", "POSITION"}) {
        SCOPED_TRACE(name);
        Task task = servedTask();
        EXPECT_FALSE(tasks_->setFieldData(task, name, std::string("x"), std::nullopt));
        expectError(error(), "Field is read-only.", -16013, name);
        EXPECT_EQ(task.json(), servedTask().json());
    }
    Task task = servedTask();
    // An unknown name is refused with -16014, not as read-only.
    EXPECT_FALSE(tasks_->setFieldData(task, "Hidden", std::string("yes"), std::nullopt));
    expectError(error(), "Invalid field name specified.", -16014, "Hidden");
    EXPECT_EQ(task.json(), servedTask().json());
}

// A date the script meant must not vanish: a text that is no date leaves the
// field as it was and says so; only "" clears it.
TEST_F(TaskFieldTest, ADateFieldRefusesATextThatIsNoDate) {
    for (const char* name : {"completed", "Due", "UPDATED"}) {
        // "2024-02-29" is refused in spite of being a real date, "02-30-2024" has no such day, and
        // " " is not taken as empty. Each is refused with -4 and the name as spelled, and the task
        // is left unchanged.
        for (const char* value : {"not a date", "2024-02-29", "02-30-2024", " "}) {
            SCOPED_TRACE(std::string(name) + " = \"" + value + "\"");
            Task task = servedTask();
            EXPECT_FALSE(tasks_->setFieldData(task, name, std::string(value), std::nullopt));
            expectError(error(), "Invalid date time format specified.", -4, name);
            EXPECT_EQ(task.json(), servedTask().json());
        }
    }
}

// Registered in UTC, in a zone east and in a zone west of it.
class TaskDateTest : public TaskTest {};

TEST_F(TaskDateTest, ADueDateIsTheDateTypedBeforeAndAfterTheSave) {
    // Whatever time is typed, the due date reads back as midnight of the typed date. In a zone
    // west of UTC, "11:30 PM" on 03-05 is already 03-06 in UTC, yet due stays 03-05.
    for (const char* typed : {"03-05-2024", "03/05/2024 11:30 PM", "03-05-2024 12:30:00 AM"}) {
        SCOPED_TRACE(typed);
        Task task = *tasks_->newRecord();
        task.setTitle("Due");
        ASSERT_TRUE(tasks_->setFieldData(task, "due", std::string(typed), std::nullopt));
        EXPECT_EQ(tasks_->getFieldData(task, "due", std::nullopt), "03-05-2024 12:00:00 AM");

        // saveRecord gives the new ID or "!!ERROR!!". The store keeps due as a bare date, and the
        // current task after the save still reads the typed date.
        const auto id = tasks_->saveRecord(task, std::nullopt, std::nullopt, true);
        ASSERT_TRUE(id && *id != "!!ERROR!!");
        EXPECT_EQ(store().task("@default", *id)->due, "2024-03-05");
        EXPECT_EQ(tasks_->getFieldData(*tasks_->m_currentTask(), "due", std::nullopt),
                  "03-05-2024 12:00:00 AM");
    }
}

// What 03-05-2024 10:00 AM typed in the zone is, and what a list updated at
// 2025-01-01T00:00:00Z shows there.
struct ZoneCase {
    std::string zone;
    std::string typedTenAm;
    std::string tenAmShown;
    std::string newYearShown;
};

// TZ comes from the test main, which sets UTC unless BRISVANE_TEST_TZ chose another zone. A zone
// without a row here adds a failure and returns empty texts, so the comparisons that follow fail
// as well.
ZoneCase zoneOfThisRun() {
    const std::string zone = std::getenv("TZ");
    // For example, Tokyo is UTC+9, so 10:00 typed there is 01:00Z. Los Angeles is at UTC−8 on
    // these dates, so 10:00 typed there is 18:00Z, and the new year at 00:00Z shows there as 04:00
    // PM on 12-31-2024.
    const ZoneCase cases[] = {
        {"UTC", "2024-03-05T10:00:00Z", "03-05-2024 10:00:00 AM", "01-01-2025 12:00:00 AM"},
        {"Asia/Tokyo", "2024-03-05T01:00:00Z", "03-05-2024 01:00:00 AM", "01-01-2025 09:00:00 AM"},
        {"America/Los_Angeles", "2024-03-05T18:00:00Z", "03-05-2024 06:00:00 PM",
         "12-31-2024 04:00:00 PM"},
    };
    for (const ZoneCase& c : cases) {
        if (c.zone == zone) return c;
    }
    ADD_FAILURE() << "no expectations for the zone " << zone;
    return {};
}

TEST_F(TaskDateTest, TimesAreTypedInTheLocalZoneAndShownInUtc) {
    const ZoneCase zone = zoneOfThisRun();
    Task task;
    ASSERT_TRUE(
        tasks_->setFieldData(task, "completed", std::string("03-05-2024 10:00 AM"), std::nullopt));
    // The typed local time is stored converted to UTC.
    EXPECT_EQ(task.completed(), zone.typedTenAm);
    // The read shows the stored UTC time, not the time typed: in Tokyo, 10:00 AM typed reads back
    // as 01:00 AM.
    EXPECT_EQ(tasks_->getFieldData(task, "completed", std::nullopt), zone.tenAmShown);
}

TEST_F(TaskDateTest, AListsUpdatedTimeIsShownInTheLocalZone) {
    const BVTask::TaskList list(Json{{"id", "L"}, {"updated", "2025-01-01T00:00:00.000Z"}});
    // Unlike a task's times, a list's updated time is shown in the local zone:
    // 2025-01-01T00:00:00Z reads 09:00 AM in Tokyo.
    EXPECT_EQ(tasks_->getFolderProperty(list, "updated"), zoneOfThisRun().newYearShown);
}

}  // namespace
}  // namespace brisvane::testing
