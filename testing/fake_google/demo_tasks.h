// The demo's tasks: "My Tasks" (the default list) and "Errands", with open and
// completed tasks, due dates or none, a subtask, a task with notes and a link
// to a mail, and one completed in Google's own apps (hidden).
#pragma once

#include "testing/fake_google/tasks_store.h"

namespace brisvane::fake {

void loadDemoTasks(TasksStore& tasks);

}  // namespace brisvane::fake
