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

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/bv_error.h"
#include "common/edition.h"
#include "common/plugin_logger.h"
#include "engine/adapter_slots.h"
#include "engine/bv_auth.h"
#include "engine/bv_drive.h"
#include "engine/filters.h"
#include "engine/service_kind.h"
#include "engine/service_objects.h"
#include "engine/token_renewal.h"
#include "services/calendar/bv_cal.h"
#include "services/contacts/bv_contact.h"
#include "services/mail/bv_mail.h"
#include "services/request_runner.h"
#include "services/tasks/bv_task.h"

namespace brisvane {

class BVFuncs {
public:
    // A new engine with a fresh sign-in object, adapters and a clear record.
    static std::shared_ptr<BVFuncs> init();
    // The same around a given sign-in object.
    static std::shared_ptr<BVFuncs> init(std::shared_ptr<BVAuth> authHandler);

    // Every adapter and the sign-in object work in the edition's form from
    // now on. The server edition refuses the browser sign-in and renews a
    // refused access token once per operation.
    void useRequestForm(editions::RequestForm form);

    // The folder and record lists to none and the indices to 0.
    void resetLists();
    // The current record and folder to none.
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

    // --- folder cursor ---
    // A folder type is "mail", "calendar", "contact" or "task". A folder walk
    // or an open switches both filter modes off, so a filter is set after the
    // folder is chosen.

    // Fetches the folder list of the type (matched without regard to case)
    // and answers the first folder's ID; "END" for a type without folders.
    std::optional<std::string> getFirstFolder(const std::string& folderType);
    // The next folder of the list the last getFirstFolder fetched, or "END".
    std::optional<std::string> getNextFolder();
    // A failed open, for any reason, leaves no folder current.
    bool openFolder(const std::string& folderId, const std::optional<std::string>& folderType);
    // The current folder's record count (mail honours the filter); without a
    // folder, the length of the list the last getAllRecords kept (never a
    // folder's list). -1 on failure.
    int64_t getRecordCount();
    std::optional<std::string> getFolderProperty(const std::string& propName);
    bool clearDeletedRecords();
    // Creates a folder under the current one; the cursor does not move.
    bool newFolder(const std::string& name);

    // --- record cursor ---
    // A walk answers a record's ID (a person's resourceName), "END" past the
    // end or over an empty list, or "!!ERROR!!". A message it moves to is
    // fetched in full; when that fails the walk answers "!!ERROR!!" with the
    // mail adapter's error. A walk or an open, whatever it answers, ends the
    // new-record state: a save then updates the record current, never creates.

    // Every record of the type ("event" also names the calendar) without a
    // folder: the current folder becomes none.
    std::optional<std::string> getAllRecords(const std::string& recordType);
    std::optional<std::string> getFirstRecord();
    std::optional<std::string> getNextRecord();
    // Opens the record by ID as the current one. An open of a known type
    // that fails leaves no current record.
    bool openRecord(const std::string& recordId, const std::optional<std::string>& recordType);
    // Starts a record of the module's type, or of the current folder's type
    // when no module is named. Writes its trace to `traceLog` when given.
    bool newRecord(const std::optional<std::string>& module, PluginLogger* traceLog = nullptr);
    // Asks the mail, calendar, contacts and tasks adapters in turn which one
    // knows the ID, and has that one delete it.
    bool deleteRecord(const std::string& recordId, bool permanently);
    // The saved record's ID, or "!!ERROR!!". A saved record is no longer new.
    std::optional<std::string> saveRecord(const std::optional<std::string>& optParams);
    bool setFieldValue(const std::string& name, const std::optional<std::string>& value,
                       const std::optional<std::string>& type);
    std::optional<std::string> getFieldValue(const std::string& name,
                                             const std::optional<std::string>& type);

    // --- attachments (attachment_operations.cpp) ---
    // Each checks the sign-in and that the current record is a mail record,
    // then hands the current record to the mail adapter; a failure answer
    // carries the adapter's record. An exception is reported as -400 with
    // the operation's own message and the exception's reason as the extended
    // text. An index is passed on whole: one outside the attachment list,
    // whatever its size, is "Index out of bounds." (-16007).

    // Adds the bytes under the file name to the mail being composed.
    bool addAttachment(const std::optional<std::string>& fileData,
                       const std::optional<std::string>& fileName, bool isCompressed);
    // Adds the file at the path under the file name to the mail being composed.
    bool addAttachment(const std::string& filePath, const std::optional<std::string>& fileName);
    // The number of attachments of the message opened last; -1 on failure.
    int64_t getAttachmentCount();
    std::optional<std::string> getAttachmentName(int64_t index);
    std::optional<std::string> getAttachmentCID(int64_t index);
    // The attachment's bytes, and its file name in `fileName`; none on failure.
    std::optional<std::string> saveAttachmentToContainer(int64_t index,
                                                         std::optional<std::string>& fileName);
    // Writes the attachment to the path; an absent path fails as an exception.
    bool saveAttachmentToFile(const std::optional<std::string>& filePath, int64_t index);

    // --- one call, no cursor (one_call_operations.cpp) ---
    // Each builds one object of its service and sends it as one request
    // through the sign-in object's service object; the cursor stays as it
    // was. A required argument equal to "" fails with -4; one that is none
    // passes. When the wait runs out the answer is no (mail) or none, with a
    // clear record.

    // Yes when Gmail accepted the message. Addresses are ";"-separated;
    // attachments are ";"-separated file paths, each of which must be added.
    bool sendMail(const std::optional<std::string>& to, const std::optional<std::string>& cc,
                  const std::optional<std::string>& bcc, const std::optional<std::string>& subject,
                  const std::optional<std::string>& body,
                  const std::optional<std::string>& attachments,
                  const std::optional<std::string>& format);
    // The new event's identifier in the primary calendar, or "!!ERROR!!".
    std::optional<std::string> createEvent(const std::optional<std::string>& start,
                                           const std::optional<std::string>& end,
                                           const std::optional<std::string>& subject,
                                           const std::optional<std::string>& body,
                                           const std::optional<std::string>& location,
                                           bool setReminder);
    // The new person's resource name, or "!!ERROR!!".
    std::optional<std::string> createContact(const std::optional<std::string>& firstName,
                                             const std::optional<std::string>& lastName,
                                             const std::optional<std::string>& company,
                                             const std::optional<std::string>& email,
                                             const std::optional<std::string>& phone,
                                             const std::optional<std::string>& website,
                                             const std::optional<std::string>& addressBlock);
    // The new task's identifier in the default task list, or "!!ERROR!!".
    std::optional<std::string> createTask(const std::optional<std::string>& dueDate,
                                          const std::optional<std::string>& subject,
                                          const std::optional<std::string>& body);

    // --- filters (catch nothing: nothing in them raises) ---

    bool filterByField(const std::string& field, const std::string& value, bool append);
    bool filterByLastModified(const std::optional<std::string>& stamp);

    // --- members ---

    const std::shared_ptr<BVAuth>& authHandler() const { return authHandler_; }
    const std::shared_ptr<BVCal>& calHandler() const { return calHandler_; }
    const std::shared_ptr<BVMail>& mailHandler() const { return mailHandler_; }
    const std::shared_ptr<BVContact>& cntctHandler() const { return cntctHandler_; }
    const std::shared_ptr<BVTask>& taskHandler() const { return taskHandler_; }
    const std::shared_ptr<BVDrive>& driveHandler() const { return driveHandler_; }

    const ObjectList<rest::gmail::Message>& m_recordsMail() const { return m_recordsMail_; }
    const ObjectList<rest::calendar::Event>& m_recordsCalendar() const {
        return m_recordsCalendar_;
    }
    const ObjectList<rest::people::Person>& m_recordsContact() const { return m_recordsContact_; }
    const ObjectList<rest::tasks::Task>& m_recordsTask() const { return m_recordsTask_; }
    const ObjectList<rest::gmail::Label>& m_foldersMail() const { return m_foldersMail_; }
    const ObjectList<rest::calendar::CalendarListEntry>& m_foldersCalendar() const {
        return m_foldersCalendar_;
    }
    const ObjectList<rest::people::ContactGroup>& m_foldersContact() const {
        return m_foldersContact_;
    }
    const ObjectList<rest::tasks::TaskList>& m_foldersTask() const { return m_foldersTask_; }

    int64_t m_intFolderIdx() const { return m_intFolderIdx_; }
    void setM_intFolderIdx(int64_t index) { m_intFolderIdx_ = index; }
    int64_t m_intRecordIdx() const { return m_intRecordIdx_; }
    void setM_intRecordIdx(int64_t index) { m_intRecordIdx_ = index; }
    const std::optional<std::string>& m_strFolderType() const { return m_strFolderType_; }
    void setM_strFolderType(std::optional<std::string> type) { m_strFolderType_ = std::move(type); }
    const std::optional<std::string>& m_strRecordType() const { return m_strRecordType_; }
    void setM_strRecordType(std::optional<std::string> type) { m_strRecordType_ = std::move(type); }
    const std::optional<Record>& m_objCurrentRecord() const { return m_objCurrentRecord_; }
    void setM_objCurrentRecord(std::optional<Record> record) {
        m_objCurrentRecord_ = std::move(record);
    }
    const std::optional<Folder>& m_objCurrentFolder() const { return m_objCurrentFolder_; }
    void setM_objCurrentFolder(std::optional<Folder> folder) {
        m_objCurrentFolder_ = std::move(folder);
    }
    bool m_bNewRecord() const { return m_bNewRecord_; }
    void setM_bNewRecord(bool on) { m_bNewRecord_ = on; }
    bool m_bOpenedCalendar() const { return m_bOpenedCalendar_; }
    void setM_bOpenedCalendar(bool on) { m_bOpenedCalendar_ = on; }

    // The filter state: both modes and their texts.
    const FilterState& filter() const { return filter_; }
    const std::string& m_strFilterLastMod() const { return filter_.m_strFilterLastMod; }
    void setM_strFilterLastMod(std::string stamp) { filter_.m_strFilterLastMod = std::move(stamp); }
    const std::string& m_strFilterString() const { return filter_.m_strFilterString; }
    void setM_strFilterString(std::string text) { filter_.m_strFilterString = std::move(text); }
    bool m_bFilterByLastMod() const { return filter_.m_bFilterByLastMod; }
    void setM_bFilterByLastMod(bool on) { filter_.m_bFilterByLastMod = on; }
    bool m_bFilterByFilterString() const { return filter_.m_bFilterByFilterString; }
    void setM_bFilterByFilterString(bool on) { filter_.m_bFilterByFilterString = on; }

    explicit BVFuncs(std::shared_ptr<BVAuth> authHandler);
    // The token renewal holds this object: it is never copied.
    BVFuncs(const BVFuncs&) = delete;
    BVFuncs& operator=(const BVFuncs&) = delete;

private:
    // Yes when signed in; otherwise sets -16001 with the operation's label.
    bool signedInFor(std::string_view label);
    // The callee answered its failure value: its whole record becomes the engine's.
    void copyError(const BVError& callee);
    // An open that found nothing: the adapter's record becomes the engine's
    // unless it says there is no such object (it says nothing, or Google
    // answered 404, or 400 for an ID it cannot take), which the open reports
    // as an invalid ID. An outage then reads as it does everywhere else.
    void keepOpenFailure(const BVError& adapterError);
    // Sets -400 "Exception: <description>" with the operation's label.
    void recordException(std::string_view label, std::string_view description);
    void setError(std::string_view message, int32_t code, std::string_view extended);

    // Runs an operation's work, turning whatever it raises into the -400 record
    // and the operation's failure value; `afterException` then runs.
    template <class Result, class Work, class AfterException>
    Result guarded(std::string_view label, Result failureValue, Work&& work,
                   AfterException&& afterException) {
        try {
            return renewingOnce(label, failureValue, work);
        } catch (const std::exception& raised) {
            recordException(label, raised.what());
        } catch (...) {
            recordException(label, "unknown exception");
        }
        afterException();
        return failureValue;
    }
    template <class Result, class Work>
    Result guarded(std::string_view label, Result failureValue, Work&& work) {
        return guarded(label, std::move(failureValue), std::forward<Work>(work), [] {});
    }

    // Runs `work` as one operation of the server edition's token renewal:
    // when the authorization ended it (a refresh failed, or Google refused
    // the renewed token), its record and the failure value are the answer.
    // A request of it whose wait ran out is the record of an operation that
    // would otherwise read "Success": its empty answer stays, the record says
    // the network did not answer.
    template <class Result, class Work>
    Result renewingOnce(std::string_view label, const Result& failureValue, Work&& work) {
        const TokenRenewal::Operation operation(*renewal_, label);
        const WaitWatch watch(*this);
        Result answer = work();
        if (const std::shared_ptr<BVError>& failure = renewal_->failure()) {
            copyError(*failure);
            return failureValue;
        }
        if (requestTimedOut() && lastError_->Code() == 0) recordTimeOut(label);
        return answer;
    }

    // Marks where an operation starts in the count of requests whose wait
    // ran out; an operation nested in another leaves the outer one's mark.
    class WaitWatch {
    public:
        explicit WaitWatch(BVFuncs& engine)
            : engine_(engine),
              outerMark_(std::exchange(engine.timeOutMark_, engine.waitTally_->timeOuts())) {}
        ~WaitWatch() { engine_.timeOutMark_ = outerMark_; }
        WaitWatch(const WaitWatch&) = delete;
        WaitWatch& operator=(const WaitWatch&) = delete;

    private:
        BVFuncs& engine_;
        uint64_t outerMark_;
    };
    // Yes when a request of the current operation ran out of its wait.
    bool requestTimedOut() const { return waitTally_->timeOuts() != timeOutMark_; }
    // What ran out before no longer concerns the operation (a later step succeeded).
    void forgetTimeOuts() { timeOutMark_ = waitTally_->timeOuts(); }
    // "The request timed out." with the platform's time-out code and the label.
    void recordTimeOut(std::string_view label);
    // Every adapter and the one-call requests send through `runner`, their
    // time-outs counted.
    void installRunner(std::shared_ptr<RequestRunner> runner);

    // The one dispatch from a service kind to its adapter, handed to `work`
    // as an AdapterAccess with the engine's lists of that adapter's objects.
    template <class Work>
    decltype(auto) withAdapter(ServiceKind kind, Work&& work);

    // Folder cursor steps.
    // Yes with a current folder; otherwise sets -16007 with the label.
    bool hasCurrentFolder(std::string_view label);
    // The service of the lower-cased folder type; none, with -16011 and the
    // type text set, when it names none.
    std::optional<ServiceKind> currentFolderKind();
    void fetchFolderList(ServiceKind kind);
    std::optional<std::string> firstFetchedFolder(ServiceKind kind);
    void leaveCurrentFolder();
    std::optional<Folder> openFolderOfKind(ServiceKind kind, const std::string& folderId);
    int64_t countOfLastAllRecords();

    // Record cursor steps.
    // Yes with a current record; otherwise sets -16007 with the label.
    bool hasCurrentRecord(std::string_view label);
    // The service of the record type as stored; none, with -16011 and the
    // type text set, when it names none.
    std::optional<ServiceKind> currentRecordKind();
    void listRecordsOfCurrentFolder(ServiceKind kind, const std::string& token);
    void listAllRecords(ServiceKind kind, const std::string& token);
    bool hasRecords(ServiceKind kind);
    void endNewRecord();
    // An empty list whose adapter failed to fetch it: the adapter's record
    // becomes the engine's; the answer stays "END".
    void keepListFailure(ServiceKind kind);
    // Makes the record at `index` of the type's list current and answers its
    // ID; "!!ERROR!!" when a message cannot be fetched in full.
    std::optional<std::string> moveToRecord(ServiceKind kind, int64_t index);
    std::optional<Record> openRecordOfKind(ServiceKind kind, const std::string& recordId);
    bool makeNewRecord(const std::optional<std::string>& module, PluginLogger* traceLog);
    template <class Adapter>
    std::optional<bool> deleteIfKnown(Adapter& adapter, const std::string& recordId,
                                      bool permanently);

    // The frame of every attachment operation; `work` gets the current record
    // as the mail adapter takes it, and an answer equal to `failureValue`
    // copies the adapter's record.
    // A path or file name that holds a NUL is refused before `work` runs.
    template <class Result, class Work>
    Result attachmentOperation(std::string_view label, std::string_view exceptionMessage,
                               Result failureValue, Work&& work, bool pathHoldsNul = false);
    BVMail::MailRecord currentMailRecord() const;

    // The frame of every one-call operation: a clear record, the sign-in test
    // and `work`, whatever it raises reported as -400 with `exceptionMessage`.
    template <class Result, class Work>
    Result oneCallOperation(std::string_view label, std::string_view exceptionMessage,
                            Result failureValue, Work&& work);
    // Sends the query as one request through the edition's runner. A refusal
    // becomes the engine's record.
    template <class Result>
    rest::Outcome<Result> sendOneCall(const rest::Service& service,
                                      const rest::TypedQuery<Result>& query);
    // The created object's identifier as `identify` reads it: "!!ERROR!!"
    // when the service refused, none when the wait ran out.
    template <class Result, class Identify>
    std::optional<std::string> createdIdentifier(const rest::Service& service,
                                                 const rest::TypedQuery<Result>& query,
                                                 Identify&& identify);
    void addAttachmentFiles(const std::shared_ptr<QRVMailMsg>& mail, const std::string& paths);

    std::shared_ptr<BVAuth> authHandler_;
    std::shared_ptr<BVCal> calHandler_;
    std::shared_ptr<BVMail> mailHandler_;
    std::shared_ptr<BVContact> cntctHandler_;
    std::shared_ptr<BVTask> taskHandler_;
    std::shared_ptr<BVDrive> driveHandler_;
    std::shared_ptr<BVError> lastError_ = BVError::init();
    // The one-call operations send through it, as the adapters send through theirs.
    std::shared_ptr<RequestRunner> requestRunner_;
    std::shared_ptr<WaitTally> waitTally_ = std::make_shared<WaitTally>();
    uint64_t timeOutMark_ = 0;
    std::shared_ptr<TokenRenewal> renewal_;
    editions::RequestForm requestForm_ = editions::RequestForm::awaited;

    ObjectList<rest::gmail::Message> m_recordsMail_;
    ObjectList<rest::calendar::Event> m_recordsCalendar_;
    ObjectList<rest::people::Person> m_recordsContact_;
    ObjectList<rest::tasks::Task> m_recordsTask_;
    ObjectList<rest::gmail::Label> m_foldersMail_;
    ObjectList<rest::calendar::CalendarListEntry> m_foldersCalendar_;
    ObjectList<rest::people::ContactGroup> m_foldersContact_;
    ObjectList<rest::tasks::TaskList> m_foldersTask_;
    int64_t m_intAcctIdx_ = 0;
    int64_t m_intFolderIdx_ = 0;
    int64_t m_intRecordIdx_ = 0;
    std::optional<std::string> m_strFolderType_;
    std::optional<std::string> m_strRecordType_;
    FilterState filter_;
    std::optional<Record> m_objCurrentRecord_;
    std::optional<Folder> m_objCurrentFolder_;
    bool m_bNewRecord_ = false;
    bool m_bOpenedCalendar_ = false;
    // Whether the record lists were last filled by getAllRecords, not from a
    // folder: only such a list is counted when no folder is current.
    bool m_bListedWithoutFolder_ = false;
};

template <class Work>
decltype(auto) BVFuncs::withAdapter(ServiceKind kind, Work&& work) {
    switch (kind) {
        case ServiceKind::Mail:
            return work(AdapterAccess<BVMail>{*mailHandler_, m_foldersMail_, m_recordsMail_});
        case ServiceKind::Calendar:
            return work(AdapterAccess<BVCal>{*calHandler_, m_foldersCalendar_, m_recordsCalendar_});
        case ServiceKind::Contact:
            return work(
                AdapterAccess<BVContact>{*cntctHandler_, m_foldersContact_, m_recordsContact_});
        case ServiceKind::Task:
            return work(AdapterAccess<BVTask>{*taskHandler_, m_foldersTask_, m_recordsTask_});
    }
    throw std::logic_error("no adapter for this service");
}

}  // namespace brisvane
