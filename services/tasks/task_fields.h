// Writing a task's fields by name without an adapter or a cursor: the field
// table behind setFieldData. Nothing here sends a request or touches an
// error record.
#pragma once

#include <string>

#include "platform/rest/tasks.h"

namespace brisvane::tasks {

// Why a field was not written; None when it was.
enum class FieldRefusal { None, ReadOnly, InvalidName, InvalidDate };

// Writes one field, its name in any case, into the task. A date field given
// a text no date input pattern reads is refused and left as it was; ""
// clears it.
FieldRefusal writeTaskField(rest::tasks::Task& task, const std::string& name,
                            const std::string& value);

}  // namespace brisvane::tasks
