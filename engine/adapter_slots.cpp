/*
 * Fills in the four adapter slots declared in the header. Each static function takes the engine's
 * Folder or Record variant, pulls out the view its service uses with objectAs or get_if, and calls
 * the adapter's own method. It hands the answer back as a plain value or wrapped in a Record. Mail
 * also splits every save, field read and field write between a message read from the service and
 * one being composed. Calendar picks a list-entry form or a by-identifier form of an operation
 * from the variant the engine holds. Calendar and contact lists can be narrowed again here by the
 * active filter.
 */
#include "engine/adapter_slots.h"

#include <utility>
#include <vector>

#include "engine/engine_errors.h"
#include "engine/post_filters.h"

namespace brisvane {

namespace {

using rest::calendar::Calendar;
using rest::calendar::CalendarListEntry;
using rest::calendar::Event;
using rest::gmail::Label;
using rest::gmail::Message;
using rest::people::ContactGroup;
using rest::people::Person;
using rest::tasks::Task;
using rest::tasks::TaskList;

// Wraps an adapter's optional view as an optional Record, so each slot can return its adapter's
// answer directly; an empty view gives an empty result.
template <class View>
std::optional<Record> asRecord(std::optional<View> object) {
    if (!object) return std::nullopt;
    // The view was taken by value, so it can be moved into the Record instead of being copied a
    // second time.
    return Record(std::move(*object));
}

template <class View>
bool isEmpty(const ObjectList<View>& list) {
    // An absent list and a present but empty one count the same, so narrow only runs the filter
    // when there are records to filter.
    return !list || list->empty();
}

std::optional<std::string> parentIdOf(const std::optional<Folder>& folder) {
    // Returns the identifier of whatever folder the engine holds, of any service. It returns none
    // when there is no folder or when folderIdentifier yields none.
    return folder ? folderIdentifier(*folder) : std::nullopt;
}

// The folder when it is of the kind the adapter takes; none when the engine
// holds none or one of another service (a save then goes on without it).
template <class View>
std::optional<View> folderOfKind(const std::optional<Folder>& folder) {
    if (!folder) return std::nullopt;
    // get_if checks the variant's alternative, so a folder of another service falls through to
    // none.
    if (const auto* held = std::get_if<View>(&*folder)) return *held;
    return std::nullopt;
}

// A calendar is a calendar-list entry (from a folder walk) or a calendar
// opened by its identifier; each has its own form of an operation, chosen by
// what the engine holds rather than by a flag that a session load resets.
template <class Plain, class ById>
decltype(auto) onEitherCalendar(const Folder& folder, Plain&& plain, ById&& byId) {
    // A Calendar alternative means the calendar was opened by its identifier; any other folder is
    // read as a calendar-list entry. Because the return type is decltype(auto), both callbacks
    // must return the same type, or the two returns fail to deduce.
    if (const auto* calendar = std::get_if<Calendar>(&folder)) return byId(*calendar);
    return plain(objectAs<CalendarListEntry>(folder));
}

std::shared_ptr<QRVMailMsg>& composedMail(Record& record) {
    // Returns a reference to the shared pointer held inside the record, so the callers below can
    // dereference it in place.
    return objectAs<std::shared_ptr<QRVMailMsg>>(record);
}

}  // namespace

// --- mail ---

int64_t AdapterSlot<BVMail>::count(BVMail& mail, const Folder& folder,
                                   const std::string& filterToken) {
    // Mail is the only service whose count receives the filter token; the calendar, contact and
    // task counts ignore it.
    return mail.getCount(objectAs<Label>(folder), filterToken);
}

std::optional<std::string> AdapterSlot<BVMail>::folderProperty(BVMail& mail, const Folder& folder,
                                                               const std::string& name) {
    return mail.getFolderProperty(objectAs<Label>(folder), name);
}

bool AdapterSlot<BVMail>::newFolder(BVMail& mail, const Folder& parent, const std::string& name) {
    return mail.newFolder(objectAs<Label>(parent), name);
}

ObjectList<Message> AdapterSlot<BVMail>::recordList(BVMail& mail, const Folder& folder,
                                                    const std::string& filterToken) {
    // The label limits the list; allRecords makes the same call with no label.
    return mail.getRecordList(objectAs<Label>(folder), filterToken);
}

ObjectList<Message> AdapterSlot<BVMail>::allRecords(BVMail& mail, const std::string& filterToken) {
    // This is the same adapter call as recordList, with std::nullopt in place of a label.
    return mail.getRecordList(std::nullopt, filterToken);
}

std::optional<Record> AdapterSlot<BVMail>::walkTo(BVMail& mail, const std::vector<Message>& listed,
                                                  size_t index) {
    // The adapter opens the message at this index from the listed stubs. Its answer is wrapped, or
    // stays empty if it gives none.
    return asRecord(mail.walkToRecord(listed, index));
}

std::optional<Record> AdapterSlot<BVMail>::newRecord(BVMail& mail, PluginLogger* traceLog) {
    std::shared_ptr<QRVMailMsg> message = mail.newMCORecord(traceLog);
    // A null pointer from the builder becomes no record, so the engine never holds a Record
    // wrapping a null message.
    if (!message) return std::nullopt;
    return Record(std::move(message));
}

std::optional<std::string> AdapterSlot<BVMail>::save(BVMail& mail, Record& record,
                                                     const SaveContext& save) {
    // The parent is taken from the engine's folder of any service. The contact and task slots, by
    // contrast, keep only a folder of their own kind.
    const auto parentId = parentIdOf(save.folder);
    // A new record holds the composed message, so it is saved through the composed-mail path. The
    // final argument is true here and false for an existing message, matching isNew.
    if (save.isNew)
        return mail.saveMCORecord(*composedMail(record), parentId, save.optParams, true);
    return mail.saveRecord(objectAs<Message>(record), parentId, save.optParams, false);
}

std::optional<Record> AdapterSlot<BVMail>::savedRecord(const BVMail& mail) {
    // The saved record is read back from the adapter through m_currentMessage(), not from the
    // Record the engine passed to save.
    return asRecord(mail.m_currentMessage());
}

bool AdapterSlot<BVMail>::setField(BVMail& mail, Record& record, const std::string& name,
                                   const std::optional<std::string>& value,
                                   const std::optional<std::string>&, bool isNew) {
    // isNew picks the composed-message setter. The type argument is unnamed, so mail fields take
    // no variant.
    if (isNew) return mail.setMCOFieldData(*composedMail(record), name, value);
    return mail.setFieldData(objectAs<Message>(record), name, value);
}

std::optional<std::string> AdapterSlot<BVMail>::field(BVMail& mail, const Record& record,
                                                      const std::string& name,
                                                      const std::optional<std::string>&) {
    // A mail being composed has no field to read: refused as a field is,
    // under the field's name.
    if (std::holds_alternative<std::shared_ptr<QRVMailMsg>>(record)) {
        // The error text is the exception prefix followed by kindMismatch built from Message's
        // kind name and the record's kind name. The field name is attached as the error's detail.
        mail.lastError()->setErrorWithText(std::string(engine_errors::kExceptionPrefix) +
                                               kindMismatch(kKindName<Message>, kindName(record)),
                                           engine_errors::kException, name);
        // The error has already been recorded on the adapter; the shared error answer is returned
        // as the field's value.
        return answers::error();
    }
    return mail.getFieldData(objectAs<Message>(record), name);
}

// --- calendar ---

int64_t AdapterSlot<BVCal>::count(BVCal& cal, const Folder& folder, const std::string&) {
    // Only the folder's identifier is used, so both forms of calendar lead to the same call. When
    // there is no identifier, an empty string is passed.
    return cal.getCount(folderIdentifier(folder).value_or(""));
}

std::optional<std::string> AdapterSlot<BVCal>::folderProperty(BVCal& cal, const Folder& folder,
                                                              const std::string& name) {
    // The property is read through the method that matches the form held: getFolderProperty for an
    // entry, getCalFolderProperty for an opened calendar.
    return onEitherCalendar(
        folder, [&](const CalendarListEntry& entry) { return cal.getFolderProperty(entry, name); },
        [&](const Calendar& calendar) { return cal.getCalFolderProperty(calendar, name); });
}

bool AdapterSlot<BVCal>::newFolder(BVCal& cal, const Folder& parent, const std::string& name) {
    // A new calendar is created through the form of the current calendar, entry or opened by
    // identifier.
    return onEitherCalendar(
        parent, [&](const CalendarListEntry& entry) { return cal.newFolder(entry, name); },
        [&](const Calendar& calendar) { return cal.newCalFolder(calendar, name); });
}

ObjectList<Event> AdapterSlot<BVCal>::recordList(BVCal& cal, const Folder& folder,
                                                 const std::string& filterToken) {
    // Events are listed through whichever form of calendar is current, with the same filter token
    // for both.
    return onEitherCalendar(
        folder,
        [&](const CalendarListEntry& entry) { return cal.getRecordList(entry, filterToken); },
        [&](const Calendar& calendar) { return cal.getCalRecordList(calendar, filterToken); });
}

// Without calendars the list is empty rather than the one an earlier walk left.
ObjectList<Event> AdapterSlot<BVCal>::allRecords(BVCal& cal, const std::string& filterToken) {
    std::vector<Event> events;
    // The filter token goes first to the calendar list and then to each calendar's event list.
    const auto calendars = cal.getFolderList(filterToken);
    // A failed calendar list is walked as an empty one, so the result is an empty list rather than
    // none.
    for (const CalendarListEntry& calendar : calendars.value_or(std::vector<CalendarListEntry>{})) {
        const auto listed = cal.getRecordList(calendar, filterToken);
        // A calendar whose events could not be listed is skipped. The rest are appended in order;
        // for example, calendars with 2 and 3 events give 5 events, the first calendar's first.
        if (listed) events.insert(events.end(), listed->begin(), listed->end());
    }
    return events;
}

void AdapterSlot<BVCal>::narrow(const FilterState& filter, const std::string& filterToken,
                                ObjectList<Event>& events) {
    // The filter runs only when a filter token is set and there are events. The list is then
    // replaced by applyCalendarFilter's result for the current filter state.
    if (!filterToken.empty() && !isEmpty(events)) events = applyCalendarFilter(filter, *events);
}

std::optional<Record> AdapterSlot<BVCal>::newRecord(BVCal& cal, PluginLogger*) {
    return asRecord(cal.newRecord());
}

// Only a calendar is a new event's calendar: with a task list or a label
// current the adapter is given none, and refuses a new event.
std::optional<std::string> AdapterSlot<BVCal>::save(BVCal& cal, Record& record,
                                                    const SaveContext& save) {
    // For example, with a TaskList current inCalendar is false and the adapter receives no parent.
    // With a CalendarListEntry or Calendar current it receives that calendar's identifier.
    const bool inCalendar =
        save.folder && (std::holds_alternative<CalendarListEntry>(*save.folder) ||
                        std::holds_alternative<Calendar>(*save.folder));
    // isNew is passed through, so new and existing events share one adapter call.
    return cal.saveRecord(objectAs<Event>(record),
                          inCalendar ? parentIdOf(save.folder) : std::nullopt, save.optParams,
                          save.isNew);
}

std::optional<Record> AdapterSlot<BVCal>::savedRecord(const BVCal& cal) {
    // The saved event is read back from the adapter through m_currentEvent().
    return asRecord(cal.m_currentEvent());
}

bool AdapterSlot<BVCal>::setField(BVCal& cal, Record& record, const std::string& name,
                                  const std::optional<std::string>& value,
                                  const std::optional<std::string>& type, bool) {
    // isNew is ignored here; unlike mail, new and existing events are set through the same setter,
    // with the field type passed on.
    return cal.setFieldData(objectAs<Event>(record), name, value, type);
}

std::optional<std::string> AdapterSlot<BVCal>::field(BVCal& cal, const Record& record,
                                                     const std::string& name,
                                                     const std::optional<std::string>& type) {
    // The field type is passed on so the adapter can choose a variant of the field.
    return cal.getFieldData(objectAs<Event>(record), name, type);
}

// --- contacts ---

int64_t AdapterSlot<BVContact>::count(BVContact& contacts, const Folder& folder,
                                      const std::string&) {
    // The count uses the contact group alone; the filter token is ignored.
    return contacts.getCount(objectAs<ContactGroup>(folder));
}

std::optional<std::string> AdapterSlot<BVContact>::folderProperty(BVContact& contacts,
                                                                  const Folder& folder,
                                                                  const std::string& name) {
    return contacts.getFolderProperty(objectAs<ContactGroup>(folder), name);
}

bool AdapterSlot<BVContact>::newFolder(BVContact& contacts, const Folder& parent,
                                       const std::string& name) {
    return contacts.newFolder(objectAs<ContactGroup>(parent), name);
}

ObjectList<Person> AdapterSlot<BVContact>::recordList(BVContact& contacts, const Folder& folder,
                                                      const std::string& filterToken) {
    // Unlike allRecords, the group's list receives the filter token.
    return contacts.getRecordList(objectAs<ContactGroup>(folder), filterToken);
}

ObjectList<Person> AdapterSlot<BVContact>::allRecords(BVContact& contacts, const std::string&) {
    // The filter token is not passed here, so only narrow can apply the filter to this list.
    return contacts.getAllRecords();
}

void AdapterSlot<BVContact>::narrow(const FilterState& filter, const std::string& filterToken,
                                    ObjectList<Person>& people) {
    // As for calendar, the filter runs only when a token is set and people were listed, and its
    // result replaces the list.
    if (!filterToken.empty() && !isEmpty(people)) people = applyContactFilter(filter, *people);
}

std::optional<Record> AdapterSlot<BVContact>::newRecord(BVContact& contacts, PluginLogger*) {
    // The new person is wrapped directly; an empty answer from the adapter gives no record.
    return asRecord(contacts.newRecord());
}

std::optional<std::string> AdapterSlot<BVContact>::save(BVContact& contacts, Record& record,
                                                        const SaveContext& save) {
    // With no contact group current (a calendar, task list or label may be)
    // the person is saved without a group to join.
    return contacts.saveRecord(objectAs<Person>(record), folderOfKind<ContactGroup>(save.folder),
                               save.optParams, save.isNew);
}

std::optional<Record> AdapterSlot<BVContact>::savedRecord(const BVContact& contacts) {
    // The saved person is read back from the adapter through m_currentContact().
    return asRecord(contacts.m_currentContact());
}

bool AdapterSlot<BVContact>::setField(BVContact& contacts, Record& record, const std::string& name,
                                      const std::optional<std::string>& value,
                                      const std::optional<std::string>& type, bool) {
    // New and existing people use the same setter, with the field type passed on.
    return contacts.setFieldData(objectAs<Person>(record), name, value, type);
}

std::optional<std::string> AdapterSlot<BVContact>::field(BVContact& contacts, const Record& record,
                                                         const std::string& name,
                                                         const std::optional<std::string>& type) {
    return contacts.getFieldData(objectAs<Person>(record), name, type);
}

// --- tasks ---

int64_t AdapterSlot<BVTask>::count(BVTask& tasks, const Folder& folder, const std::string&) {
    // The count uses the task list alone; the filter token is ignored.
    return tasks.getCount(objectAs<TaskList>(folder));
}

std::optional<std::string> AdapterSlot<BVTask>::folderProperty(BVTask& tasks, const Folder& folder,
                                                               const std::string& name) {
    return tasks.getFolderProperty(objectAs<TaskList>(folder), name);
}

bool AdapterSlot<BVTask>::newFolder(BVTask& tasks, const Folder& parent, const std::string& name) {
    return tasks.newFolder(objectAs<TaskList>(parent), name);
}

ObjectList<Task> AdapterSlot<BVTask>::recordList(BVTask& tasks, const Folder& folder,
                                                 const std::string& filterToken) {
    // The task list limits the list, and the filter token is passed to the adapter.
    return tasks.getRecordList(objectAs<TaskList>(folder), filterToken);
}

ObjectList<Task> AdapterSlot<BVTask>::allRecords(BVTask& tasks, const std::string& filterToken) {
    // This is the same call as recordList, with std::nullopt in place of a task list.
    return tasks.getRecordList(std::nullopt, filterToken);
}

std::optional<Record> AdapterSlot<BVTask>::newRecord(BVTask& tasks, PluginLogger*) {
    // The new task is wrapped directly; an empty answer from the adapter gives no record.
    return asRecord(tasks.newRecord());
}

std::optional<std::string> AdapterSlot<BVTask>::save(BVTask& tasks, Record& record,
                                                     const SaveContext& save) {
    // With no task list current (a calendar, group or label may be) a new
    // task goes to the default list, as with no folder at all; an existing
    // one is saved in the list it was read from.
    return tasks.saveRecord(objectAs<Task>(record), folderOfKind<TaskList>(save.folder),
                            save.optParams, save.isNew);
}

std::optional<Record> AdapterSlot<BVTask>::savedRecord(const BVTask& tasks) {
    // The saved task is read back from the adapter through m_currentTask().
    return asRecord(tasks.m_currentTask());
}

bool AdapterSlot<BVTask>::setField(BVTask& tasks, Record& record, const std::string& name,
                                   const std::optional<std::string>& value,
                                   const std::optional<std::string>& type, bool) {
    // New and existing tasks use the same setter, with the field type passed on.
    return tasks.setFieldData(objectAs<Task>(record), name, value, type);
}

std::optional<std::string> AdapterSlot<BVTask>::field(BVTask& tasks, const Record& record,
                                                      const std::string& name,
                                                      const std::optional<std::string>& type) {
    // The field type is passed on so the adapter can choose a variant of the field.
    return tasks.getFieldData(objectAs<Task>(record), name, type);
}

}  // namespace brisvane
