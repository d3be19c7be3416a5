// The Gmail adapter: labels as folders, messages as records. Every operation
// clears lastError first; a failed request leaves the service's error there
// and the operation answers its failure value. A request that gets no answer
// within the wait reports nothing and answers the operation's time-out value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/plugin_logger.h"
#include "platform/rest/gmail.h"
#include "services/adapter_session.h"
#include "services/mail/gmail_requests.h"
#include "services/mail/message_read_ahead.h"
#include "services/mail/qrv_mail_msg.h"

namespace brisvane {

class BVMail : public AdapterSession {
public:
    using Label = rest::gmail::Label;
    using Message = rest::gmail::Message;
    using MessagePart = mail::MessagePart;

    // A mail adapter with a clear error record, no service and userID "me".
    static std::shared_ptr<BVMail> init();

    // The Gmail service (none at sign-out) and the user whose mailbox it reads.
    void setService(std::shared_ptr<rest::Service> service, std::string userID) {
        forgetReadAhead();
        setServiceObject(std::move(service));
        userID_ = std::move(userID);
    }

    // --- folders ---

    // Every label in the service's order; none when the request fails, empty
    // after a time-out. The argument is not read.
    std::optional<std::vector<Label>> getFolderList(
        const std::optional<std::string>& ignored = std::nullopt);
    // A label property by name, lower-cased before matching; no request is
    // sent. "!!ERROR!!" for a name outside the table. Only the service is
    // checked, not the user ID.
    std::optional<std::string> getFolderProperty(const Label& label, std::string_view propName);
    // Fetches the label and makes it m_currentLabel; a time-out clears
    // m_currentLabel, a failure leaves it.
    std::optional<Label> openFolder(const std::string& labelId);
    // Creates a label of that name (a "/" is kept as it is). YES also after a
    // time-out, with m_currentLabel then none.
    bool newFolder(const std::optional<Label>& parent, const std::string& name);
    // m_currentLabel; -400 when there is none. Checks the user ID only.
    std::optional<Label> getCurrentFolder();
    // Deletes every message in the trash for good: the trash label, its
    // messages, then one batch delete. A time-out at any step answers YES.
    bool clearDeletedRecords();

    // --- message lists ---

    // The messages (ids only) of the label, or of the whole mailbox without
    // one, narrowed by the filter token; every page. None on failure, empty
    // after a time-out.
    std::optional<std::vector<Message>> getRecordList(
        const std::optional<Label>& label, const std::optional<std::string>& filterToken);
    // The exact number of messages that getRecordList would list; -1 on
    // failure and after a time-out.
    int64_t getCount(const std::optional<Label>& label,
                     const std::optional<std::string>& filterToken);

    // --- one message (bv_mail_records.cpp) ---

    // Fetches the message in the service's default form and makes it
    // m_currentMessage; forgets labelIdsToRemove and rebuilds ListAttachments.
    // A failure changes nothing; a time-out answers none and clears them.
    std::optional<Message> openRecord(const std::string& messageId);
    // The walk's step to messages[index] (bv_mail_walk.cpp): the message is
    // opened as openRecord opens it, and answers as openRecord answers, but
    // the messages after it are read ahead (message_read_ahead.h), so the
    // next steps find their answers already come.
    std::optional<Message> walkToRecord(const std::vector<Message>& messages, size_t index);
    // Drops what was read ahead: the engine's folder, filter or session changed.
    void forgetReadAhead() { readAhead_->forget(); }
    const mail::MessageReadAhead& readAhead() const { return *readAhead_; }

    // Whether the service knows the message; NO after a time-out.
    bool recordExists(const std::string& messageId);
    // Mail is never deleted: always NO with -400 once the guards pass.
    bool deleteRecord(const std::string& messageId, bool permanently);

    // --- saving and fields (bv_mail_save.cpp, bv_mail_fields.cpp) ---

    // A new, empty message that becomes m_currentMessage.
    std::optional<Message> newRecord();
    // A new message (isNew) is sent, or stored under the DRAFT label when
    // optParams is "dontsend" in any case; one whose JSON body would pass
    // 4 MiB goes through Gmail's media upload instead, and one over Gmail's
    // upload limit is refused with -4 before anything is sent. An opened
    // message has its label changes written with one modify request (the
    // labels added since it was opened in addLabelIds, those taken off in
    // removeLabelIds, never SENT or DRAFT) and is never sent. The saved message becomes
    // m_currentMessage (an opened one as it was opened, with the labels Gmail
    // answered) and its id is the answer; "!!ERROR!!" with the service's
    // error and m_currentMessage unchanged on failure; none, with
    // m_currentMessage none, after a time-out. parentId is not read.
    std::optional<std::string> saveRecord(const Message& message,
                                          const std::optional<std::string>& parentId,
                                          const std::optional<std::string>& optParams, bool isNew);
    // One field or header of a message by name, lower-cased before matching;
    // none for an absent value. "!!ERROR!!" without a service, or with -1017
    // when memory runs out while the value is decoded. A header
    // name outside the table reads "", with -16014 when the message has no
    // headers at all. The plain or HTML body of a multipart message raises
    // std::runtime_error when a matching part's data is not Base64.
    std::optional<std::string> getFieldData(const Message& message, const std::string& name);
    // Writes a field or appends a header in memory; labelidstoremove also
    // names the label for removal at the next save. NO with -16013 for a
    // read-only field, -16014 for a name that is neither a field nor a header.
    bool setFieldData(Message& message, const std::string& name,
                      const std::optional<std::string>& value);

    // --- composing a new mail (bv_mail_compose.cpp) ---

    // A new, empty builder for the engine to keep as its current record;
    // none when there is no service or no user ID. Traces its steps to
    // `traceLog` when given.
    std::shared_ptr<QRVMailMsg> newMCORecord(PluginLogger* traceLog = nullptr);
    // Writes a field of the builder by name, lower-cased before matching;
    // recipient fields ("to", "cc", "bcc", "replyto") grow by ", " and the
    // value. NO with -16014 and the name as passed for an unknown name.
    bool setMCOFieldData(QRVMailMsg& message, const std::string& name,
                         const std::optional<std::string>& value);
    // Writes the builder's text to "myfile.txt" in the Documents folder and
    // hands it to saveRecord as a new Gmail message's raw text: sent, or a
    // draft with optParams "dontsend". Answers as saveRecord does.
    std::optional<std::string> saveMCORecord(const QRVMailMsg& message,
                                             const std::optional<std::string>& parentId,
                                             const std::optional<std::string>& optParams,
                                             bool isNew);
    // Replaces the copy file atomically; a failure only reaches the system log.
    static void WriteToFile(std::string_view text);

    // --- attachments (bv_mail_attachments.cpp) ---
    // Reading works on ListAttachments, the attachment parts of the message
    // opened last; an index counts from 0 in that list, and one outside it
    // (a negative one, or one past any 32-bit position, included) fails with
    // "Index out of bounds." and -16007. Adding works on a mail being
    // composed. None of these tests the user ID.

    // The engine's current mail record as these operations take it: the
    // opened message, the mail being composed, or nothing.
    using MailRecord = std::variant<std::monostate, Message, std::shared_ptr<QRVMailMsg>>;

    // The number of entries of ListAttachments; -1 without a service.
    int64_t getAttachmentCount(const MailRecord& ignored);
    // The entry's file name.
    std::optional<std::string> getAttachmentName(const MailRecord& ignored, int64_t index);
    // The entry's first non-empty Content-ID header; "" when it has none.
    std::optional<std::string> getAttachmentContentID(const MailRecord& ignored, int64_t index);
    // The entry's content, fetched from Gmail for the opened `message`; sets
    // `fileName` to the entry's file name as soon as the entry is chosen. No
    // bytes, with a clear record, for an entry without an attachment id, a
    // wait that ended unanswered or data that does not decode; with the
    // service's error when the request failed.
    std::optional<std::string> getAttachmentData(const MailRecord& message, int64_t index,
                                                 std::optional<std::string>& fileName);
    // The same content written atomically to `path`. False with the
    // platform's error when the write fails; an absent path raises.
    bool saveAttachmentToFile(const MailRecord& message, const std::optional<std::string>& path,
                              int64_t index);
    // Adds the bytes under the file name to the mail being composed, as
    // Base64 in 64-character CRLF lines. False, with only system-log lines,
    // without bytes or a file name. The compressed flag is not read.
    bool addAttachment(const MailRecord& message, const std::optional<std::string>& fileData,
                       const std::optional<std::string>& fileName, bool compressed);
    // Adds the file at the path (a regular file of at most 64 MiB, located
    // by attachmentFileLocation for this host) the same way, whatever the
    // mail already holds. A file that cannot be read raises and adds nothing.
    bool addAttachment(const MailRecord& message, const std::optional<std::string>& filePath,
                       const std::optional<std::string>& fileName);

    // --- web-safe Base64 of the whole mail service ---

    // Standard Base64 of the text's UTF-8 bytes with "-" and "_" in place of
    // "+" and "/", "=" padding kept, no line breaks.
    static std::string base64Encode(std::string_view text);
    // The reverse, read strictly (padding required, no blanks or line
    // breaks); none for text that is not Base64 or bytes that are not UTF-8.
    static std::optional<std::string> base64Decode(std::string_view text);

    // --- members ---

    const std::string& userID() const { return userID_; }
    void setUserID(std::string userID) { userID_ = std::move(userID); }

    const std::optional<Message>& m_currentMessage() const { return currentMessage_; }
    void setCurrentMessage(std::optional<Message> message) { currentMessage_ = std::move(message); }

    const std::optional<Label>& m_currentLabel() const { return currentLabel_; }
    void setCurrentLabel(std::optional<Label> label) { currentLabel_ = std::move(label); }

    // Kept from the last newFolder, never read.
    const std::optional<Label>& m_currentLabelParent() const { return currentLabelParent_; }
    void setCurrentLabelParent(std::optional<Label> parent) {
        currentLabelParent_ = std::move(parent);
    }

    // Labels to take off the opened message at its next save; absent until named.
    const std::optional<std::vector<std::string>>& labelIdsToRemove() const {
        return labelIdsToRemove_;
    }
    void setLabelIdsToRemove(std::optional<std::vector<std::string>> ids) {
        labelIdsToRemove_ = std::move(ids);
    }

    // The parts of the last opened message that carry a file name.
    const std::vector<MessagePart>& ListAttachments() const { return listAttachments_; }
    void setListAttachments(std::vector<MessagePart> parts) { listAttachments_ = std::move(parts); }

protected:
    // The checks every request-sending operation makes, in this order; each
    // answers whether the operation may go on and sets lastError when not.
    bool hasService();
    bool hasUserID();
    bool canSendRequests() { return hasService() && hasUserID(); }

private:
    // Makes an open's outcome the opened message (openRecord's steps after its request).
    std::optional<Message> adoptOpened(const rest::Outcome<Message>& outcome);
    rest::TypedQuery<Message> labelChangesQuery(const Message& message) const;
    std::optional<rest::TypedQuery<Message>> newMessageQuery(const Message& message, bool asDraft);
    struct Download;
    // The entry at the index; none, with -16007 in lastError, for an index
    // outside the list (an empty list has no index inside it).
    const MessagePart* chooseAttachment(int64_t index);
    Download downloadAttachment(const MailRecord& record, const MessagePart& entry);

    std::string userID_ = "me";
    std::optional<Message> currentMessage_;
    std::optional<Label> currentLabel_;
    std::optional<Label> currentLabelParent_;
    std::optional<std::vector<std::string>> labelIdsToRemove_;
    std::vector<MessagePart> listAttachments_;
    // The labels of the message last opened, as Gmail gave them: a save
    // writes only the changes since.
    struct OpenedLabels {
        std::string messageId;
        std::vector<std::string> labelIds;
    };
    std::optional<OpenedLabels> openedLabels_;
    std::shared_ptr<mail::MessageReadAhead> readAhead_ = std::make_shared<mail::MessageReadAhead>();
};

}  // namespace brisvane
