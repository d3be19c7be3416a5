// Reading and writing the fields of a task by name. Times are read as a user
// types them and shown in UTC; a due date is a calendar date, the same in
// every zone, because the service keeps only the date of it.
#include <functional>
#include <utility>

#include "common/answers.h"
#include "platform/dates/date_format.h"
#include "platform/dates/input_date.h"
#include "platform/dates/rfc3339.h"
#include "platform/text/objc.h"
#include "services/tasks/bv_task.h"
#include "services/tasks/task_fields.h"
#include "services/tasks/task_requests.h"

namespace brisvane {

namespace {

using Task = rest::tasks::Task;
using Text = std::optional<std::string>;

// The message setFieldData records, with the field's name, when a write lands on a field the
// service sets itself.
constexpr char kReadOnlyField[] = "Field is read-only.";

// A typed time as RFC 3339; none for a text no input pattern reads, or one
// whose instant lies outside the years 0001-9999 in UTC.
Text instantFromTyped(const std::string& typed) {
    const auto date = dates::parseInputDate(typed);
    if (!date) return std::nullopt;
    return dates::formatRfc3339(date->instant);
}

// A stored time in the output form, in UTC; "" when absent or unreadable.
std::string shownInUtc(const Text& stored) {
    if (!stored) return "";
    const auto instant = dates::parseRfc3339(*stored);
    if (!instant) return "";
    // The instant is always written in UTC with the output pattern and current locale, so one
    // stored time shows the same text whatever zone the machine is in.
    return dates::format(*instant, dates::kDateTimeOutputPattern, dates::kCurrentLocale,
                         dates::kUtcZone);
}

// The URLs of the task's links, one per line: links a and b give "a\nb", a link without a URL adds
// an empty line, and no links give "".
std::string linksText(const Task& task) {
    std::string text;
    bool first = true;
    for (const rest::tasks::TaskLink& link : task.links()) {
        if (!first) text += "\n";
        text += link.link().value_or("");
        first = false;
    }
    return text;
}

// Keeps three states apart: "" when the service sent no flag, otherwise "true" or "false".
std::string deletedText(const Task& task) {
    const std::optional<bool> deleted = task.deleted();
    if (!deleted) return "";
    return *deleted ? "true" : "false";
}

// A writer's result; writeTaskField maps each one to the FieldRefusal of the same meaning.
enum class Write { Done, ReadOnly, InvalidDate };
using Writer = std::function<Write(Task&, const std::string&)>;
using Reader = std::function<Text(const Task&)>;

// One entry of the vocabulary; `name` is lower-case because lookups lower-case the asked name
// before comparing.
struct TaskField {
    std::string_view name;
    Writer write;
    Reader read;
};

// The writer of fields the service fills in; the task is left untouched.
Write readOnly(Task&, const std::string&) {
    return Write::ReadOnly;
}

// Stores the text as given through a member-function pointer, so "" is kept as an empty value
// rather than clearing the field.
template <class Setter>
Writer asTyped(Setter setter) {
    return [setter](Task& task, const std::string& value) {
        (task.*setter)(value);
        return Write::Done;
    };
}

// A date field: "" clears it; a text that is no date leaves it as it was,
// for a date the script meant must not vanish without a word.
template <class Setter>
Writer asDate(Setter setter, Text (*fromTyped)(const std::string&)) {
    return [setter, fromTyped](Task& task, const std::string& value) {
        // Tested before parsing because the parser rejects "", which would make a clearing write
        // an InvalidDate refusal.
        if (value.empty()) {
            (task.*setter)(std::nullopt);
            return Write::Done;
        }
        const Text date = fromTyped(value);
        if (!date) return Write::InvalidDate;
        (task.*setter)(date);
        return Write::Done;
    };
}

template <class Getter>
Reader inUtc(Getter getter) {
    return [getter](const Task& task) -> Text { return shownInUtc((task.*getter)()); };
}

template <class Getter>
Reader plain(Getter getter) {
    // Passes the optional through, so an absent value reads as none; "status" uses its own reader
    // to read "" instead.
    return [getter](const Task& task) { return (task.*getter)(); };
}

// The vocabulary, in the order names are matched.
const TaskField kTaskFields[] = {
    {"completed", asDate(&Task::setCompleted, instantFromTyped), inUtc(&Task::completed)},
    {"deleted",
     [](Task& task, const std::string& value) {
         // An empty value writes false, not absence, so once this field is written it always reads
         // "true" or "false".
         task.setDeleted(!value.empty() && text::boolValue(value));
         return Write::Done;
     },
     [](const Task& task) -> Text { return deletedText(task); }},
    {"due", asDate(&Task::setDue, tasks::dueFromTyped), inUtc(&Task::due)},
    {"etag", asTyped(&Task::setEtag), plain(&Task::etag)},
    {"id", readOnly, plain(&Task::identifier)},
    {"resourcename", readOnly, plain(&Task::identifier)},
    {"kind", readOnly, plain(&Task::kind)},
    {"links", readOnly, [](const Task& task) -> Text { return linksText(task); }},
    {"notes", asTyped(&Task::setNotes), plain(&Task::notes)},
    {"parent", readOnly, plain(&Task::parent)},
    {"position", readOnly, plain(&Task::position)},
    {"selflink", asTyped(&Task::setSelfLink), plain(&Task::selfLink)},
    {"status", asTyped(&Task::setStatus),
     [](const Task& task) -> Text { return task.status().value_or(""); }},
    {"title", asTyped(&Task::setTitle), plain(&Task::title)},
    {"updated", asDate(&Task::setUpdated, instantFromTyped), inUtc(&Task::updated)},
};

// A linear, case-insensitive lookup in table order: "Title" finds the "title" entry. The pointer
// refers to the static table, so it stays valid.
const TaskField* taskField(const std::string& name) {
    const std::string lowerName = text::lowercase(name);
    for (const TaskField& field : kTaskFields) {
        if (field.name == lowerName) return &field;
    }
    return nullptr;
}

}  // namespace

// The shared write path; it neither checks for a service nor records an error, leaving both to the
// caller.
tasks::FieldRefusal tasks::writeTaskField(Task& task, const std::string& name,
                                          const std::string& value) {
    const TaskField* field = taskField(name);
    if (!field) return FieldRefusal::InvalidName;
    switch (field->write(task, value)) {
        case Write::Done:
            return FieldRefusal::None;
        case Write::ReadOnly:
            return FieldRefusal::ReadOnly;
        case Write::InvalidDate:
            return FieldRefusal::InvalidDate;
    }
    return FieldRefusal::None;
}

bool BVTask::setFieldData(Task& task, const std::string& name,
                          const std::optional<std::string>& value,
                          const std::optional<std::string>&) {
    lastError()->clearError();
    if (!hasService()) return false;
    // A missing value is written as "", so for a date field it clears the date and for a text
    // field it stores an empty text.
    switch (tasks::writeTaskField(task, name, value.value_or(""))) {
        case tasks::FieldRefusal::None:
            return true;
        case tasks::FieldRefusal::InvalidName:
            lastError()->setErrorWithText(std::string(adapter_errors::kInvalidFieldNameMessage),
                                          adapter_errors::kInvalidFieldName, name);
            return false;
        case tasks::FieldRefusal::ReadOnly:
            // The field's name goes into the record so the script can tell which write was
            // refused.
            lastError()->setErrorWithText(kReadOnlyField, adapter_errors::kReadOnlyField, name);
            return false;
        case tasks::FieldRefusal::InvalidDate:
            lastError()->setErrorWithText(std::string(adapter_errors::kInvalidDateMessage),
                                          adapter_errors::kInvalidDate, name);
            return false;
    }
    return false;
}

// Without a service the answer is none, while an unknown name answers "!!ERROR!!"; both leave an
// error in lastError.
std::optional<std::string> BVTask::getFieldData(const Task& task, const std::string& name,
                                                const std::optional<std::string>&) {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    const TaskField* field = taskField(name);
    if (!field) {
        lastError()->setErrorWithText(std::string(adapter_errors::kInvalidFieldNameMessage),
                                      adapter_errors::kInvalidFieldName, name);
        return answers::error();
    }
    // The reader's answer is returned as is, so depending on the field an unset value comes back
    // as none or as "".
    return field->read(task);
}

}  // namespace brisvane
