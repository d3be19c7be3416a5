// Creating and saving Gmail messages: a new message is sent or stored as a
// draft; an opened message has its label changes written back.
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "common/answers.h"
#include "platform/text/base64.h"
#include "platform/text/objc.h"
#include "services/mail/bv_mail.h"

namespace brisvane {

namespace {

using rest::gmail::Message;
using rest::gmail::ModifyMessageRequest;

constexpr std::string_view kDontSend = "dontsend";
constexpr char kDraftLabel[] = "DRAFT";
constexpr char kSentLabel[] = "SENT";
constexpr char kSaveRecordLabel[] = "SaveRecord";

bool keepsAsDraft(const std::optional<std::string>& optParams) {
    return optParams && text::caseInsensitiveEquals(*optParams, kDontSend);
}

// Gmail sets SENT and DRAFT itself and refuses them in a label change.
bool isSystemManaged(const std::string& labelId) {
    return labelId == kSentLabel || labelId == kDraftLabel;
}

// The labels of `from` that `other` lacks, in the order of `from`, without
// the ones Gmail manages.
std::vector<std::string> labelsMissingFrom(const std::vector<std::string>& from,
                                           const std::vector<std::string>& other) {
    std::vector<std::string> missing;
    for (const std::string& id : from) {
        if (isSystemManaged(id) || std::ranges::find(other, id) != other.end()) continue;
        if (std::ranges::find(missing, id) == missing.end()) missing.push_back(id);
    }
    return missing;
}

// Gmail answers a modify with the message's id, thread and labels only. The
// opened message stays the current one, with the labels Gmail now holds, so its headers and bodies
// still read after the save.
Message withLabelsOf(const Message& opened, const Message& modified) {
    Message saved = opened.copy<Message>();
    if (modified.hasLabelIds()) {
        saved.setLabelIds(modified.labelIds());
    } else {
        saved.removeValue("labelIds");
    }
    return saved;
}

}  // namespace

// A new message goes out with send, or is stored under the DRAFT label alone.
// None, with the error set, when it is over what Gmail takes.
std::optional<rest::TypedQuery<BVMail::Message>> BVMail::newMessageQuery(const Message& message,
                                                                         bool asDraft) {
    auto query = mail::newMessageRequest(userID(), message, asDraft);
    if (!query) {
        lastError()->setErrorWithText(mail::kTooLargeMessage, mail::kTooLargeCode,
                                      kSaveRecordLabel);
    }
    return query;
}

// The labels added since the message was opened and the ones taken off. A
// message this adapter did not open has no such record: all its labels are
// (re)added and the ones named for removal taken off.
rest::TypedQuery<BVMail::Message> BVMail::labelChangesQuery(const Message& message) const {
    const std::optional<std::string> id = message.identifier();
    if (!id) throw std::invalid_argument("The message to save has no id.");
    const std::vector<std::string> labels = message.labelIds();
    const bool opened = openedLabels_ && openedLabels_->messageId == *id;
    const std::vector<std::string> before =
        opened ? openedLabels_->labelIds : std::vector<std::string>{};
    const std::vector<std::string> removed =
        opened ? labelsMissingFrom(before, labels)
               : labelsMissingFrom(labelIdsToRemove().value_or(std::vector<std::string>{}), {});
    ModifyMessageRequest request;
    request.setAddLabelIds(labelsMissingFrom(labels, before));
    if (!removed.empty()) request.setRemoveLabelIds(removed);
    return rest::gmail::messagesModify(userID(), *id, request);
}

std::optional<BVMail::Message> BVMail::newRecord() {
    lastError()->clearError();
    if (!canSendRequests()) return std::nullopt;
    setCurrentMessage(Message());
    return m_currentMessage();
}

// A saved message that Gmail already holds is never sent: sending would mail
// it again, and Gmail refuses the modify answer, which carries no raw text.
std::optional<std::string> BVMail::saveRecord(const Message& message,
                                              const std::optional<std::string>& /*parentId*/,
                                              const std::optional<std::string>& optParams,
                                              bool isNew) {
    lastError()->clearError();
    if (!canSendRequests()) return answers::error();
    const auto query =
        isNew ? newMessageQuery(message, keepsAsDraft(optParams)) : labelChangesQuery(message);
    if (!query) return answers::error();
    // A copy of this message read ahead before its labels change would be stale.
    if (!isNew) readAhead_->forgetMessage(message.identifier().value_or(""));
    const auto outcome = runQuery(*query);
    if (outcome.isFailed()) return answers::error();

    std::optional<Message> saved = outcome.result();  // none after a time-out
    if (saved && !isNew) saved = withLabelsOf(message, *saved);
    setCurrentMessage(saved);
    return saved ? saved->identifier() : std::nullopt;
}

}  // namespace brisvane
