// One record at a time: opening by ID, starting a new record, deleting,
// saving, and reading and writing a field of the current record.
#include <stdexcept>

#include "engine/bv_funcs.h"
#include "engine/engine_errors.h"
#include "platform/text/objc.h"

namespace brisvane {

namespace {

using namespace engine_errors;
using rest::calendar::Event;
using rest::gmail::Message;
using rest::people::Person;
using rest::tasks::Task;

template <class View>
std::optional<Record> asRecord(std::optional<View> object) {
    if (!object) return std::nullopt;
    return Record(std::move(*object));
}

void traceLine(PluginLogger* traceLog, const std::string& line) {
    if (traceLog) traceLog->WriteLine(line);
}

// Enters the trace on construction and leaves it on every way out.
class TracedFunction {
public:
    TracedFunction(PluginLogger* traceLog, std::string_view name)
        : traceLog_(traceLog), name_(name) {
        if (traceLog_) traceLog_->EnteringFunction(name_);
    }
    ~TracedFunction() {
        if (traceLog_) traceLog_->ExitingFunction(name_);
    }
    TracedFunction(const TracedFunction&) = delete;
    TracedFunction& operator=(const TracedFunction&) = delete;

private:
    PluginLogger* traceLog_;
    std::string_view name_;
};

// The modules newRecord takes by name; "drive" is taken and then refused.
bool isModuleName(const std::string& module) {
    return module == "mail" || module == "calendar" || module == "contact" || module == "task" ||
           module == "drive";
}

}  // namespace

bool BVFuncs::openRecord(const std::string& recordId,
                         const std::optional<std::string>& recordType) {
    clearError();
    return guarded(label::kOpenRecord, false, [&] {
        if (!signedInFor(label::kOpenRecord)) return false;
        if (!recordType || recordType->empty()) {
            setError(kEmptyRecordTypeMessage, kEmptyType, label::kOpenRecord);
            return false;
        }
        const auto kind = recordKind(*lowercased(recordType));
        auto opened = kind ? openRecordOfKind(*kind, recordId) : std::nullopt;
        if (!opened) {
            setError(kInvalidRecordIdMessage, kInvalidId, label::kOpenRecord);
            return false;
        }
        m_strRecordType_ = std::string(typeName(*kind));
        m_bNewRecord_ = false;
        m_objCurrentRecord_ = std::move(opened);
        return true;
    });
}

std::optional<Record> BVFuncs::openRecordOfKind(ServiceKind kind, const std::string& recordId) {
    switch (kind) {
        case ServiceKind::Calendar:
            return asRecord(calHandler_->openRecord(recordId));
        case ServiceKind::Mail:
            return asRecord(mailHandler_->openRecord(recordId));
        case ServiceKind::Contact:
            return asRecord(cntctHandler_->openRecord(recordId));
        case ServiceKind::Task:
            return asRecord(taskHandler_->openRecord(recordId));
    }
    return std::nullopt;
}

bool BVFuncs::newRecord(const std::optional<std::string>& module, PluginLogger* traceLog) {
    const TracedFunction traced(traceLog, "newRecord");
    clearError();
    traceLine(traceLog, "Checking if plugin is authenticated");
    return guarded(
        label::kNewRecord, false, [&] { return makeNewRecord(module, traceLog); },
        [&] { traceLine(traceLog, "Exception!" + lastError_->Message()); });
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
        traceLine(traceLog, "Error!" + lastError_->Message());
        return false;
    }
    m_objCurrentRecord_ = newRecordOfKind(*kind, traceLog);
    if (!m_objCurrentRecord_) {
        traceLine(traceLog, "Error encountered:" + adapter(*kind).lastError()->Message());
        copyError(*adapter(*kind).lastError());
        return false;
    }
    m_bNewRecord_ = true;
    if (*kind != ServiceKind::Calendar) traceLine(traceLog, "Record created");
    return true;
}

std::optional<Record> BVFuncs::newRecordOfKind(ServiceKind kind, PluginLogger* traceLog) {
    switch (kind) {
        case ServiceKind::Calendar:
            traceLine(traceLog, "New calendar record");
            return asRecord(calHandler_->newRecord());
        case ServiceKind::Mail:
            traceLine(traceLog, "New MailCore record");
            return newMailToCompose(traceLog);
        case ServiceKind::Contact:
            traceLine(traceLog, "New contact record");
            return asRecord(cntctHandler_->newRecord());
        case ServiceKind::Task:
            traceLine(traceLog, "New task record");
            return asRecord(taskHandler_->newRecord());
    }
    return std::nullopt;
}

bool BVFuncs::deleteRecord(const std::string& recordId, bool permanently) {
    clearError();
    return guarded(label::kDeleteRecord, false, [&] {
        if (!signedInFor(label::kDeleteRecord)) return false;
        std::optional<bool> deleted = deleteIfKnown(*mailHandler_, recordId, permanently);
        if (!deleted) deleted = deleteIfKnown(*calHandler_, recordId, permanently);
        if (!deleted) deleted = deleteIfKnown(*cntctHandler_, recordId, permanently);
        if (!deleted) deleted = deleteIfKnown(*taskHandler_, recordId, permanently);
        if (deleted) return *deleted;
        setError(kInvalidRecordIdMessage, kInvalidType, label::kDeleteRecord);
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
    return guarded(label::kSaveRecord, errorAnswer(), [&]() -> std::optional<std::string> {
        if (!signedInFor(label::kSaveRecord)) return errorAnswer();
        if (!hasCurrentRecord(label::kSaveRecord)) return errorAnswer();
        const auto kind = currentRecordKind();
        if (!kind) return errorAnswer();
        auto saved = saveCurrentRecord(*kind, optParams);
        if (saved == kErrorAnswer) {
            copyError(*adapter(*kind).lastError());
            return saved;
        }
        m_objCurrentRecord_ = savedRecordOf(*kind);
        // Saved under an ID, the record now exists: a second save updates it.
        if (saved) m_bNewRecord_ = false;
        return saved;
    });
}

std::optional<std::string> BVFuncs::saveCurrentRecord(ServiceKind kind,
                                                      const std::optional<std::string>& optParams) {
    Record& record = *m_objCurrentRecord_;
    const auto parentId =
        m_objCurrentFolder_ ? folderIdentifier(*m_objCurrentFolder_) : std::nullopt;
    switch (kind) {
        case ServiceKind::Mail:
            if (m_bNewRecord_) return saveComposedMail(parentId, optParams);
            return mailHandler_->saveRecord(objectAs<Message>(record), parentId, optParams, false);
        case ServiceKind::Calendar:
            return calHandler_->saveRecord(objectAs<Event>(record), parentId, optParams,
                                           m_bNewRecord_);
        case ServiceKind::Contact: {
            std::optional<rest::people::ContactGroup> group;
            if (m_objCurrentFolder_)
                group = objectAs<rest::people::ContactGroup>(*m_objCurrentFolder_);
            return cntctHandler_->saveRecord(objectAs<Person>(record), group, optParams,
                                             m_bNewRecord_);
        }
        case ServiceKind::Task: {
            std::optional<rest::tasks::TaskList> taskList;
            if (m_objCurrentFolder_)
                taskList = objectAs<rest::tasks::TaskList>(*m_objCurrentFolder_);
            return taskHandler_->saveRecord(objectAs<Task>(record), taskList, optParams,
                                            m_bNewRecord_);
        }
    }
    return errorAnswer();
}

std::optional<Record> BVFuncs::savedRecordOf(ServiceKind kind) {
    switch (kind) {
        case ServiceKind::Mail:
            return asRecord(mailHandler_->m_currentMessage());
        case ServiceKind::Calendar:
            return asRecord(calHandler_->m_currentEvent());
        case ServiceKind::Contact:
            return asRecord(cntctHandler_->m_currentContact());
        case ServiceKind::Task:
            return asRecord(taskHandler_->m_currentTask());
    }
    return std::nullopt;
}

bool BVFuncs::setFieldValue(const std::string& name, const std::optional<std::string>& value,
                            const std::optional<std::string>& type) {
    clearError();
    return guarded(label::kSetFieldValue, false, [&] {
        if (!signedInFor(label::kSetFieldValue)) return false;
        if (!hasCurrentRecord(label::kSetFieldValue)) return false;
        const auto kind = currentRecordKind();
        if (!kind) return false;
        if (setFieldOfCurrentRecord(*kind, name, value, type)) return true;
        copyError(*adapter(*kind).lastError());
        return false;
    });
}

bool BVFuncs::setFieldOfCurrentRecord(ServiceKind kind, const std::string& name,
                                      const std::optional<std::string>& value,
                                      const std::optional<std::string>& type) {
    Record& record = *m_objCurrentRecord_;
    switch (kind) {
        case ServiceKind::Mail:
            if (m_bNewRecord_) return setComposedMailField(name, value);
            return mailHandler_->setFieldData(objectAs<Message>(record), name, value);
        case ServiceKind::Calendar:
            return calHandler_->setFieldData(objectAs<Event>(record), name, value, type);
        case ServiceKind::Contact:
            return cntctHandler_->setFieldData(objectAs<Person>(record), name, value, type);
        case ServiceKind::Task:
            return taskHandler_->setFieldData(objectAs<Task>(record), name, value, type);
    }
    return false;
}

std::optional<std::string> BVFuncs::getFieldValue(const std::string& name,
                                                  const std::optional<std::string>& type) {
    clearError();
    return guarded(label::kGetFieldValue, errorAnswer(), [&]() -> std::optional<std::string> {
        if (!signedInFor(label::kGetFieldValue)) return errorAnswer();
        if (!hasCurrentRecord(label::kGetFieldValue)) return errorAnswer();
        const auto kind = currentRecordKind();
        if (!kind) return errorAnswer();
        auto value = fieldOfCurrentRecord(*kind, name, type);
        if (value == kErrorAnswer) copyError(*adapter(*kind).lastError());
        return value;
    });
}

// Reading a field of a mail takes the message's form, also while composing.
std::optional<std::string> BVFuncs::fieldOfCurrentRecord(ServiceKind kind, const std::string& name,
                                                         const std::optional<std::string>& type) {
    const Record& record = *m_objCurrentRecord_;
    switch (kind) {
        case ServiceKind::Mail:
            return mailHandler_->getFieldData(objectAs<Message>(record), name);
        case ServiceKind::Calendar:
            return calHandler_->getFieldData(objectAs<Event>(record), name, type);
        case ServiceKind::Contact:
            return cntctHandler_->getFieldData(objectAs<Person>(record), name, type);
        case ServiceKind::Task:
            return taskHandler_->getFieldData(objectAs<Task>(record), name, type);
    }
    return errorAnswer();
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

std::optional<Record> BVFuncs::newMailToCompose(PluginLogger* traceLog) {
    std::shared_ptr<QRVMailMsg> message = mailHandler_->newMCORecord(traceLog);
    if (!message) return std::nullopt;
    return Record(std::move(message));
}

std::optional<std::string> BVFuncs::saveComposedMail(const std::optional<std::string>& parentId,
                                                     const std::optional<std::string>& optParams) {
    const auto& message = objectAs<std::shared_ptr<QRVMailMsg>>(*m_objCurrentRecord_);
    return mailHandler_->saveMCORecord(*message, parentId, optParams, true);
}

bool BVFuncs::setComposedMailField(const std::string& name,
                                   const std::optional<std::string>& value) {
    const auto& message = objectAs<std::shared_ptr<QRVMailMsg>>(*m_objCurrentRecord_);
    return mailHandler_->setMCOFieldData(*message, name, value);
}

}  // namespace brisvane
