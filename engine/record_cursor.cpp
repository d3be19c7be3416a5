// The record half of the engine's cursor: listing the records of the current
// folder or of a whole service, and walking them.
#include "engine/bv_funcs.h"
#include "engine/engine_errors.h"
#include "engine/post_filters.h"

namespace brisvane {

namespace {

using namespace engine_errors;

template <class View>
bool isEmpty(const ObjectList<View>& list) {
    return !list || list->empty();
}

// The calendar and contacts services honour little of a filter, so their
// lists are narrowed again here while one is set.
void postFilter(const FilterState& filter, const std::string& token,
                ObjectList<rest::calendar::Event>& events) {
    if (!token.empty() && !isEmpty(events)) events = applyCalendarFilter(filter, *events);
}
void postFilter(const FilterState& filter, const std::string& token,
                ObjectList<rest::people::Person>& people) {
    if (!token.empty() && !isEmpty(people)) people = applyContactFilter(filter, *people);
}

}  // namespace

std::optional<std::string> BVFuncs::getAllRecords(const std::string& recordType) {
    clearError();
    return guarded(label::kGetAllRecords, errorAnswer(), [&]() -> std::optional<std::string> {
        if (!signedInFor(label::kGetAllRecords)) return errorAnswer();
        const std::string token = filterToken(filter_);
        const auto kind = recordKind(*lowercased(recordType));
        if (!kind) {
            setError(kEmptyRecordTypeMessage, kEmptyType, label::kGetAllRecords);
            return errorAnswer();
        }
        listAllRecords(*kind, token);
        m_objCurrentFolder_.reset();
        m_intRecordIdx_ = 0;
        if (!hasRecords(*kind)) {
            m_objCurrentRecord_.reset();
            return endAnswer();
        }
        m_strRecordType_ = m_strFolderType_ = std::string(typeName(*kind));
        return moveToRecord(*kind, 0);
    });
}

std::optional<std::string> BVFuncs::getFirstRecord() {
    clearError();
    return guarded(label::kGetFirstRecord, errorAnswer(), [&]() -> std::optional<std::string> {
        if (!signedInFor(label::kGetFirstRecord)) return errorAnswer();
        if (!hasCurrentFolder(label::kGetFirstRecord)) return errorAnswer();
        const std::string token = filterToken(filter_);
        const auto kind = currentFolderKind();
        if (!kind) return errorAnswer();
        listRecordsOfCurrentFolder(*kind, token);
        m_intRecordIdx_ = 0;
        // A list request that failed reads as an empty folder; the adapter
        // keeps the reason.
        if (!hasRecords(*kind)) {
            m_objCurrentRecord_.reset();
            return endAnswer();
        }
        m_strRecordType_ = std::string(typeName(*kind));
        return moveToRecord(*kind, 0);
    });
}

std::optional<std::string> BVFuncs::getNextRecord() {
    clearError();
    return guarded(label::kGetNextRecord, errorAnswer(), [&]() -> std::optional<std::string> {
        if (!signedInFor(label::kGetNextRecord)) return errorAnswer();
        // The list of the folder type, whether or not a folder is current.
        const auto kind = currentFolderKind();
        if (!kind) return errorAnswer();
        const int64_t length = withRecordList(*kind, [](const auto& list) {
            return list ? static_cast<int64_t>(list->size()) : int64_t{0};
        });
        if (m_intRecordIdx_ >= length - 1) return endAnswer();
        ++m_intRecordIdx_;
        return moveToRecord(*kind, m_intRecordIdx_);
    });
}

bool BVFuncs::hasRecords(ServiceKind kind) {
    return withRecordList(kind, [](const auto& list) { return !isEmpty(list); });
}

std::optional<std::string> BVFuncs::moveToRecord(ServiceKind kind, int64_t index) {
    m_objCurrentRecord_ = withRecordList(kind, [&](const auto& list) {
        return recordToWalkTo(list->at(static_cast<size_t>(index)));
    });
    if (!m_objCurrentRecord_) return errorAnswer();
    return recordId(*m_objCurrentRecord_);
}

// A list holds message stubs (IDs only): the walk opens the message itself.
std::optional<Record> BVFuncs::recordToWalkTo(const rest::gmail::Message& listed) {
    const auto messageId = listed.identifier();
    if (!messageId) throw std::invalid_argument("The message list holds a message without an id.");
    auto message = mailHandler_->openRecord(*messageId);
    if (!message) {
        copyError(*mailHandler_->lastError());
        return std::nullopt;
    }
    return Record(std::move(*message));
}

void BVFuncs::listRecordsOfCurrentFolder(ServiceKind kind, const std::string& token) {
    const Folder& folder = *m_objCurrentFolder_;
    switch (kind) {
        case ServiceKind::Calendar:
            m_recordsCalendar_ =
                m_bOpenedCalendar_
                    ? calHandler_->getCalRecordList(objectAs<rest::calendar::Calendar>(folder),
                                                    token)
                    : calHandler_->getRecordList(
                          objectAs<rest::calendar::CalendarListEntry>(folder), token);
            postFilter(filter_, token, m_recordsCalendar_);
            break;
        case ServiceKind::Mail:
            m_recordsMail_ =
                mailHandler_->getRecordList(objectAs<rest::gmail::Label>(folder), token);
            break;
        case ServiceKind::Contact:
            m_recordsContact_ =
                cntctHandler_->getRecordList(objectAs<rest::people::ContactGroup>(folder), token);
            postFilter(filter_, token, m_recordsContact_);
            break;
        case ServiceKind::Task:
            m_recordsTask_ =
                taskHandler_->getRecordList(objectAs<rest::tasks::TaskList>(folder), token);
            break;
    }
}

void BVFuncs::listAllRecords(ServiceKind kind, const std::string& token) {
    switch (kind) {
        case ServiceKind::Calendar:
            listAllEvents(token);
            break;
        case ServiceKind::Mail:
            m_recordsMail_ = mailHandler_->getRecordList(std::nullopt, token);
            break;
        case ServiceKind::Contact:
            m_recordsContact_ = cntctHandler_->getAllRecords();
            postFilter(filter_, token, m_recordsContact_);
            break;
        case ServiceKind::Task:
            m_recordsTask_ = taskHandler_->getRecordList(std::nullopt, token);
            break;
    }
}

// The events of every calendar in calendar-list order. Without calendars the
// list is empty rather than the one an earlier walk left.
void BVFuncs::listAllEvents(const std::string& token) {
    std::vector<rest::calendar::Event> events;
    const auto calendars = calHandler_->getFolderList(token);
    for (const rest::calendar::CalendarListEntry& calendar :
         calendars.value_or(std::vector<rest::calendar::CalendarListEntry>{})) {
        const auto listed = calHandler_->getRecordList(calendar, token);
        if (listed) events.insert(events.end(), listed->begin(), listed->end());
    }
    m_recordsCalendar_ = std::move(events);
    postFilter(filter_, token, m_recordsCalendar_);
}

}  // namespace brisvane
