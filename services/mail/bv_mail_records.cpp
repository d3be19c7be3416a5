// Opening one message, testing that it exists, and the refusal to delete it.
#include <utility>

#include "services/mail/bv_mail.h"

namespace brisvane {

namespace {

constexpr char kDeletionUnsupported[] = "Deletion of email records is unsupported.";
constexpr int32_t kDeletionUnsupportedCode = -400;

// Depth first: a part that names a file comes before the parts inside it,
// and those before its next sibling. The parts still to visit wait on a
// stack of their own, not the call stack, so no nesting depth overflows it.
void collectAttachmentParts(const std::vector<mail::MessagePart>& parts,
                            std::vector<mail::MessagePart>& found) {
    std::vector<mail::MessagePart> pending(parts.rbegin(), parts.rend());
    while (!pending.empty()) {
        const mail::MessagePart part = std::move(pending.back());
        pending.pop_back();
        const auto filename = part.filename();
        if (filename && !filename->empty()) found.push_back(part);
        if (const auto children = part.parts())
            pending.insert(pending.end(), children->rbegin(), children->rend());
    }
}

// The parts below the payload that name a file; the payload itself never
// counts, even when it names one.
std::vector<mail::MessagePart> attachmentPartsOf(
    const std::optional<rest::gmail::Message>& message) {
    std::vector<mail::MessagePart> found;
    if (!message) return found;
    if (const auto payload = message->payload()) {
        if (const auto children = payload->parts()) collectAttachmentParts(*children, found);
    }
    return found;
}

}  // namespace

std::optional<BVMail::Message> BVMail::openRecord(const std::string& messageId) {
    lastError()->clearError();
    if (!canSendRequests()) return std::nullopt;
    auto query = rest::gmail::messagesGet(userID_, messageId);
    query.setIdentifierMember("id");  // an answer without it opens no message
    return adoptOpened(runQuery(query));
}

std::optional<BVMail::Message> BVMail::adoptOpened(const rest::Outcome<Message>& outcome) {
    if (outcome.isFailed()) return std::nullopt;
    // An answer, or a time-out (no message): either way the open replaces
    // what the last one left.
    currentMessage_ = outcome.result();
    labelIdsToRemove_.reset();
    openedLabels_.reset();
    if (currentMessage_ && currentMessage_->identifier()) {
        openedLabels_ = OpenedLabels{*currentMessage_->identifier(), currentMessage_->labelIds()};
    }
    listAttachments_ = attachmentPartsOf(currentMessage_);
    return currentMessage_;
}

bool BVMail::recordExists(const std::string& messageId) {
    lastError()->clearError();
    if (!canSendRequests()) return false;
    const auto outcome = runQuery(rest::gmail::messagesGet(userID_, messageId));
    return outcome.isAnswered();
}

bool BVMail::deleteRecord(const std::string&, bool) {
    lastError()->clearError();
    if (!canSendRequests()) return false;
    lastError()->setErrorWithText(kDeletionUnsupported, kDeletionUnsupportedCode, "");
    return false;
}

}  // namespace brisvane
