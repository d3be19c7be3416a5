/*
 * Builds the demo task lists in code: open and done make NewTask values stamped with fixed RFC
 * 3339 times, and two loaders add them, in insertion order, to the default list and to a new
 * Errands list.
 */
#include "testing/fake_google/demo_tasks.h"

#include "testing/fake_google/time_text.h"

namespace brisvane::fake {
namespace {

int64_t at(const char* rfc3339) {
    // The parse result is dereferenced unchecked, so every time written in this file must be valid
    // RFC 3339.
    return *parseRfc3339Millis(rfc3339);
}

TasksStore::NewTask open(std::string title, std::optional<std::string> due, const char* updated) {
    TasksStore::NewTask task;
    task.title = std::move(title);
    task.due = std::move(due);
    task.updatedMillis = at(updated);
    return task;
}

TasksStore::NewTask done(std::string title, std::optional<std::string> due, const char* completed) {
    // A completed task's updated time is its completion time, both taken from the same text.
    TasksStore::NewTask task = open(std::move(title), std::move(due), completed);
    task.completed = true;
    task.completedMillis = at(completed);
    return task;
}

void loadMyTasks(TasksStore& tasks) {
    TasksStore::NewTask report =
        open("Prepare the quarterly report", "2025-07-15", "2025-07-01T08:30:00Z");
    report.notes = "Figures from finance, charts from marketing.\nDraft to Sam by Friday.";
    report.links.push_back({"email", "Q2 figures for the report",
                            "https://mail.google.com/mail/#all/18f0a00000000022"});
    // addTask answers the new task's id, which the subtask below takes as its parent, so the
    // parent must be added first.
    const std::string reportId = tasks.addTask(kDefaultTaskList, report);
    TasksStore::NewTask figures =
        done("Collect the sales figures", std::nullopt, "2025-07-08T16:05:00Z");
    figures.parent = reportId;
    tasks.addTask(kDefaultTaskList, figures);
    tasks.addTask(kDefaultTaskList,
                  open("Renew the passport", "2025-09-01", "2025-06-11T19:40:00Z"));
    tasks.addTask(kDefaultTaskList, done("Book the dentist", std::nullopt, "2025-06-20T09:30:00Z"));
    tasks.addTask(kDefaultTaskList,
                  open("Call the insurance about the claim", std::nullopt, "2025-07-02T12:00:00Z"));
    TasksStore::NewTask expenses =
        done("Submit the expense claims", "2025-06-30", "2025-06-28T17:45:00Z");
    expenses.hidden = true;  // completed in the Tasks app
    tasks.addTask(kDefaultTaskList, expenses);
}

void loadErrands(TasksStore& tasks) {
    // addList answers the new list's id; each errand goes into that list rather than the default
    // one.
    const std::string errands = tasks.addList("Errands");
    tasks.addTask(errands, open("Pick up the dry cleaning", "2025-07-12", "2025-07-09T18:20:00Z"));
    TasksStore::NewTask present =
        open("Buy a birthday present for Mia", "2025-07-19", "2025-07-10T07:15:00Z");
    present.notes = "She likes puzzles and dinosaurs.";
    tasks.addTask(errands, present);
    tasks.addTask(errands, done("Return the library books", "2025-07-07", "2025-07-05T11:00:00Z"));
    tasks.addTask(errands, open("Get the bike serviced", std::nullopt, "2025-07-03T20:10:00Z"));
}

}  // namespace

void loadDemoTasks(TasksStore& tasks) {
    // My Tasks is filled before Errands is created.
    loadMyTasks(tasks);
    loadErrands(tasks);
}

}  // namespace brisvane::fake
