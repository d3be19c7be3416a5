// The folder half of the engine's cursor: walking a type's folders, opening
// one by its ID, and the operations on the current folder as a whole.
#include "engine/bv_funcs.h"
#include "engine/engine_errors.h"
#include "platform/syslog/syslog.h"

namespace brisvane {

namespace {

using namespace engine_errors;
using systemlog::syslogLine;

}  // namespace

std::optional<std::string> BVFuncs::getFirstFolder(const std::string& folderType) {
    syslogLine("Entered BVFuncs::getFirstFolder");
    syslogLine("Clearing existing error");
    clearError();
    return guarded(
        label::kGetFirstFolder, errorAnswer(),
        [&]() -> std::optional<std::string> {
            syslogLine("Entered try. Checking authentication state");
            if (!signedInFor(label::kGetFirstFolder)) {
                syslogLine("ERROR - Authentication state is invalid. Returning !!ERROR!!");
                return errorAnswer();
            }
            resetStateFlags();
            const auto kind = folderKindIgnoringCase(folderType);
            if (!kind) {
                setError(kInvalidWalkFolderTypeMessage, kInvalidType, label::kGetFirstFolder);
                return errorAnswer();
            }
            return firstFetchedFolder(*kind);
        },
        [&] {
            syslogLine("EXCEPTION");
            syslogLine(lastError_->Message());
        });
}

// The contacts branch reports its steps to the system log.
std::optional<std::string> BVFuncs::firstFetchedFolder(ServiceKind kind) {
    const bool traced = kind == ServiceKind::Contact;
    const auto trace = [traced](std::string_view line) {
        if (traced) syslogLine(line);
    };
    trace("GetFirstFolder - CONTACTS");
    trace("Resetting lists");
    resetLists();
    trace("Calling getFolderList in the Contact Handler object");
    fetchFolderList(kind);
    auto answer = withFolderList(kind, [&](const auto& list) -> std::optional<std::string> {
        if (!list || list->empty()) {
            trace("Error with m_foldersContact");
            if (list) return endAnswer();  // the current folder stays as it was
            trace("m_foldersContact is nil");
            copyError(*adapter(kind).lastError());
            return errorAnswer();
        }
        trace("m_foldersContact is not nil and has more than 0 contacts");
        m_objCurrentFolder_ = Folder(list->front());
        m_intFolderIdx_ = 0;
        m_strFolderType_ = std::string(typeName(kind));
        return folderId(*m_objCurrentFolder_);
    });
    trace("Done with GetFirstFolder - CONTACTS");
    return answer;
}

void BVFuncs::fetchFolderList(ServiceKind kind) {
    switch (kind) {
        case ServiceKind::Mail:
            m_foldersMail_ = mailHandler_->getFolderList();
            break;
        case ServiceKind::Calendar:
            m_foldersCalendar_ = calHandler_->getFolderList();
            break;
        case ServiceKind::Contact:
            m_foldersContact_ = cntctHandler_->getFolderList();
            break;
        case ServiceKind::Task:
            m_foldersTask_ = taskHandler_->getFolderList();
            break;
    }
}

std::optional<std::string> BVFuncs::getNextFolder() {
    clearError();
    return guarded(label::kGetNextFolder, errorAnswer(), [&]() -> std::optional<std::string> {
        if (!signedInFor(label::kGetNextFolder)) return errorAnswer();
        resetStateFlags();
        const auto kind = m_strFolderType_ ? folderKindIgnoringCase(*m_strFolderType_)
                                           : std::optional(ServiceKind::Mail);
        if (!kind) {
            setError(kInvalidWalkFolderTypeMessage, kInvalidType, label::kGetNextFolder);
            return errorAnswer();
        }
        return withFolderList(*kind, [&](const auto& list) -> std::optional<std::string> {
            if (!list) {
                setError(kNoFoldersAcquiredMessage, kNothingCurrent, label::kGetNextFolder);
                return errorAnswer();
            }
            if (m_intFolderIdx_ + 1 >= static_cast<int64_t>(list->size())) return endAnswer();
            m_objCurrentFolder_ = Folder(list->at(m_intFolderIdx_ + 1));
            ++m_intFolderIdx_;
            return folderId(*m_objCurrentFolder_);
        });
    });
}

bool BVFuncs::openFolder(const std::string& folderId,
                         const std::optional<std::string>& folderType) {
    clearError();
    return guarded(label::kOpenFolder, false, [&] {
        if (!signedInFor(label::kOpenFolder)) return false;
        if (!folderType || folderType->empty()) {
            setError(kEmptyFolderTypeMessage, kEmptyType, label::kOpenFolder);
            return false;
        }
        resetStateFlags();
        const auto kind = folderKind(*lowercased(folderType));
        auto opened = kind ? openFolderOfKind(*kind, folderId) : std::nullopt;
        if (!opened) {
            setError(kInvalidFolderIdMessage, kInvalidId, label::kOpenFolder);
            return false;
        }
        m_strFolderType_ = std::string(typeName(*kind));
        // An opened calendar is a Calendar, served by the by-identifier variants.
        m_bOpenedCalendar_ = *kind == ServiceKind::Calendar;
        m_objCurrentFolder_ = std::move(opened);
        return true;
    });
}

// An adapter that raises has opened nothing: the caller reports the ID as
// invalid, like one the service does not know.
std::optional<Folder> BVFuncs::openFolderOfKind(ServiceKind kind, const std::string& folderId) {
    const auto asFolder = [](auto opened) -> std::optional<Folder> {
        if (!opened) return std::nullopt;
        return Folder(std::move(*opened));
    };
    try {
        switch (kind) {
            case ServiceKind::Mail:
                return asFolder(mailHandler_->openFolder(folderId));
            case ServiceKind::Calendar:
                return asFolder(calHandler_->openFolder(folderId));
            case ServiceKind::Contact:
                return asFolder(cntctHandler_->openFolder(folderId));
            case ServiceKind::Task:
                return asFolder(taskHandler_->openFolder(folderId));
        }
    } catch (...) {
    }
    return std::nullopt;
}

bool BVFuncs::hasCurrentFolder(std::string_view label) {
    if (m_objCurrentFolder_) return true;
    setError(kNoFolderOpenedMessage, kNothingCurrent, label);
    return false;
}

std::optional<ServiceKind> BVFuncs::currentFolderKind() {
    const auto kind = folderKind(lowercased(m_strFolderType_).value_or(""));
    if (!kind) setError(kInvalidFolderTypeMessage, kInvalidType, m_strFolderType_.value_or(""));
    return kind;
}

int64_t BVFuncs::getRecordCount() {
    clearError();
    return guarded(label::kGetRecordCount, int64_t{-1}, [&]() -> int64_t {
        if (!signedInFor(label::kGetRecordCount)) return -1;
        if (!m_objCurrentFolder_) return countOfLastAllRecords();
        const auto kind = currentFolderKind();
        if (!kind) return -1;
        const int64_t count = countInCurrentFolder(*kind);
        if (count < 0) copyError(*adapter(*kind).lastError());
        return count;
    });
}

// Without a folder the count is that of the list the last getAllRecords kept
// for the folder type as stored.
int64_t BVFuncs::countOfLastAllRecords() {
    const std::string type = m_strFolderType_.value_or("");
    const auto kind = recordKind(type);
    if (kind) {
        const auto length = withRecordList(*kind, [](const auto& list) -> std::optional<int64_t> {
            if (!list) return std::nullopt;
            return static_cast<int64_t>(list->size());
        });
        if (length) return *length;
    }
    setError(kNoFolderOpenedMessage, kNothingCurrent, label::kGetRecordCount);
    return -1;
}

// Only the mail count honours the filter.
int64_t BVFuncs::countInCurrentFolder(ServiceKind kind) {
    const Folder& folder = *m_objCurrentFolder_;
    switch (kind) {
        case ServiceKind::Calendar: {
            if (const auto* entry = std::get_if<rest::calendar::CalendarListEntry>(&folder)) {
                return calHandler_->getCount(entry->identifier().value_or(""));
            }
            const auto& calendar = objectAs<rest::calendar::Calendar>(folder);
            return calHandler_->getCount(calendar.identifier().value_or(""));
        }
        case ServiceKind::Mail:
            return mailHandler_->getCount(objectAs<rest::gmail::Label>(folder),
                                          filterToken(filter_));
        case ServiceKind::Contact:
            return cntctHandler_->getCount(objectAs<rest::people::ContactGroup>(folder));
        case ServiceKind::Task:
            return taskHandler_->getCount(objectAs<rest::tasks::TaskList>(folder));
    }
    return -1;
}

std::optional<std::string> BVFuncs::getFolderProperty(const std::string& propName) {
    clearError();
    return guarded(label::kGetFolderProperty, errorAnswer(), [&]() -> std::optional<std::string> {
        if (!signedInFor(label::kGetFolderProperty)) return errorAnswer();
        if (!hasCurrentFolder(label::kGetFolderProperty)) return errorAnswer();
        const auto kind = currentFolderKind();
        if (!kind) return errorAnswer();
        auto property = propertyOfCurrentFolder(*kind, propName);
        if (property == kErrorAnswer) copyError(*adapter(*kind).lastError());
        return property;
    });
}

std::optional<std::string> BVFuncs::propertyOfCurrentFolder(ServiceKind kind,
                                                            const std::string& propName) {
    const Folder& folder = *m_objCurrentFolder_;
    switch (kind) {
        case ServiceKind::Calendar:
            if (m_bOpenedCalendar_) {
                return calHandler_->getCalFolderProperty(objectAs<rest::calendar::Calendar>(folder),
                                                         propName);
            }
            return calHandler_->getFolderProperty(
                objectAs<rest::calendar::CalendarListEntry>(folder), propName);
        case ServiceKind::Mail:
            return mailHandler_->getFolderProperty(objectAs<rest::gmail::Label>(folder), propName);
        case ServiceKind::Contact:
            return cntctHandler_->getFolderProperty(objectAs<rest::people::ContactGroup>(folder),
                                                    propName);
        case ServiceKind::Task:
            return taskHandler_->getFolderProperty(objectAs<rest::tasks::TaskList>(folder),
                                                   propName);
    }
    return errorAnswer();
}

bool BVFuncs::clearDeletedRecords() {
    clearError();
    return guarded(label::kClearDeletedRecords, false, [&] {
        if (!signedInFor(label::kClearDeletedRecords)) return false;
        if (!hasCurrentFolder(label::kClearDeletedRecords)) return false;
        const auto kind = currentFolderKind();
        if (!kind) return false;
        if (clearDeletedRecordsOf(*kind)) return true;
        copyError(*adapter(*kind).lastError());
        return false;
    });
}

bool BVFuncs::clearDeletedRecordsOf(ServiceKind kind) {
    switch (kind) {
        case ServiceKind::Calendar:
            return calHandler_->clearDeletedRecords();
        case ServiceKind::Mail:
            return mailHandler_->clearDeletedRecords();
        case ServiceKind::Contact:
            return cntctHandler_->clearDeletedRecords();
        case ServiceKind::Task:
            return taskHandler_->clearDeletedRecords();
    }
    return false;
}

bool BVFuncs::newFolder(const std::string& name) {
    clearError();
    return guarded(label::kNewFolder, false, [&] {
        if (!signedInFor(label::kNewFolder)) return false;
        if (!hasCurrentFolder(label::kNewFolder)) return false;
        const auto kind = currentFolderKind();
        if (!kind) return false;
        if (newFolderUnderCurrent(*kind, name)) return true;
        copyError(*adapter(*kind).lastError());
        return false;
    });
}

// The new folder does not become current; the adapter keeps the current one
// as its parent.
bool BVFuncs::newFolderUnderCurrent(ServiceKind kind, const std::string& name) {
    const Folder& folder = *m_objCurrentFolder_;
    switch (kind) {
        case ServiceKind::Calendar:
            if (m_bOpenedCalendar_) {
                return calHandler_->newCalFolder(objectAs<rest::calendar::Calendar>(folder), name);
            }
            return calHandler_->newFolder(objectAs<rest::calendar::CalendarListEntry>(folder),
                                          name);
        case ServiceKind::Mail:
            return mailHandler_->newFolder(objectAs<rest::gmail::Label>(folder), name);
        case ServiceKind::Contact:
            return cntctHandler_->newFolder(objectAs<rest::people::ContactGroup>(folder), name);
        case ServiceKind::Task:
            return taskHandler_->newFolder(objectAs<rest::tasks::TaskList>(folder), name);
    }
    return false;
}

}  // namespace brisvane
