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
        label::kGetFirstFolder, answers::error(),
        [&]() -> std::optional<std::string> {
            syslogLine("Entered try. Checking authentication state");
            if (!signedInFor(label::kGetFirstFolder)) {
                syslogLine("ERROR - Authentication state is invalid. Returning !!ERROR!!");
                return answers::error();
            }
            resetStateFlags();
            const auto kind = folderKindIgnoringCase(folderType);
            if (!kind) {
                setError(kInvalidWalkFolderTypeMessage, kInvalidType, label::kGetFirstFolder);
                return answers::error();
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
    return withAdapter(kind, [&](auto access) -> std::optional<std::string> {
        constexpr bool traced = decltype(access)::Slot::kTracesFolderWalk;
        const auto trace = [](std::string_view line) {
            if (traced) syslogLine(line);
        };
        trace("GetFirstFolder - CONTACTS");
        trace("Resetting lists");
        resetLists();
        trace("Calling getFolderList in the Contact Handler object");
        if (traced) renewal_->announceRefreshes();
        access.folders = access.adapter.getFolderList(std::nullopt);
        // A list whose wait ran out failed: it is no list, not an empty one.
        if (requestTimedOut()) access.folders.reset();
        const auto& list = access.folders;
        std::optional<std::string> answer;
        if (!list || list->empty()) {
            trace("Error with m_foldersContact");
            if (list) {
                answer = answers::end();  // the current folder stays as it was
            } else {
                trace("m_foldersContact is nil");
                copyError(*access.adapter.lastError());
                answer = answers::error();
            }
        } else {
            trace("m_foldersContact is not nil and has more than 0 contacts");
            m_objCurrentFolder_ = Folder(list->front());
            m_intFolderIdx_ = 0;
            m_strFolderType_ = std::string(typeName(kind));
            answer = folderId(*m_objCurrentFolder_);
        }
        trace("Done with GetFirstFolder - CONTACTS");
        return answer;
    });
}

std::optional<std::string> BVFuncs::getNextFolder() {
    clearError();
    return guarded(label::kGetNextFolder, answers::error(), [&]() -> std::optional<std::string> {
        if (!signedInFor(label::kGetNextFolder)) return answers::error();
        resetStateFlags();
        const auto kind = m_strFolderType_ ? folderKindIgnoringCase(*m_strFolderType_)
                                           : std::optional(ServiceKind::Mail);
        if (!kind) {
            setError(kInvalidWalkFolderTypeMessage, kInvalidType, label::kGetNextFolder);
            return answers::error();
        }
        return withAdapter(*kind, [&](auto access) -> std::optional<std::string> {
            const auto& list = access.folders;
            if (!list) {
                setError(kNoFoldersAcquiredMessage, kNothingCurrent, label::kGetNextFolder);
                return answers::error();
            }
            if (m_intFolderIdx_ + 1 >= static_cast<int64_t>(list->size())) return answers::end();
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
        leaveCurrentFolder();
        if (!folderType || folderType->empty()) {
            setError(kEmptyFolderTypeMessage, kEmptyType, label::kOpenFolder);
            return false;
        }
        resetStateFlags();
        const auto kind = folderKind(*lowercased(folderType));
        auto opened = kind ? openFolderOfKind(*kind, folderId) : std::nullopt;
        if (!opened) {
            // An ID whose request went unanswered or failed otherwise than
            // for want of such a folder is not known to be invalid.
            if (!requestTimedOut() && lastError_->Code() == 0)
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

// Whatever an open comes to, the folder opened before is no longer the
// script's: after a failed open nothing is created, listed or saved in it,
// and the record started in it is new no longer. The lists, the index and
// the folder type stay, so a folder walk goes on as after any open.
void BVFuncs::leaveCurrentFolder() {
    m_objCurrentFolder_.reset();
    m_bOpenedCalendar_ = false;
    endNewRecord();
}

// An adapter that raises has opened nothing: the caller reports the ID as
// invalid, like one the service does not know. Any other failure of the
// adapter is the open's, as everywhere else: the adapter's record is kept.
std::optional<Folder> BVFuncs::openFolderOfKind(ServiceKind kind, const std::string& folderId) {
    try {
        return withAdapter(kind, [&](auto access) -> std::optional<Folder> {
            auto opened = access.adapter.openFolder(folderId);
            if (opened) return Folder(std::move(*opened));
            keepOpenFailure(*access.adapter.lastError());
            return std::nullopt;
        });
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
        return withAdapter(*kind, [&](auto access) -> int64_t {
            using Slot = typename decltype(access)::Slot;
            // Only the mail count honours the filter.
            const int64_t count =
                Slot::count(access.adapter, *m_objCurrentFolder_, filterToken(filter_));
            if (count < 0) copyError(*access.adapter.lastError());
            return count;
        });
    });
}

// Without a folder the count is that of the list the last getAllRecords kept
// for the folder type as stored. A list a folder's walk kept is that folder's:
// after a failed open it is counted no more than the folder is.
int64_t BVFuncs::countOfLastAllRecords() {
    const std::string type = m_strFolderType_.value_or("");
    const auto kind = recordKind(type);
    if (kind && m_bListedWithoutFolder_) {
        const auto length = withAdapter(*kind, [](auto access) -> std::optional<int64_t> {
            const auto& list = access.records;
            if (!list) return std::nullopt;
            return static_cast<int64_t>(list->size());
        });
        if (length) return *length;
    }
    setError(kNoFolderOpenedMessage, kNothingCurrent, label::kGetRecordCount);
    return -1;
}

std::optional<std::string> BVFuncs::getFolderProperty(const std::string& propName) {
    clearError();
    return guarded(label::kGetFolderProperty, answers::error(),
                   [&]() -> std::optional<std::string> {
                       if (!signedInFor(label::kGetFolderProperty)) return answers::error();
                       if (!hasCurrentFolder(label::kGetFolderProperty)) return answers::error();
                       const auto kind = currentFolderKind();
                       if (!kind) return answers::error();
                       return withAdapter(*kind, [&](auto access) -> std::optional<std::string> {
                           using Slot = typename decltype(access)::Slot;
                           auto property =
                               Slot::folderProperty(access.adapter, *m_objCurrentFolder_, propName);
                           if (answers::isError(property)) copyError(*access.adapter.lastError());
                           return property;
                       });
                   });
}

bool BVFuncs::clearDeletedRecords() {
    clearError();
    return guarded(label::kClearDeletedRecords, false, [&] {
        if (!signedInFor(label::kClearDeletedRecords)) return false;
        if (!hasCurrentFolder(label::kClearDeletedRecords)) return false;
        const auto kind = currentFolderKind();
        if (!kind) return false;
        return withAdapter(*kind, [&](auto access) {
            if (access.adapter.clearDeletedRecords()) return true;
            copyError(*access.adapter.lastError());
            return false;
        });
    });
}

bool BVFuncs::newFolder(const std::string& name) {
    clearError();
    return guarded(label::kNewFolder, false, [&] {
        if (!signedInFor(label::kNewFolder)) return false;
        if (!hasCurrentFolder(label::kNewFolder)) return false;
        const auto kind = currentFolderKind();
        if (!kind) return false;
        // The new folder does not become current; the adapter keeps the
        // current one as its parent.
        return withAdapter(*kind, [&](auto access) {
            using Slot = typename decltype(access)::Slot;
            if (Slot::newFolder(access.adapter, *m_objCurrentFolder_, name)) return true;
            copyError(*access.adapter.lastError());
            return false;
        });
    });
}

}  // namespace brisvane
