// Google Tasks through HTTP: task lists, tasks and their filters, paging,
// partial responses, the date-only due, completion, deletion, Google's 404,
// faults and the contract of every Tasks route; the demo account.
#include <set>

#include "testing/fake_google/api_facts.h"
#include "testing/fake_google/demo_tasks.h"
#include "testing/fake_google/field_selection.h"
#include "testing/fake_google/time_text.h"
#include "tests/fake_google/gmail_fixture.h"

namespace brisvane::fake::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using ::testing::MatchesRegex;
using ::testing::UnorderedElementsAreArray;
using Json = nlohmann::json;

// The collection of the account's task lists; a single list is this path plus "/" and its id.
const std::string kTaskLists = "/tasks/v1/users/@me/lists";

// The list part may be an id, "@default" or its percent-encoded form "%40default".
std::string tasksOf(const std::string& list) {
    return "/tasks/v1/lists/" + list + "/tasks";
}

// .value() throws on text that does not parse, so a mistyped fixed time fails the test instead of
// turning into a default.
int64_t millis(const char* rfc3339) {
    return parseRfc3339Millis(rfc3339).value();
}

// A reply with no "items" gives an empty vector; get<std::string> throws when a member is not a
// string.
std::vector<std::string> member(const Json& answer, const char* name) {
    std::vector<std::string> values;
    for (const Json& item : answer.value("items", Json::array()))
        values.push_back(item[name].get<std::string>());
    return values;
}

// Reuses GmailTest's fixture: the google_ emulator and the authorised api() client.
class TasksTest : public GmailTest {
protected:
    TasksStore& tasks() { return google_.tasks(); }

    // Seeds the store directly, so no request is recorded. The given title replaces any title in
    // task, and the new task's id is returned.
    std::string addTask(const std::string& list, const std::string& title,
                        TasksStore::NewTask task = {}) {
        task.title = title;
        return tasks().addTask(list, std::move(task));
    }

    // Every page of a tasks.list, following nextPageToken; the size of each page.
    std::vector<std::string> allTitles(const std::string& target, std::vector<size_t>& pages) {
        std::vector<std::string> titles;
        std::string token;
        do {
            // "?" starts the query on a bare path and "&" extends an existing one, so
            // tasksOf("@default") + "?maxResults=500" gets "&pageToken=...".
            const std::string separator = target.find('?') == std::string::npos ? "?" : "&";
            const Reply reply =
                api().get(target + (token.empty() ? "" : separator + "pageToken=" + token));
            EXPECT_EQ(reply.status, 200) << reply.body;
            // Stops on an error so that a failed reply cannot loop for ever with a stale token.
            if (reply.status != 200) break;
            const Json answer = reply.json();
            const std::vector<std::string> page = member(answer, "title");
            pages.push_back(page.size());
            titles.insert(titles.end(), page.begin(), page.end());
            // A reply without nextPageToken leaves the token empty, which ends the walk.
            token = answer.value("nextPageToken", "");
        } while (!token.empty());
        return titles;
    }
};

TEST_F(TasksTest, AnAccountStartsWithItsDefaultListAndAddsListsAfterIt) {
    const std::string errands = tasks().addList("Errands");
    const Reply listed = api().get(kTaskLists);
    ASSERT_EQ(listed.status, 200) << listed.body;
    const Json answer = listed.json();
    EXPECT_EQ(answer["kind"], "tasks#taskLists");
    EXPECT_THAT(answer["etag"].get<std::string>(), MatchesRegex("\".+\""));
    // The default list comes first, and lists added later follow it in the order they were added.
    EXPECT_THAT(member(answer, "title"), ElementsAre("My Tasks", "Errands"));
    EXPECT_FALSE(answer.contains("nextPageToken"));

    const Json first = answer["items"][0];
    EXPECT_EQ(first["kind"], "tasks#taskList");
    EXPECT_EQ(first["id"], tasks().defaultListId());
    // Ids are at least 20 characters from the URL-safe alphabet.
    EXPECT_THAT(first["id"].get<std::string>(), MatchesRegex("[A-Za-z0-9_-]{20,}"));
    EXPECT_THAT(first["updated"].get<std::string>(),
                MatchesRegex("20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-9:]{8}\\.[0-9]{3}Z"));
    // selfLink is absolute: the emulator's root plus the list's real id.
    EXPECT_EQ(first["selfLink"], google_.root() + kTaskLists + "/" + tasks().defaultListId());

    // "@default" resolves to the same list as the first one listed.
    EXPECT_EQ(api().get(kTaskLists + "/@default").json(), first);
    EXPECT_EQ(api().get(kTaskLists + "/" + errands).json()["title"], "Errands");
}

TEST_F(TasksTest, InsertedListsAreListedAndFetchedByTheirId) {
    const Reply created = api().post(kTaskLists, Json{{"title", "Holiday packing"}});
    ASSERT_EQ(created.status, 200) << created.body;
    const std::string id = created.json()["id"];
    EXPECT_NE(id, tasks().defaultListId());
    EXPECT_EQ(created.json()["kind"], "tasks#taskList");
    EXPECT_EQ(api().get(kTaskLists + "/" + id).json(), created.json());
    EXPECT_THAT(member(api().get(kTaskLists).json(), "id"),
                ElementsAre(tasks().defaultListId(), id));
    EXPECT_EQ(tasks().list(id)->title, "Holiday packing");
}

TEST_F(TasksTest, TaskListsComeAThousandAPageAtMost) {
    // 1001 added lists plus the default list make 1002. The first page holds 1000 of them (My
    // Tasks through List 999), and the rest holds List 1000 and List 1001; a maxResults above 1000
    // is capped.
    for (int i = 1; i <= 1001; ++i) tasks().addList("List " + std::to_string(i));
    const Json first = api().get(kTaskLists).json();
    EXPECT_EQ(first["items"].size(), 1000u);
    const Json capped = api().get(kTaskLists + "?maxResults=5000").json();
    EXPECT_EQ(capped["items"].size(), 1000u);
    const Json rest =
        api().get(kTaskLists + "?pageToken=" + capped["nextPageToken"].get<std::string>()).json();
    EXPECT_THAT(member(rest, "title"), ElementsAre("List 1000", "List 1001"));
    EXPECT_FALSE(rest.contains("nextPageToken"));

    const Json small = api().get(kTaskLists + "?maxResults=2").json();
    EXPECT_THAT(member(small, "title"), ElementsAre("My Tasks", "List 1"));
    // The page token carries on where the two-item page stopped: List 2 and List 3.
    const Json next = api()
                          .get(kTaskLists + "?maxResults=2&pageToken=" +
                               small["nextPageToken"].get<std::string>())
                          .json();
    EXPECT_THAT(member(next, "title"), ElementsAre("List 2", "List 3"));
}

TEST_F(TasksTest, TasksComeTwentyAPageByDefaultAndAHundredAtMost) {
    std::vector<std::string> titles;
    // Seeded tasks are listed in the order they were added, unlike an HTTP insert, which goes
    // first among its siblings.
    for (int i = 0; i < 105; ++i) {
        titles.push_back("Task " + std::to_string(i));
        addTask(kDefaultTaskList, titles.back());
    }
    // 105 tasks: the default of 20 gives 5 × 20 + 5; 500 is capped to 100, giving 100 and 5; 0
    // falls back to the default; showCompleted changes nothing here, because no task is completed.
    const struct {
        std::string query;
        std::vector<size_t> pages;
    } cases[] = {
        {"", {20, 20, 20, 20, 20, 5}},
        {"?maxResults=500", {100, 5}},
        {"?maxResults=0", {20, 20, 20, 20, 20, 5}},
        {"?maxResults=50&showCompleted=true", {50, 50, 5}},
    };
    for (const auto& c : cases) {
        std::vector<size_t> pages;
        EXPECT_EQ(allTitles(tasksOf("@default") + c.query, pages), titles) << c.query;
        EXPECT_EQ(pages, c.pages) << c.query;
    }
    // Changing the page size turns the default of 20 into 30, which splits the 105 tasks into 30,
    // 30, 30 and 15.
    google_.setPageSize(30);  // a test's page size holds for Tasks as well
    std::vector<size_t> pages;
    allTitles(tasksOf("@default"), pages);
    EXPECT_EQ(pages, (std::vector<size_t>{30, 30, 30, 15}));
}

TEST_F(TasksTest, MalformedListParametersAreGooglesInvalidArgument) {
    const std::string list = tasksOf("@default");
    // Among the values refused: a page token the emulator never issued, a negative or non-numeric
    // maxResults, non-boolean flags, a date without a time, a thirteenth month, and an unbalanced
    // or empty field list.
    for (const std::string query :
         {"?pageToken=abc", "?maxResults=-1", "?maxResults=ten", "?showCompleted=yes",
          "?showDeleted=maybe", "?dueMin=2025-03-01", "?completedMax=yesterday",
          "?updatedMin=2025-13-01T00:00:00Z", "?fields=items(id", "?fields=items,,id"}) {
        const Reply reply = api().get(list + query);
        EXPECT_EQ(reply.status, 400) << query;
        EXPECT_EQ(reply.json()["error"]["status"], "INVALID_ARGUMENT") << query;
    }
    // The same check applies to the task lists' route.
    EXPECT_EQ(api().get(kTaskLists + "?maxResults=x").status, 400);
}

// A list with a task of every kind the filters tell apart.
class TaskFiltersTest : public TasksTest {
protected:
    // The five tasks go into a list of their own, so the default list stays empty, and each title
    // names the case it stands for.
    void SetUp() override {
        TasksTest::SetUp();
        list_ = tasks().addList("Filtered");
        // add's order: title, completed, due date, completion time, updated time.
        add("open, due 1 March", false, "2025-03-01", {}, "2025-02-20T10:00:00Z");
        add("open, no due", false, {}, {}, "2025-03-03T12:00:00Z");
        add("done 5 March, due 4 March", true, "2025-03-04", "2025-03-05T10:00:00Z",
            "2025-03-05T10:00:00Z");
        // add() has no parameter for hidden or deleted, so those two tasks are built with task()
        // and flagged directly.
        TasksStore::NewTask hidden = task(true, {}, "2025-03-10T08:00:00Z", "2025-03-10T08:00:00Z");
        hidden.hidden = true;
        addTask(list_, "done 10 March, hidden", hidden);
        TasksStore::NewTask deleted = task(false, "2025-03-02", {}, "2025-03-06T09:00:00Z");
        deleted.deleted = true;
        addTask(list_, "deleted, due 2 March", deleted);
    }

    // Completion and update times become epoch milliseconds, while due stays as "YYYY-MM-DD" text.
    static TasksStore::NewTask task(bool completed, std::optional<std::string> due,
                                    std::optional<std::string> completedAt, const char* updated) {
        TasksStore::NewTask task;
        task.completed = completed;
        task.due = std::move(due);
        if (completedAt) task.completedMillis = millis(completedAt->c_str());
        task.updatedMillis = millis(updated);
        return task;
    }
    void add(const std::string& title, bool completed, std::optional<std::string> due,
             std::optional<std::string> completedAt, const char* updated) {
        addTask(list_, title, task(completed, std::move(due), std::move(completedAt), updated));
    }

    std::string list_;
};

// a, b and c are shown by default; d needs showHidden and e needs showDeleted. Tasks without a due
// date or a completion time fall outside the filters on those values.
TEST_F(TaskFiltersTest, EachParameterBoundsTheTasksListed) {
    const std::string a = "open, due 1 March", b = "open, no due", c = "done 5 March, due 4 March",
                      d = "done 10 March, hidden", e = "deleted, due 2 March";
    const struct {
        std::string query;
        std::vector<std::string> titles;
    } cases[] = {
        {"", {a, b, c}},
        {"?showCompleted=false", {a, b}},
        {"?showHidden=true", {a, b, c, d}},
        {"?showDeleted=true", {a, b, c, e}},
        {"?showDeleted=true&showHidden=true&showCompleted=false", {a, b, e}},
        {"?completedMin=2025-03-05T10:00:00Z", {c}},
        {"?completedMin=2025-03-05T10:00:00.001Z&showHidden=true", {d}},
        {"?completedMax=2025-03-10T08:00:00Z&showHidden=true", {c}},
        {"?completedMin=2025-03-06T00:00:00%2B01:00&showHidden=true", {d}},
        {"?dueMin=2025-03-02T00:00:00Z", {c}},
        {"?dueMax=2025-03-04T00:00:00Z", {a}},
        {"?dueMin=2025-03-01T01:00:00%2B01:00&dueMax=2025-03-05T00:00:00Z&showDeleted=true",
         {a, c, e}},
        {"?updatedMin=2025-03-03T12:00:00Z", {b, c}},
        {"?updatedMin=2025-03-03T12:00:00Z&showHidden=true&showDeleted=true", {b, c, d, e}},
        {"?dueMin=2026-01-01T00:00:00Z", {}},
    };
    for (const auto& c : cases) {
        const Reply reply = api().get(tasksOf(list_) + c.query);
        ASSERT_EQ(reply.status, 200) << c.query << ": " << reply.body;
        EXPECT_EQ(member(reply.json(), "title"), c.titles) << c.query;
    }
}

TEST_F(TaskFiltersTest, ClearingTheListHidesItsCompletedTasks) {
    // Clearing answers 204 with no body. Only completed tasks become hidden, and a task that is
    // not hidden has no "hidden" member rather than false.
    const Reply cleared = api().postText("/tasks/v1/lists/" + list_ + "/clear", "", "");
    EXPECT_EQ(cleared.status, 204);
    EXPECT_THAT(member(api().get(tasksOf(list_)).json(), "title"),
                ElementsAre("open, due 1 March", "open, no due"));
    const Json all = api().get(tasksOf(list_) + "?showHidden=true").json();
    // With showHidden the order is a, b, c, d, so index 2 is the cleared c.
    EXPECT_EQ(all["items"][2]["title"], "done 5 March, due 4 March");
    EXPECT_EQ(all["items"][2]["hidden"], true);
    EXPECT_FALSE(all["items"][0].contains("hidden"));
}

TEST_F(TasksTest, DueKeepsTheDayAndDropsTheTimeOfDay) {
    // Only the date written in the text is kept, not the UTC date: 23:30-05:00 on 6 May is 04:30Z
    // on 7 May, yet the 6th is kept. The store holds the first ten characters.
    const struct {
        std::string due;
        std::string kept;
    } cases[] = {
        {"2025-05-06T15:30:00.000Z", "2025-05-06T00:00:00.000Z"},
        {"2025-05-06T23:30:00-05:00", "2025-05-06T00:00:00.000Z"},
        {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        const Reply created = api().post(tasksOf("@default"), Json{{"title", "x"}, {"due", c.due}});
        ASSERT_EQ(created.status, 200) << created.body;
        EXPECT_EQ(created.json()["due"], c.kept) << c.due;
        const std::string id = created.json()["id"];
        EXPECT_EQ(api().get(tasksOf("@default") + "/" + id).json()["due"], c.kept);
        EXPECT_EQ(tasks().task("@default", id)->due, c.kept.substr(0, 10));
    }
    // Refused: a date without a time, 29 February in 2025, which is not a leap year, and free
    // text.
    for (const std::string due : {"2025-05-06", "2025-02-29T00:00:00Z", "6 May 2025"}) {
        const Reply refused = api().post(tasksOf("@default"), Json{{"title", "x"}, {"due", due}});
        EXPECT_EQ(refused.status, 400) << due;
        EXPECT_EQ(refused.json()["error"]["message"], "Invalid value for: due") << due;
    }
}

TEST_F(TasksTest, InsertAnswersTheWholeTaskFirstAmongItsSiblings) {
    const std::string older = addTask(kDefaultTaskList, "Older");
    // A fixed clock makes "updated" predictable, down to the 250 ms.
    tasks().setNowMillis(millis("2025-04-01T09:15:30.250Z"));
    const Reply created = api().post(tasksOf("@default"),
                                     Json{{"title", "Water the plants"}, {"notes", "Balcony too"}});
    ASSERT_EQ(created.status, 200) << created.body;
    const Json task = created.json();
    const std::string id = task["id"];
    EXPECT_THAT(id, MatchesRegex("[A-Za-z0-9_-]{20,}"));
    EXPECT_EQ(task["kind"], "tasks#task");
    EXPECT_EQ(task["title"], "Water the plants");
    EXPECT_EQ(task["notes"], "Balcony too");
    EXPECT_EQ(task["status"], "needsAction");
    EXPECT_EQ(task["updated"], "2025-04-01T09:15:30.250Z");
    // Positions are 20 zero-padded digits. An inserted task takes 0 and moves its older sibling to
    // 1.
    EXPECT_EQ(task["position"], "00000000000000000000");
    EXPECT_THAT(task["etag"].get<std::string>(), MatchesRegex("\".+\""));
    // Fields without a value are left out, not sent as null.
    for (const char* absent : {"completed", "due", "parent", "deleted", "hidden", "links"})
        EXPECT_FALSE(task.contains(absent)) << absent;
    const std::string selfLink = task["selfLink"];
    ASSERT_EQ(selfLink, google_.root() + tasksOf(tasks().defaultListId()) + "/" + id);
    // The path after the root in selfLink fetches the same task.
    EXPECT_EQ(api().get(selfLink.substr(google_.root().size())).json(), task);
    EXPECT_THAT(member(api().get(tasksOf("@default")).json(), "id"), ElementsAre(id, older));
    EXPECT_EQ(tasks().task("@default", older)->position, "00000000000000000001");
}

TEST_F(TasksTest, ParentAndPreviousPlaceTheNewTask) {
    const std::string first = addTask(kDefaultTaskList, "First");
    const std::string second = addTask(kDefaultTaskList, "Second");
    const std::string list = tasksOf("@default");

    // previous puts the new task right after First, at position 1, pushing Second down.
    const Reply after = api().post(list + "?previous=" + first, Json{{"title", "After first"}});
    ASSERT_EQ(after.status, 200) << after.body;
    EXPECT_EQ(after.json()["position"], "00000000000000000001");
    // Children are ordered among themselves, so the first child takes 0 and one placed after it
    // takes 1.
    const Reply child = api().post(list + "?parent=" + first, Json{{"title", "Child"}});
    ASSERT_EQ(child.status, 200) << child.body;
    EXPECT_EQ(child.json()["parent"], first);
    const std::string childId = child.json()["id"];
    const Reply sibling = api().post(list + "?parent=" + first + "&previous=" + childId,
                                     Json{{"title", "Second child"}});
    EXPECT_EQ(sibling.json()["position"], "00000000000000000001");
    // Each parent is followed by its children before the next top-level sibling.
    EXPECT_THAT(member(api().get(list).json(), "title"),
                ElementsAre("First", "Child", "Second child", "After first", "Second"));

    // 404 for an unknown parent, an unknown previous, and a previous that is not a child of the
    // given parent.
    for (const std::string& query : {std::string("?parent=nope"), std::string("?previous=nope"),
                                     "?parent=" + first + "&previous=" + second}) {
        EXPECT_EQ(api().post(list + query, Json{{"title", "x"}}).status, 404) << query;
    }
    // Five tasks: the two seeded and the three placed; the refused inserts added nothing.
    EXPECT_EQ(tasks().tasks("@default").size(), 5u);
}

TEST_F(TasksTest, CompletingSetsTheCompletionTimeAndReopeningClearsIt) {
    const std::string list = tasksOf("@default");
    tasks().setNowMillis(millis("2025-04-02T10:00:00Z"));
    // Inserting with status completed stamps "completed" with the current clock.
    const Json done = api().post(list, Json{{"title", "Done"}, {"status", "completed"}}).json();
    EXPECT_EQ(done["status"], "completed");
    EXPECT_EQ(done["completed"], "2025-04-02T10:00:00.000Z");
    const std::string task = list + "/" + done["id"].get<std::string>();

    tasks().setNowMillis(millis("2025-04-03T10:00:00Z"));
    // Updating a task that is already completed keeps its completion time but moves "updated" and
    // changes the etag.
    const Json kept = api().put(task, Json{{"title", "Done"}, {"status", "completed"}}).json();
    EXPECT_EQ(kept["completed"], "2025-04-02T10:00:00.000Z");
    EXPECT_EQ(kept["updated"], "2025-04-03T10:00:00.000Z");
    EXPECT_NE(kept["etag"], done["etag"]);
    const Json given = api()
                           .put(task, Json{{"title", "Done"},
                                           {"status", "completed"},
                                           {"completed", "2025-03-30T08:00:00+02:00"}})
                           .json();
    // A given completion time is turned into UTC: 08:00+02:00 is 06:00Z.
    EXPECT_EQ(given["completed"], "2025-03-30T06:00:00.000Z");

    const Json reopened =
        api().put(task, Json{{"title", "Done"}, {"status", "needsAction"}}).json();
    EXPECT_EQ(reopened["status"], "needsAction");
    EXPECT_FALSE(reopened.contains("completed"));
    // Reopening also clears the stored completion time, not just the answer's.
    EXPECT_FALSE(tasks().task("@default", done["id"].get<std::string>())->completedMillis);

    const Json notDone =
        api().post(list, Json{{"title", "x"}, {"completed", "2025-04-01T00:00:00Z"}}).json();
    EXPECT_FALSE(notDone.contains("completed"));  // a completion time alone does not complete
}

TEST_F(TasksTest, UpdateReplacesTheWholeTask) {
    // Seeded with every field that an update without them should clear.
    TasksStore::NewTask seeded;
    seeded.notes = "Old notes";
    seeded.due = "2025-06-01";
    seeded.completed = true;
    seeded.hidden = true;
    seeded.links.push_back({"email", "Mail", "https://mail.google.com/mail/#all/1"});
    const std::string id = addTask(kDefaultTaskList, "Old title", seeded);

    const Reply updated =
        api().put(tasksOf("@default") + "/" + id, Json{{"title", "New title"},
                                                       {"id", "ignored"},
                                                       {"hidden", false},
                                                       {"position", "00000000000000000099"}});
    ASSERT_EQ(updated.status, 200) << updated.body;
    const Json task = updated.json();
    // The id comes from the path, and the body's id is ignored; position cannot be set by update,
    // so it stays 0.
    EXPECT_EQ(task["id"], id);
    EXPECT_EQ(task["title"], "New title");
    // A body without status leaves the task open, even though it was seeded completed.
    EXPECT_EQ(task["status"], "needsAction");
    EXPECT_EQ(task["position"], "00000000000000000000");
    EXPECT_EQ(task["links"][0]["link"], "https://mail.google.com/mail/#all/1");  // read-only
    for (const char* gone : {"notes", "due", "completed", "hidden"})
        EXPECT_FALSE(task.contains(gone)) << gone;
    EXPECT_EQ(api().get(tasksOf("@default") + "/" + id).json(), task);

    const struct {
        Json body;
        std::string message;
    } refused[] = {
        {Json{{"status", "done"}}, "Invalid value for: status"},
        {Json{{"status", "completed"}, {"completed", "soon"}}, "Invalid value for: completed"},
        {Json{{"title", 5}}, "Invalid JSON payload received. A member has the wrong type."},
    };
    // A refused update leaves the task as it was.
    for (const auto& c : refused) {
        const Reply reply = api().put(tasksOf("@default") + "/" + id, c.body);
        EXPECT_EQ(reply.status, 400) << c.body;
        EXPECT_EQ(reply.json()["error"]["message"], c.message) << c.body;
    }
    EXPECT_EQ(tasks().task("@default", id)->title, "New title");
}

TEST_F(TasksTest, DeletedTasksAndTheirSubtasksShowOnlyWithShowDeleted) {
    const std::string parent = addTask(kDefaultTaskList, "Parent");
    TasksStore::NewTask sub;
    sub.parent = parent;
    addTask(kDefaultTaskList, "Subtask", sub);
    addTask(kDefaultTaskList, "Other");
    const std::string target = tasksOf("@default") + "/" + parent;

    // Deleting answers 204 with an empty body and only marks the task, which can still be fetched
    // by its id.
    const Reply deleted = api().del(target);
    EXPECT_EQ(deleted.status, 204);
    EXPECT_EQ(deleted.body, "");
    EXPECT_EQ(api().get(target).json()["deleted"], true);
    EXPECT_THAT(member(api().get(tasksOf("@default")).json(), "title"), ElementsAre("Other"));
    const Json shown = api().get(tasksOf("@default") + "?showDeleted=true").json();
    // The subtask is marked deleted along with its parent, while Other is not.
    EXPECT_THAT(member(shown, "title"), ElementsAre("Parent", "Subtask", "Other"));
    EXPECT_EQ(shown["items"][1]["deleted"], true);
    EXPECT_FALSE(shown["items"][2].contains("deleted"));

    // An update with deleted false brings the task back.
    const Reply restored = api().put(target, Json{{"title", "Parent"}, {"deleted", false}});
    EXPECT_FALSE(restored.json().contains("deleted"));
}

TEST_F(TasksTest, UnknownListsAndTasksAreGooglesNotFound) {
    const std::string other = tasks().addList("Other");
    const std::string elsewhere = addTask(other, "Elsewhere");
    const std::string mine = addTask(kDefaultTaskList, "Mine");
    // Google's exact 404 body, which every case must match in full.
    const Json notFound =
        Json::parse(R"({"error":{"code":404,"message":"Requested entity was not found.",
        "errors":[{"message":"Requested entity was not found.","domain":"global","reason":"notFound"}],
        "status":"NOT_FOUND"}})");
    const Json body = {{"title", "x"}};
    const struct {
        std::string method;
        std::string target;
    } cases[] = {
        {"GET", kTaskLists + "/nope"},
        {"GET", tasksOf("nope")},
        {"POST", tasksOf("nope")},
        {"POST", "/tasks/v1/lists/nope/clear"},
        {"GET", tasksOf("nope") + "/" + mine},
        {"GET", tasksOf("@default") + "/nope"},
        {"GET", tasksOf("@default") + "/" + elsewhere},
        {"PUT", tasksOf("@default") + "/nope"},
        {"PUT", tasksOf("nope") + "/" + mine},
        {"DELETE", tasksOf("@default") + "/" + elsewhere},
        {"DELETE", tasksOf("nope") + "/" + mine},
    };
    for (const auto& c : cases) {
        // The method named in each case chooses which client call makes the request.
        const Reply reply = c.method == "GET"    ? api().get(c.target)
                            : c.method == "POST" ? api().post(c.target, body)
                            : c.method == "PUT"  ? api().put(c.target, body)
                                                 : api().del(c.target);
        EXPECT_EQ(reply.status, 404) << c.method << " " << c.target;
        EXPECT_EQ(reply.json(), notFound) << c.method << " " << c.target;
    }
    // The DELETE and PUT aimed through the wrong list changed nothing.
    EXPECT_EQ(tasks().task(other, elsewhere)->deleted, false);
    EXPECT_EQ(tasks().task("@default", mine)->title, "Mine");
}

TEST_F(TasksTest, DefaultNamesTheFirstListInEveryPath) {
    tasks().addList("Second");
    const std::string id = addTask(kDefaultTaskList, "Seeded");
    const std::string byId = tasksOf(tasks().defaultListId());
    EXPECT_EQ(api().get(tasksOf("@default") + "/" + id).json(), api().get(byId + "/" + id).json());
    const Json created = api().post(tasksOf("@default"), Json{{"title", "Posted"}}).json();
    EXPECT_EQ(tasks().task(tasks().defaultListId(), created["id"].get<std::string>())->title,
              "Posted");
    EXPECT_EQ(api().put(tasksOf("@default") + "/" + id, Json{{"title", "Renamed"}}).status, 200);
    // The percent-encoded "%40default" is decoded to "@default" as well.
    EXPECT_EQ(api().del(tasksOf("%40default") + "/" + id).status, 204);
    // Posted was inserted first among its siblings, and Renamed is shown only because it was
    // deleted.
    EXPECT_THAT(member(api().get(byId + "?showDeleted=true").json(), "title"),
                ElementsAre("Posted", "Renamed"));
}

TEST_F(TasksTest, FieldsSelectsPartOfTheAnswer) {
    std::vector<std::string> ids;
    for (int i = 0; i < 25; ++i) ids.push_back(addTask(kDefaultTaskList, "T" + std::to_string(i)));
    // With the default page of 20, the first page holds T0 through T19.
    const std::vector<std::string> firstPage(ids.begin(), ids.begin() + 20);

    const Json idsAndToken =
        api().get(tasksOf("@default") + "?fields=nextPageToken,items(id)").json();
    // Only the two selected members are left at the top, and only id in each item.
    ASSERT_EQ(idsAndToken.size(), 2u) << idsAndToken;
    EXPECT_TRUE(idsAndToken.contains("nextPageToken"));
    EXPECT_EQ(member(idsAndToken, "id"), firstPage);
    for (const Json& item : idsAndToken["items"]) EXPECT_EQ(item.size(), 1u) << item;

    // Without the token in the selection there is no way to the next page.
    const Json idsOnly = api().get(tasksOf("@default") + "?fields=items(id)").json();
    EXPECT_EQ(idsOnly, (Json{{"items", idsAndToken["items"]}}));

    // The slash form items/title selects like items(title), and kind is kept beside it.
    const Json slashed = api().get(tasksOf("@default") + "?fields=items/title,kind").json();
    EXPECT_EQ(slashed["kind"], "tasks#tasks");
    EXPECT_EQ(slashed["items"][0], (Json{{"title", "T0"}}));
    EXPECT_EQ(api().get(tasksOf("@default") + "/" + ids[3] + "?fields=id,title").json(),
              (Json{{"id", ids[3]}, {"title", "T3"}}));
    EXPECT_EQ(api().get(kTaskLists + "?fields=items(title)").json(),
              Json::parse(R"({"items":[{"title":"My Tasks"}]})"));
}

// "items(id),items" widens to the whole of items, "*" selects everything, a space after a comma is
// allowed, and an absent member such as etag gives {} rather than an error.
TEST(FieldSelection, ReadsGooglesGrammar) {
    const Json answer = Json::parse(R"({"kind":"k","nextPageToken":"t",
        "items":[{"id":"1","title":"a","links":[{"type":"email","link":"l"}]}]})");
    const struct {
        std::string fields;
        std::string selected;
    } cases[] = {
        {"items(id)", R"({"items":[{"id":"1"}]})"},
        {"nextPageToken,items(id,title)",
         R"({"nextPageToken":"t","items":[{"id":"1","title":"a"}]})"},
        {"items/links/type", R"({"items":[{"links":[{"type":"email"}]}]})"},
        {"items(links(link))", R"({"items":[{"links":[{"link":"l"}]}]})"},
        {"items(id),items",
         R"({"items":[{"id":"1","title":"a","links":[{"type":"email","link":"l"}]}]})"},
        {"*", answer.dump()},
        {"items(*)", R"({"items":[{"id":"1","title":"a","links":[{"type":"email","link":"l"}]}]})"},
        {"kind, items(id)", R"({"kind":"k","items":[{"id":"1"}]})"},
        {"etag", "{}"},
    };
    for (const auto& c : cases) {
        const std::optional<FieldSelection> selection = FieldSelection::parse(c.fields);
        ASSERT_TRUE(selection) << c.fields;
        // apply works on ordered_json, and converting back to Json compares members without regard
        // to order.
        EXPECT_EQ(Json(selection->apply(nlohmann::ordered_json::parse(answer.dump()))),
                  Json::parse(c.selected))
            << c.fields;
    }
    // Refused: an empty list, unbalanced or empty parentheses, a leading comma, an empty path
    // step, and text after a parenthesis.
    for (const std::string bad : {"", "items(id", "items)", "items()", ",id", "a//b", "a(b)c"})
        EXPECT_FALSE(FieldSelection::parse(bad)) << bad;
}

TEST_F(TasksTest, RoutesCheckTheTokenAndMeetPlannedFaults) {
    // This client sends no bearer token at all, and the next one sends a token the emulator never
    // issued.
    ApiClient anonymous(google_, std::nullopt);
    const Reply refused = anonymous.get(tasksOf("@default"));
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.json()["error"]["errors"][0]["message"], "Login Required.");
    EXPECT_EQ(ApiClient(google_, "stolen").post(kTaskLists, Json{{"title", "x"}}).status, 401);
    // The refused insert created nothing; only the default list remains.
    EXPECT_EQ(tasks().lists().size(), 1u);

    // Each injected fault answers only the next call of its method, so the second list succeeds.
    google_.injectFault("tasks.tasks.list", Fault::httpStatus(503));
    google_.injectFault("tasks.tasks.insert", Fault::drop());
    EXPECT_EQ(api().get(tasksOf("@default")).status, 503);
    EXPECT_EQ(api().get(tasksOf("@default")).status, 200);
    // A dropped request gets no HTTP answer, so its status is 0, and the task is not stored.
    EXPECT_EQ(api().post(tasksOf("@default"), Json{{"title", "lost"}}).status, 0);
    EXPECT_THAT(tasks().tasks("@default"), IsEmpty());
}

TEST_F(TasksTest, EveryTasksRouteIsServedAsItsDocumentedMethod) {
    const std::string list = tasksOf("@default");
    const std::string id = addTask(kDefaultTaskList, "Seeded");
    // Each Tasks route is called once, in the order of the list below, with the query parameters
    // it accepts.
    api().get(kTaskLists + "?maxResults=10&pageToken=" + std::string("00000000000000104729"));
    api().get(kTaskLists + "/@default?fields=id&prettyPrint=false");
    api().post(kTaskLists, Json{{"title", "New"}});
    api().get(list +
              "?completedMax=2030-01-01T00:00:00Z&completedMin=2020-01-01T00:00:00Z"
              "&dueMax=2030-01-01T00:00:00Z&dueMin=2020-01-01T00:00:00Z&maxResults=5"
              "&showCompleted=true&showDeleted=false&showHidden=false"
              "&updatedMin=2020-01-01T00:00:00Z&fields=items(id)");
    api().get(list + "/" + id);
    api().post(list + "?parent=" + id, Json{{"title", "Child"}});
    api().put(list + "/" + id, Json{{"title", "Renamed"}});
    api().del(list + "/" + id);
    api().postText("/tasks/v1/lists/@default/clear", "", "");

    const std::vector<std::string> served = {
        "tasks.tasklists.list", "tasks.tasklists.get", "tasks.tasklists.insert",
        "tasks.tasks.list",     "tasks.tasks.get",     "tasks.tasks.insert",
        "tasks.tasks.update",   "tasks.tasks.delete",  "tasks.tasks.clear"};
    std::vector<std::string> answered;
    for (const RecordedRequest& request : google_.requests()) answered.push_back(request.methodId);
    // The recorded method ids must match these calls, one each and in this order.
    EXPECT_EQ(answered, served);
    std::vector<std::string> routes;
    for (const RouteInfo& route : google_.routes()) {
        if (route.methodId.starts_with("tasks.")) routes.push_back(route.methodId);
    }
    // No tasks route is registered beyond these nine.
    EXPECT_THAT(routes, UnorderedElementsAreArray(served));
    for (const std::string& methodId : served) {
        const MethodFact* fact = ApiFacts::builtIn().method(methodId);
        ASSERT_NE(fact, nullptr) << methodId;
        EXPECT_EQ(fact->api, "tasks");
    }
    // None of the calls above, parameters included, broke the recorded API contract.
    EXPECT_THAT(google_.contractViolations(), IsEmpty());
}

TEST_F(TasksTest, TheDemoHasTwoListsWithTasksOfEveryKind) {
    // The demo adds its lists and tasks to the fixture's empty account.
    loadDemoTasks(tasks());
    const Json lists = api().get(kTaskLists).json();
    EXPECT_THAT(member(lists, "title"), ElementsAre("My Tasks", "Errands"));
    EXPECT_EQ(api().get(kTaskLists + "/@default").json()["title"], "My Tasks");

    std::set<std::string> kinds;
    for (const std::string& listId : member(lists, "id")) {
        // Hidden and deleted tasks are shown too, so that every kind counts.
        const Json all = api().get(tasksOf(listId) + "?showHidden=true&showDeleted=true").json();
        EXPECT_GE(all["items"].size(), 4u) << listId;
        for (const Json& task : all["items"]) {
            kinds.insert(task["status"].get<std::string>());
            kinds.insert(task.contains("due") ? "due" : "no due");
            if (task.contains("notes")) kinds.insert("notes");
            if (task.contains("links")) kinds.insert("link");
            if (task.contains("parent")) kinds.insert("subtask");
            if (task.value("hidden", false)) kinds.insert("hidden");
        }
    }
    EXPECT_THAT(kinds, IsSupersetOf({"needsAction", "completed", "due", "no due", "notes", "link",
                                     "subtask", "hidden"}));
    EXPECT_THAT(member(api().get(tasksOf("@default")).json(), "title"),
                Contains("Prepare the quarterly report"));
}

TEST(TasksStore, SeedingRefusesUnknownListsAndParents) {
    // The store takes its mutex from outside, so the test supplies one.
    std::recursive_mutex mutex;
    TasksStore store(mutex);
    // An unknown list or parent throws and adds nothing.
    EXPECT_THROW(store.addTask("nope", {}), std::invalid_argument);
    TasksStore::NewTask orphan;
    orphan.parent = "nope";
    EXPECT_THROW(store.addTask(kDefaultTaskList, orphan), std::invalid_argument);
    EXPECT_THAT(store.tasks(kDefaultTaskList), IsEmpty());
}

}  // namespace
}  // namespace brisvane::fake::test
