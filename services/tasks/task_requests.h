// The task-list queries the tasks adapter sends, built from a list ID and the
// engine's filter token.
#pragma once

#include <optional>
#include <string>

#include "platform/rest/tasks.h"

namespace brisvane::tasks {

// tasks.list of the list, narrowed by the filter token: "lastmod|<stamp>"
// sets updatedMin; any other "<form>|<lines>" reads "key=value" lines (keys
// matched exactly, a later line replacing an earlier one, unknown keys
// skipped). Times are read as the engine writes its stamps or as a user
// types them, and sent as RFC 3339 UTC times; the due bounds are calendar
// dates and sent as `due` is written (dueFromTyped), so that a task is found
// by its own due date in every zone. A non-empty token without "|", or a
// line without "=", raises std::out_of_range naming the line.
rest::TypedQuery<rest::tasks::Tasks> taskListQuery(const std::string& taskListId,
                                                   const std::optional<std::string>& filterToken);

// tasks.list asking only for the IDs, over every page: what a count needs.
rest::TypedQuery<rest::tasks::Tasks> taskCountQuery(const std::string& taskListId);

// The `due` text of a date a user typed: the calendar date as typed, at
// midnight UTC, because the service keeps only the date. Read in UTC, the
// text gives that date whatever the local zone. None for "" or a text no
// input pattern reads.
std::optional<std::string> dueFromTyped(const std::string& typed);

}  // namespace brisvane::tasks
