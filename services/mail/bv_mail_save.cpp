// Creating and saving Gmail messages: a new message is sent or stored as a
// draft; an opened message has its label changes written back.
#include <stdexcept>
#include <utility>

#include "common/answers.h"
#include "platform/text/objc.h"
#include "services/mail/bv_mail.h"

namespace brisvane {

namespace {

using rest::gmail::Message;
using rest::gmail::ModifyMessageRequest;

constexpr std::string_view kDontSend = "dontsend";
constexpr char kDraftLabel[] = "DRAFT";

bool keepsAsDraft(const std::optional<std::string>& optParams) {
    return optParams && text::caseInsensitiveEquals(*optParams, kDontSend);
}

// A new message goes out with send, or is stored under the DRAFT label alone.
rest::TypedQuery<Message> newMessageQuery(const std::string& userId, const Message& message,
                                          bool asDraft) {
    if (!asDraft) return rest::gmail::messagesSend(userId, message);
    Message draft = message.copy<Message>();
    draft.setLabelIds({kDraftLabel});
    return rest::gmail::messagesInsert(userId, draft);
}

// Every label the message carries is (re)added and the ones named for
// removal since it was opened are taken off.
rest::TypedQuery<Message> labelChangesQuery(
    const std::string& userId, const Message& message,
    const std::optional<std::vector<std::string>>& labelIdsToRemove) {
    const std::optional<std::string> id = message.identifier();
    if (!id) throw std::invalid_argument("The message to save has no id.");
    ModifyMessageRequest request;
    request.setAddLabelIds(message.labelIds());
    if (labelIdsToRemove) request.setRemoveLabelIds(*labelIdsToRemove);
    return rest::gmail::messagesModify(userId, *id, request);
}

// Gmail answers a modify with the message's id, thread and labels only. The
// opened message stays the current one, with the labels Gmail now holds, so
// its headers and bodies still read after the save.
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
    const auto outcome =
        runQuery(isNew ? newMessageQuery(userID(), message, keepsAsDraft(optParams))
                       : labelChangesQuery(userID(), message, labelIdsToRemove()));
    if (outcome.isFailed()) return answers::error();

    std::optional<Message> saved = outcome.result();  // none after a time-out
    if (saved && !isNew) saved = withLabelsOf(message, *saved);
    setCurrentMessage(saved);
    return saved ? saved->identifier() : std::nullopt;
}

}  // namespace brisvane
