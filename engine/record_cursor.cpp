// The record half of the engine's cursor: listing the records of the current
// folder or of a whole service, and walking them.
#include "engine/bv_funcs.h"
#include "engine/engine_errors.h"

namespace brisvane {

namespace {

using namespace engine_errors;

}  // namespace

std::optional<std::string> BVFuncs::getAllRecords(const std::string& recordType) {
    clearError();
    return guarded(label::kGetAllRecords, answers::error(), [&]() -> std::optional<std::string> {
        if (!signedInFor(label::kGetAllRecords)) return answers::error();
        endNewRecord();
        const std::string token = filterToken(filter_);
        const auto kind = recordKind(*lowercased(recordType));
        if (!kind) {
            setError(kEmptyRecordTypeMessage, kEmptyType, label::kGetAllRecords);
            return answers::error();
        }
        listAllRecords(*kind, token);
        m_objCurrentFolder_.reset();
        m_intRecordIdx_ = 0;
        if (!hasRecords(*kind)) {
            m_objCurrentRecord_.reset();
            keepListFailure(*kind);
            return answers::end();
        }
        m_strRecordType_ = m_strFolderType_ = std::string(typeName(*kind));
        return moveToRecord(*kind, 0);
    });
}

std::optional<std::string> BVFuncs::getFirstRecord() {
    clearError();
    return guarded(label::kGetFirstRecord, answers::error(), [&]() -> std::optional<std::string> {
        if (!signedInFor(label::kGetFirstRecord)) return answers::error();
        endNewRecord();
        if (!hasCurrentFolder(label::kGetFirstRecord)) return answers::error();
        const std::string token = filterToken(filter_);
        const auto kind = currentFolderKind();
        if (!kind) return answers::error();
        listRecordsOfCurrentFolder(*kind, token);
        m_intRecordIdx_ = 0;
        // A list request that failed reads as an empty folder, so a walk to
        // "END" ends; the record tells why.
        if (!hasRecords(*kind)) {
            m_objCurrentRecord_.reset();
            keepListFailure(*kind);
            return answers::end();
        }
        m_strRecordType_ = std::string(typeName(*kind));
        return moveToRecord(*kind, 0);
    });
}

std::optional<std::string> BVFuncs::getNextRecord() {
    clearError();
    return guarded(label::kGetNextRecord, answers::error(), [&]() -> std::optional<std::string> {
        if (!signedInFor(label::kGetNextRecord)) return answers::error();
        endNewRecord();
        // The list of the folder type, whether or not a folder is current.
        const auto kind = currentFolderKind();
        if (!kind) return answers::error();
        const int64_t length = withAdapter(*kind, [](auto access) {
            return access.records ? static_cast<int64_t>(access.records->size()) : int64_t{0};
        });
        if (m_intRecordIdx_ >= length - 1) return answers::end();
        ++m_intRecordIdx_;
        return moveToRecord(*kind, m_intRecordIdx_);
    });
}

// Called by every walk and open once signed in, whatever it then answers:
// the record it makes current, or the one it leaves, is not the new one, so
// no save may create it (a never-saved record left current is refused).
void BVFuncs::endNewRecord() {
    m_bNewRecord_ = false;
}

void BVFuncs::keepListFailure(ServiceKind kind) {
    withAdapter(kind, [&](auto access) {
        const BVError& adapterError = *access.adapter.lastError();
        if (adapterError.Code() != 0) copyError(adapterError);
    });
}

bool BVFuncs::hasRecords(ServiceKind kind) {
    return withAdapter(kind,
                       [](auto access) { return access.records && !access.records->empty(); });
}

// A record the walk cannot move to (a message that cannot be fetched in full)
// answers "!!ERROR!!" with its adapter's error.
std::optional<std::string> BVFuncs::moveToRecord(ServiceKind kind, int64_t index) {
    m_objCurrentRecord_ = withAdapter(kind, [&](auto access) -> std::optional<Record> {
        using Slot = typename decltype(access)::Slot;
        auto record = Slot::walkTo(access.adapter, *access.records, static_cast<size_t>(index));
        if (!record) copyError(*access.adapter.lastError());
        return record;
    });
    if (!m_objCurrentRecord_) return answers::error();
    return recordId(*m_objCurrentRecord_);
}

void BVFuncs::listRecordsOfCurrentFolder(ServiceKind kind, const std::string& token) {
    withAdapter(kind, [&](auto access) {
        using Slot = typename decltype(access)::Slot;
        access.records = Slot::recordList(access.adapter, *m_objCurrentFolder_, token);
        Slot::narrow(filter_, token, access.records);
    });
    m_bListedWithoutFolder_ = false;
}

void BVFuncs::listAllRecords(ServiceKind kind, const std::string& token) {
    withAdapter(kind, [&](auto access) {
        using Slot = typename decltype(access)::Slot;
        access.records = Slot::allRecords(access.adapter, token);
        Slot::narrow(filter_, token, access.records);
    });
    m_bListedWithoutFolder_ = true;
}

}  // namespace brisvane
