// Writing a task's fields by name without an adapter or a cursor: the field
// table behind setFieldData. Nothing here sends a request or touches an
// error record.
#pragma once

#include <string>

#include "platform/rest/tasks.h"

namespace brisvane::tasks {

// Why a field was not written; None when it was.
enum class FieldRefusal { None, ReadOnly, InvalidName };

// Writes one field, its name in any case, into the task.
FieldRefusal writeTaskField(rest::tasks::Task& task, const std::string& name,
                            const std::string& value);

}  // namespace brisvane::tasks
