// One record at a time: opening by ID, starting a new record, deleting,
// saving, and reading and writing a field of the current record.
#include <stdexcept>

#include "common/traced_function.h"
#include "engine/bv_funcs.h"
#include "engine/engine_errors.h"
#include "platform/rest/url_template.h"
#include "platform/text/objc.h"

namespace brisvane {

namespace {

using namespace engine_errors;
using rest::calendar::Event;
using rest::gmail::Message;
using rest::people::Person;
using rest::tasks::Task;

void traceLine(PluginLogger* traceLog, const std::string& line) {
    if (traceLog) traceLog->WriteLine(line);
}

// The modules newRecord takes by name; "drive" is taken and then refused.
bool isModuleName(const std::string& module) {
    return module == "mail" || module == "calendar" || module == "contact" || module == "task" ||
           module == "drive";
}

// A record that has no ID yet (a mail being composed, a person, an event
// or a task started by newRecord) has never been saved.
bool neverSaved(const Record& record) {
    const std::optional<std::string> id = recordId(record);
    return !id || id->empty();
}

}  // namespace

bool BVFuncs::openRecord(const std::string& recordId,
                         const std::optional<std::string>& recordType) {
    clearError();
    return guarded(label::kOpenRecord, false, [&] {
        if (!signedInFor(label::kOpenRecord)) return false;
        endNewRecord();
        if (!recordType || recordType->empty()) {
            setError(kEmptyRecordTypeMessage, kEmptyType, label::kOpenRecord);
            return false;
        }
        const auto kind = recordKind(*lowercased(recordType));
        if (kind) {
            // Whatever the open comes to, the record opened before is no
            // longer the script's: after a failed open, field writes and a
            // save must find no record rather than write into that one.
            m_objCurrentRecord_.reset();
        }
        auto opened = kind ? openRecordOfKind(*kind, recordId) : std::nullopt;
        if (!opened) {
            // An ID whose request went unanswered or failed otherwise than
            // for want of such a record is not known to be invalid.
            if (!requestTimedOut() && lastError_->Code() == 0)
                setError(kInvalidRecordIdMessage, kInvalidId, label::kOpenRecord);
            return false;
        }
        m_strRecordType_ = std::string(typeName(*kind));
        m_objCurrentRecord_ = std::move(opened);
        return true;
    });
}

std::optional<Record> BVFuncs::openRecordOfKind(ServiceKind kind, const std::string& recordId) {
    return withAdapter(kind, [&](auto access) -> std::optional<Record> {
        auto opened = access.adapter.openRecord(recordId);
        if (opened) return Record(std::move(*opened));
        keepOpenFailure(*access.adapter.lastError());
        return std::nullopt;
    });
}

bool BVFuncs::newRecord(const std::optional<std::string>& module, PluginLogger* traceLog) {
    const TracedFunction traced(traceLog, "newRecord");
    clearError();
    traceLine(traceLog, "Checking if plugin is authenticated");
    return guarded(
        label::kNewRecord, false, [&] { return makeNewRecord(module, traceLog); },
        [&] {
            traceLine(traceLog, "Exception!");
            traceLine(traceLog, lastError_->Message());
        });
}

bool BVFuncs::makeNewRecord(const std::optional<std::string>& module, PluginLogger* traceLog) {
    if (!signedInFor(label::kNewRecord)) {
        traceLine(traceLog, "Returning Plugin is not authenticated.");
        return false;
    }
    if (!m_objCurrentFolder_) {
        setError(kNoFolderOpenedMessage, kNothingCurrent, label::kNewRecord);
        traceLine(traceLog, "Returning No folder currently opened.");
        return false;
    }
    traceLine(traceLog, "Checking if module had been specified");
    const auto lowerModule = lowercased(module);
    if (lowerModule && isModuleName(*lowerModule)) {
        traceLine(traceLog, "Module specified, setting type");
        m_strRecordType_ = lowerModule;
    } else {
        traceLine(traceLog, "Module not specified, setting type as default type for folder");
        m_strRecordType_ = lowercased(m_strFolderType_);
    }
    traceLine(traceLog, "Creating new record");
    const auto kind = folderKind(m_strRecordType_.value_or(""));
    if (!kind) {
        setError(kInvalidRecordTypeMessage, kInvalidType, m_strRecordType_.value_or(""));
        traceLine(traceLog, "Error!");
        traceLine(traceLog, lastError_->Message());
        return false;
    }
    return withAdapter(*kind, [&](auto access) {
        using Slot = typename decltype(access)::Slot;
        traceLine(traceLog, std::string(Slot::kNewRecordTrace.creating));
        m_objCurrentRecord_ = Slot::newRecord(access.adapter, traceLog);
        if (!m_objCurrentRecord_) {
            traceLine(traceLog, "Error encountered:");
            traceLine(traceLog, access.adapter.lastError()->Message());
            copyError(*access.adapter.lastError());
            return false;
        }
        m_bNewRecord_ = true;
        if (Slot::kNewRecordTrace.reportsCreated) traceLine(traceLog, "Record created");
        return true;
    });
}

bool BVFuncs::deleteRecord(const std::string& recordId, bool permanently) {
    clearError();
    return guarded(label::kDeleteRecord, false, [&] {
        if (!signedInFor(label::kDeleteRecord)) return false;
        // Each adapter's check (and each calendar's) would encode such an ID
        // only to see its URL refused: it fails here, with nothing sent.
        if (const auto refused = rest::refuseIdentifier(recordId)) {
            lastError_->setErrorWithNSError(*refused);
            return false;
        }
        for (const ServiceKind kind : kDeletionOrder) {
            const std::optional<bool> deleted = withAdapter(kind, [&](auto access) {
                return deleteIfKnown(access.adapter, recordId, permanently);
            });
            if (!deleted) continue;
            // The adapters asked before did not know the ID; what they
            // reported is no failure of a deletion that succeeded.
            if (*deleted) {
                clearError();
                forgetTimeOuts();
            }
            return *deleted;
        }
        // An adapter whose existence check ran out of its wait may know the ID.
        if (requestTimedOut()) {
            clearError();
        } else {
            setError(kInvalidRecordIdMessage, kInvalidType, label::kDeleteRecord);
        }
        return false;
    });
}

// Whether the adapter deleted the record it knows; none when it does not
// know it. Either way but success its record becomes the engine's.
template <class Adapter>
std::optional<bool> BVFuncs::deleteIfKnown(Adapter& adapter, const std::string& recordId,
                                           bool permanently) {
    const bool known = adapter.recordExists(recordId);
    if (known && adapter.deleteRecord(recordId, permanently)) return true;
    copyError(*adapter.lastError());
    if (known) return false;
    return std::nullopt;
}

std::optional<std::string> BVFuncs::saveRecord(const std::optional<std::string>& optParams) {
    clearError();
    return guarded(label::kSaveRecord, answers::error(), [&]() -> std::optional<std::string> {
        if (!signedInFor(label::kSaveRecord)) return answers::error();
        if (!hasCurrentRecord(label::kSaveRecord)) return answers::error();
        // A new record whose flag a folder operation, a walk or an open has
        // reset would go out as an update with no ID: it is no record to save
        // any more.
        if (!m_bNewRecord_ && neverSaved(*m_objCurrentRecord_)) {
            setError(kNoRecordOpenedMessage, kNothingCurrent, label::kSaveRecord);
            return answers::error();
        }
        const auto kind = currentRecordKind();
        if (!kind) return answers::error();
        return withAdapter(*kind, [&](auto access) -> std::optional<std::string> {
            using Slot = typename decltype(access)::Slot;
            auto saved = Slot::save(access.adapter, *m_objCurrentRecord_,
                                    SaveContext{m_objCurrentFolder_, optParams, m_bNewRecord_});
            if (answers::isError(saved)) {
                copyError(*access.adapter.lastError());
                return saved;
            }
            m_objCurrentRecord_ = Slot::savedRecord(access.adapter);
            // Saved under an ID, the record now exists: a second save updates it.
            if (saved) m_bNewRecord_ = false;
            return saved;
        });
    });
}

bool BVFuncs::setFieldValue(const std::string& name, const std::optional<std::string>& value,
                            const std::optional<std::string>& type) {
    clearError();
    return guarded(label::kSetFieldValue, false, [&] {
        if (!signedInFor(label::kSetFieldValue)) return false;
        if (!hasCurrentRecord(label::kSetFieldValue)) return false;
        const auto kind = currentRecordKind();
        if (!kind) return false;
        return withAdapter(*kind, [&](auto access) {
            using Slot = typename decltype(access)::Slot;
            if (Slot::setField(access.adapter, *m_objCurrentRecord_, name, value, type,
                               m_bNewRecord_)) {
                return true;
            }
            copyError(*access.adapter.lastError());
            return false;
        });
    });
}

std::optional<std::string> BVFuncs::getFieldValue(const std::string& name,
                                                  const std::optional<std::string>& type) {
    clearError();
    return guarded(label::kGetFieldValue, answers::error(), [&]() -> std::optional<std::string> {
        if (!signedInFor(label::kGetFieldValue)) return answers::error();
        if (!hasCurrentRecord(label::kGetFieldValue)) return answers::error();
        const auto kind = currentRecordKind();
        if (!kind) return answers::error();
        return withAdapter(*kind, [&](auto access) -> std::optional<std::string> {
            using Slot = typename decltype(access)::Slot;
            auto value = Slot::field(access.adapter, *m_objCurrentRecord_, name, type);
            if (answers::isError(value)) copyError(*access.adapter.lastError());
            return value;
        });
    });
}

bool BVFuncs::hasCurrentRecord(std::string_view label) {
    if (m_objCurrentRecord_) return true;
    setError(kNoRecordOpenedMessage, kNothingCurrent, label);
    return false;
}

std::optional<ServiceKind> BVFuncs::currentRecordKind() {
    const auto kind = folderKind(m_strRecordType_.value_or(""));
    if (!kind) setError(kInvalidRecordTypeMessage, kInvalidType, m_strRecordType_.value_or(""));
    return kind;
}

}  // namespace brisvane
