// Each adapter's slot: how the cursor's operations are asked of that adapter
// in the forms its service needs. The named exceptions live here and nowhere
// else: the mail count honours the filter and a mail walk opens each message
// in full; a mail being composed has forms of its own; a calendar is either a
// calendar-list entry or one opened by its identifier, whichever the engine
// holds; the contacts list without a folder is the all-records list; the
// calendar and contacts services honour little of a filter, so their lists
// are narrowed again here.
#pragma once

#include <string_view>

#include "engine/adapter_seam.h"
#include "services/calendar/bv_cal.h"
#include "services/contacts/bv_contact.h"
#include "services/mail/bv_mail.h"
#include "services/tasks/bv_task.h"

namespace brisvane {

// The trace lines newRecord writes for a record of the adapter's kind.
struct NewRecordTrace {
    std::string_view creating;
    bool reportsCreated;
};

template <>
struct AdapterSlot<BVMail> {
    static constexpr ServiceKind kKind = ServiceKind::Mail;
    static constexpr bool kTracesFolderWalk = false;
    static constexpr NewRecordTrace kNewRecordTrace{"New MailCore record", true};
    using FolderView = rest::gmail::Label;
    using RecordView = rest::gmail::Message;

    static int64_t count(BVMail& mail, const Folder& folder, const std::string& filterToken);
    static std::optional<std::string> folderProperty(BVMail& mail, const Folder& folder,
                                                     const std::string& name);
    static bool newFolder(BVMail& mail, const Folder& parent, const std::string& name);
    static ObjectList<RecordView> recordList(BVMail& mail, const Folder& folder,
                                             const std::string& filterToken);
    static ObjectList<RecordView> allRecords(BVMail& mail, const std::string& filterToken);
    static void narrow(const FilterState&, const std::string&, ObjectList<RecordView>&) {}
    // A list holds message stubs (IDs only): the walk opens the message itself,
    // reading the next ones ahead.
    static std::optional<Record> walkTo(BVMail& mail, const std::vector<RecordView>& listed,
                                        size_t index);
    // A new mail is composed with the adapter's builder.
    static std::optional<Record> newRecord(BVMail& mail, PluginLogger* traceLog);
    static std::optional<std::string> save(BVMail& mail, Record& record, const SaveContext& save);
    static std::optional<Record> savedRecord(const BVMail& mail);
    static bool setField(BVMail& mail, Record& record, const std::string& name,
                         const std::optional<std::string>& value,
                         const std::optional<std::string>& type, bool isNew);
    // Reading a field of a mail takes the message's form; a mail being
    // composed has none, and the read is refused under the field's name.
    static std::optional<std::string> field(BVMail& mail, const Record& record,
                                            const std::string& name,
                                            const std::optional<std::string>& type);
};

template <>
struct AdapterSlot<BVCal> {
    static constexpr ServiceKind kKind = ServiceKind::Calendar;
    static constexpr bool kTracesFolderWalk = false;
    static constexpr NewRecordTrace kNewRecordTrace{"New calendar record", false};
    using FolderView = rest::calendar::CalendarListEntry;
    using RecordView = rest::calendar::Event;

    static int64_t count(BVCal& cal, const Folder& folder, const std::string& filterToken);
    static std::optional<std::string> folderProperty(BVCal& cal, const Folder& folder,
                                                     const std::string& name);
    static bool newFolder(BVCal& cal, const Folder& parent, const std::string& name);
    static ObjectList<RecordView> recordList(BVCal& cal, const Folder& folder,
                                             const std::string& filterToken);
    // The events of every calendar in calendar-list order.
    static ObjectList<RecordView> allRecords(BVCal& cal, const std::string& filterToken);
    static void narrow(const FilterState& filter, const std::string& filterToken,
                       ObjectList<RecordView>& events);
    static std::optional<Record> walkTo(BVCal&, const std::vector<RecordView>& listed,
                                        size_t index) {
        return Record(listed.at(index));
    }
    static std::optional<Record> newRecord(BVCal& cal, PluginLogger* traceLog);
    static std::optional<std::string> save(BVCal& cal, Record& record, const SaveContext& save);
    static std::optional<Record> savedRecord(const BVCal& cal);
    static bool setField(BVCal& cal, Record& record, const std::string& name,
                         const std::optional<std::string>& value,
                         const std::optional<std::string>& type, bool isNew);
    static std::optional<std::string> field(BVCal& cal, const Record& record,
                                            const std::string& name,
                                            const std::optional<std::string>& type);
};

template <>
struct AdapterSlot<BVContact> {
    static constexpr ServiceKind kKind = ServiceKind::Contact;
    static constexpr bool kTracesFolderWalk = true;
    static constexpr NewRecordTrace kNewRecordTrace{"New contact record", true};
    using FolderView = rest::people::ContactGroup;
    using RecordView = rest::people::Person;

    static int64_t count(BVContact& contacts, const Folder& folder, const std::string& filterToken);
    static std::optional<std::string> folderProperty(BVContact& contacts, const Folder& folder,
                                                     const std::string& name);
    static bool newFolder(BVContact& contacts, const Folder& parent, const std::string& name);
    static ObjectList<RecordView> recordList(BVContact& contacts, const Folder& folder,
                                             const std::string& filterToken);
    static ObjectList<RecordView> allRecords(BVContact& contacts, const std::string& filterToken);
    static void narrow(const FilterState& filter, const std::string& filterToken,
                       ObjectList<RecordView>& people);
    static std::optional<Record> walkTo(BVContact&, const std::vector<RecordView>& listed,
                                        size_t index) {
        return Record(listed.at(index));
    }
    static std::optional<Record> newRecord(BVContact& contacts, PluginLogger* traceLog);
    static std::optional<std::string> save(BVContact& contacts, Record& record,
                                           const SaveContext& save);
    static std::optional<Record> savedRecord(const BVContact& contacts);
    static bool setField(BVContact& contacts, Record& record, const std::string& name,
                         const std::optional<std::string>& value,
                         const std::optional<std::string>& type, bool isNew);
    static std::optional<std::string> field(BVContact& contacts, const Record& record,
                                            const std::string& name,
                                            const std::optional<std::string>& type);
};

template <>
struct AdapterSlot<BVTask> {
    static constexpr ServiceKind kKind = ServiceKind::Task;
    static constexpr bool kTracesFolderWalk = false;
    static constexpr NewRecordTrace kNewRecordTrace{"New task record", true};
    using FolderView = rest::tasks::TaskList;
    using RecordView = rest::tasks::Task;

    static int64_t count(BVTask& tasks, const Folder& folder, const std::string& filterToken);
    static std::optional<std::string> folderProperty(BVTask& tasks, const Folder& folder,
                                                     const std::string& name);
    static bool newFolder(BVTask& tasks, const Folder& parent, const std::string& name);
    static ObjectList<RecordView> recordList(BVTask& tasks, const Folder& folder,
                                             const std::string& filterToken);
    static ObjectList<RecordView> allRecords(BVTask& tasks, const std::string& filterToken);
    static void narrow(const FilterState&, const std::string&, ObjectList<RecordView>&) {}
    static std::optional<Record> walkTo(BVTask&, const std::vector<RecordView>& listed,
                                        size_t index) {
        return Record(listed.at(index));
    }
    static std::optional<Record> newRecord(BVTask& tasks, PluginLogger* traceLog);
    static std::optional<std::string> save(BVTask& tasks, Record& record, const SaveContext& save);
    static std::optional<Record> savedRecord(const BVTask& tasks);
    static bool setField(BVTask& tasks, Record& record, const std::string& name,
                         const std::optional<std::string>& value,
                         const std::optional<std::string>& type, bool isNew);
    static std::optional<std::string> field(BVTask& tasks, const Record& record,
                                            const std::string& name,
                                            const std::optional<std::string>& type);
};

static_assert(FilledSlot<BVMail>);
static_assert(FilledSlot<BVCal>);
static_assert(FilledSlot<BVContact>);
static_assert(FilledSlot<BVTask>);

}  // namespace brisvane
