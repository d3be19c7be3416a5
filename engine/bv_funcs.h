// The engine object behind the external functions: one per initialised
// plug-in. It owns the sign-in object, the four service adapters, the cursor
// over folders and records, the filter settings and its own error record.
//
// Every operation follows one error convention: it clears the record, tests
// that the user is signed in (unless it is one of those that sign in or out,
// or needs no session), runs its own checks, copies a callee's record when the
// callee answers its failure value, and reports whatever its work raises as
// -400 "Exception: <description>" with its label. The pieces of that
// convention are the private members below, for every operation to use.
#pragma once

#include <any>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bv_auth.h"
#include "engine/bv_drive.h"
#include "plugin/bv_error.h"
#include "services/calendar/bv_cal.h"
#include "services/contacts/bv_contact.h"
#include "services/mail/bv_mail.h"
#include "services/tasks/bv_task.h"

namespace brisvane {

// A folder or record object of any service (a Gmail label or message, a
// message being composed, a calendar, an event, a contact group, a person, a
// task list, a task), shared with the adapter that produced it; empty for none.
using ServiceObject = std::any;
// A folder or record list as last fetched; none until fetched.
using ServiceObjectList = std::optional<std::vector<ServiceObject>>;

class BVFuncs {
public:
    // A new engine with a fresh sign-in object, adapters and a clear record.
    static std::shared_ptr<BVFuncs> init();
    // The same around a given sign-in object.
    static std::shared_ptr<BVFuncs> init(std::shared_ptr<BVAuth> authHandler);

    // The ten lists to none and the three indices to 0.
    void resetLists();
    // The current record, folder and account to none.
    void resetObjects();
    // The new-record, opened-calendar and both filter flags to no; the filter
    // texts stay.
    void resetStateFlags();

    void clearError();
    // "Message: <message>\r\nCode: <code>", then "\r\nExtended: <extended>"
    // when the extended text is not empty. Reads the record, never changes it.
    std::string getLastError() const;
    const std::shared_ptr<BVError>& lastError() const { return lastError_; }

    // Yes when the sign-in object holds all five service objects.
    bool isAuthenticated();
    // Hands the sign-in object's service objects and access token to the adapters.
    void refreshSessionValues();

    bool authorize();
    bool disconnect();
    // The session string, or "!!ERROR!!".
    std::string saveSession();
    bool loadSession(const std::string& sessionString);

    // There is one implicit account: these answer "0", and opening another
    // answers no. None of them sets an error.
    std::string getFirstAccount();
    std::string getNextAccount();
    bool openAccount(const std::optional<std::string>& accountName);

    const std::shared_ptr<BVAuth>& authHandler() const { return authHandler_; }
    const std::shared_ptr<BVCal>& calHandler() const { return calHandler_; }
    const std::shared_ptr<BVMail>& mailHandler() const { return mailHandler_; }
    const std::shared_ptr<BVContact>& cntctHandler() const { return cntctHandler_; }
    const std::shared_ptr<BVTask>& taskHandler() const { return taskHandler_; }
    const std::shared_ptr<BVDrive>& driveHandler() const { return driveHandler_; }

    // The cursor's state.
    int64_t m_intFolderIdx() const { return m_intFolderIdx_; }
    void setM_intFolderIdx(int64_t index) { m_intFolderIdx_ = index; }
    int64_t m_intRecordIdx() const { return m_intRecordIdx_; }
    void setM_intRecordIdx(int64_t index) { m_intRecordIdx_ = index; }
    const std::optional<std::string>& m_strFolderType() const { return m_strFolderType_; }
    void setM_strFolderType(std::optional<std::string> type) { m_strFolderType_ = std::move(type); }
    const std::optional<std::string>& m_strRecordType() const { return m_strRecordType_; }
    void setM_strRecordType(std::optional<std::string> type) { m_strRecordType_ = std::move(type); }
    const std::string& m_strFilterLastMod() const { return m_strFilterLastMod_; }
    void setM_strFilterLastMod(std::string stamp) { m_strFilterLastMod_ = std::move(stamp); }
    const std::string& m_strFilterString() const { return m_strFilterString_; }
    void setM_strFilterString(std::string filter) { m_strFilterString_ = std::move(filter); }
    const ServiceObject& m_objCurrentRecord() const { return m_objCurrentRecord_; }
    void setM_objCurrentRecord(ServiceObject record) { m_objCurrentRecord_ = std::move(record); }
    const ServiceObject& m_objCurrentFolder() const { return m_objCurrentFolder_; }
    void setM_objCurrentFolder(ServiceObject folder) { m_objCurrentFolder_ = std::move(folder); }
    bool m_bNewRecord() const { return m_bNewRecord_; }
    void setM_bNewRecord(bool on) { m_bNewRecord_ = on; }
    bool m_bOpenedCalendar() const { return m_bOpenedCalendar_; }
    void setM_bOpenedCalendar(bool on) { m_bOpenedCalendar_ = on; }
    bool m_bFilterByLastMod() const { return m_bFilterByLastMod_; }
    void setM_bFilterByLastMod(bool on) { m_bFilterByLastMod_ = on; }
    bool m_bFilterByFilterString() const { return m_bFilterByFilterString_; }
    void setM_bFilterByFilterString(bool on) { m_bFilterByFilterString_ = on; }

    explicit BVFuncs(std::shared_ptr<BVAuth> authHandler);

private:
    // Yes when signed in; otherwise sets -16001 with the operation's label.
    bool signedInFor(std::string_view label);
    // The callee answered its failure value: its whole record becomes the engine's.
    void copyError(const BVError& callee);
    // Sets -400 "Exception: <description>" with the operation's label.
    void recordException(std::string_view label, std::string_view description);
    void setError(std::string_view message, int32_t code, std::string_view extended);

    // Runs an operation's work, turning whatever it raises into the -400 record
    // and the operation's failure value.
    template <class Result, class Work>
    Result guarded(std::string_view label, Result failureValue, Work&& work) {
        try {
            return work();
        } catch (const std::exception& raised) {
            recordException(label, raised.what());
        } catch (...) {
            recordException(label, "unknown exception");
        }
        return failureValue;
    }

    std::shared_ptr<BVAuth> authHandler_;
    std::shared_ptr<BVCal> calHandler_;
    std::shared_ptr<BVMail> mailHandler_;
    std::shared_ptr<BVContact> cntctHandler_;
    std::shared_ptr<BVTask> taskHandler_;
    std::shared_ptr<BVDrive> driveHandler_;
    std::shared_ptr<BVError> lastError_ = BVError::init();

    ServiceObjectList m_recordsMail_, m_recordsCalendar_, m_recordsContact_, m_recordsTask_,
        m_recordsDrive_;
    ServiceObjectList m_foldersMail_, m_foldersCalendar_, m_foldersContact_, m_foldersTask_,
        m_foldersDrive_;
    int64_t m_intAcctIdx_ = 0;
    int64_t m_intFolderIdx_ = 0;
    int64_t m_intRecordIdx_ = 0;
    std::optional<std::string> m_strFolderType_;
    std::optional<std::string> m_strRecordType_;
    std::string m_strFilterLastMod_;
    std::string m_strFilterString_;
    ServiceObject m_objCurrentRecord_;
    ServiceObject m_objCurrentFolder_;
    bool m_bNewRecord_ = false;
    bool m_bOpenedCalendar_ = false;
    bool m_bFilterByLastMod_ = false;
    bool m_bFilterByFilterString_ = false;
    ServiceObject m_objCurrentAccount_;
};

}  // namespace brisvane
