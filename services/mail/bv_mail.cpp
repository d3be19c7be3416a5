/*
 * Implements BVMail's label operations, its message-list operations and its web-safe Base64
 * helpers. Each operation clears lastError and runs the guards, service first and then user ID.
 * Each request-sending operation sends its queries through runQuery and maps each outcome to its
 * answer: failed, answered without a result, or answered with one. Label properties are read with
 * no request, through a table that maps a name to a reader. openFolder and newFolder store their
 * result in currentLabel_, which getCurrentFolder returns. Opening a folder or listing records
 * first drops whatever was read ahead.
 */
#include "services/mail/bv_mail.h"

#include <algorithm>
#include <utility>

#include "common/answers.h"
#include "platform/text/base64.h"
#include "platform/text/objc.h"
#include "platform/text/utf.h"

namespace brisvane {

namespace {

// Error texts and codes set in lastError; the missing user ID and the unknown property share code
// -16008.
constexpr char kNoUserID[] = "No User ID specified.";
constexpr int32_t kNoUserIDCode = -16008;
constexpr char kInvalidProperty[] = "Invalid folder property name specified.";
constexpr int32_t kInvalidPropertyCode = -16008;
constexpr char kNoCurrentLabel[] = "No current label folder in memory.";
constexpr int32_t kNoCurrentLabelCode = -400;

using Label = rest::gmail::Label;
using PropertyReader = std::optional<std::string> (*)(const Label&);

std::string textOrEmpty(const std::optional<std::string>& value) {
    return value.value_or("");
}
std::string countText(const std::optional<int64_t>& count) {
    return std::to_string(count.value_or(0));
}

// The label's properties by lower-cased name. Absent texts read "", absent
// counts "0" (a label from the list carries no counts).
constexpr std::pair<std::string_view, PropertyReader> kLabelProperties[] = {
    {"etag", [](const Label&) -> std::optional<std::string> { return ""; }},
    {"id", [](const Label& l) { return l.identifier(); }},
    {"resourcename", [](const Label& l) { return l.identifier(); }},
    {"labellistvisibility",
     [](const Label& l) -> std::optional<std::string> {
         return textOrEmpty(l.labelListVisibility());
     }},
    {"messagelistvisibility",
     [](const Label& l) -> std::optional<std::string> {
         return textOrEmpty(l.messageListVisibility());
     }},
    {"messagestotal",
     [](const Label& l) -> std::optional<std::string> { return countText(l.messagesTotal()); }},
    {"messagesunread",
     [](const Label& l) -> std::optional<std::string> { return countText(l.messagesUnread()); }},
    {"name", [](const Label& l) -> std::optional<std::string> { return textOrEmpty(l.name()); }},
    {"threadstotal",
     [](const Label& l) -> std::optional<std::string> { return countText(l.threadsTotal()); }},
    {"threadsunread",
     [](const Label& l) -> std::optional<std::string> { return countText(l.threadsUnread()); }},
    {"type", [](const Label& l) -> std::optional<std::string> { return textOrEmpty(l.type()); }},
};

// Linear search of the table by exact name; the caller lower-cases first, so "MessagesTotal" finds
// "messagestotal". An unknown name gives nullptr.
PropertyReader labelPropertyReader(const std::string& lowerName) {
    for (const auto& [name, reader] : kLabelProperties) {
        if (name == lowerName) return reader;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<BVMail> BVMail::init() {
    return std::make_shared<BVMail>();
}

bool BVMail::hasService() {
    // The error record is written only when the service is missing.
    if (service()) return true;
    lastError()->setErrorWithText(std::string(adapter_errors::kNoServiceMessage),
                                  adapter_errors::kNoService, "");
    return false;
}

bool BVMail::hasUserID() {
    if (!userID_.empty()) return true;
    lastError()->setErrorWithText(kNoUserID, kNoUserIDCode, "");
    return false;
}

std::optional<std::vector<BVMail::Label>> BVMail::getFolderList(const std::optional<std::string>&) {
    lastError()->clearError();
    if (!canSendRequests()) return std::nullopt;
    const auto outcome = runQuery(rest::gmail::labelsList(userID_));
    if (outcome.isFailed()) return std::nullopt;
    // A result-less outcome that did not fail answers an empty list, so nullopt is kept for a
    // failed request.
    if (!outcome.result()) return std::vector<Label>{};
    return outcome.result()->labels();
}

std::optional<std::string> BVMail::getFolderProperty(const Label& label,
                                                     std::string_view propName) {
    lastError()->clearError();
    // Only the service is checked because this reads the given label and sends no request.
    if (!hasService()) return answers::error();
    const PropertyReader reader = labelPropertyReader(text::lowercase(propName));
    if (!reader) {
        lastError()->setErrorWithText(kInvalidProperty, kInvalidPropertyCode,
                                      std::string(propName));
        return answers::error();
    }
    // "id" and "resourcename" can answer none for a label without an identifier; the other readers
    // fill in an absent value.
    return reader(label);
}

std::optional<BVMail::Label> BVMail::openFolder(const std::string& labelId) {
    lastError()->clearError();
    if (!canSendRequests()) return std::nullopt;
    // Dropped before the request, so even a failed open leaves nothing read ahead.
    forgetReadAhead();
    auto query = rest::gmail::labelsGet(userID_, labelId);
    query.setIdentifierMember("id");  // an answer without it opens no label
    const auto outcome = runQuery(query);
    if (outcome.isFailed()) return std::nullopt;
    // Assigned even when there is no result, so a time-out clears currentLabel_, while a failure
    // has already returned above and leaves it.
    currentLabel_ = outcome.result();
    return currentLabel_;
}

bool BVMail::newFolder(const std::optional<Label>& parent, const std::string& name) {
    lastError()->clearError();
    if (!canSendRequests()) return false;
    // Stored before the request and kept even when the request fails; only the name is sent with
    // the new label.
    currentLabelParent_ = parent;
    Label label;
    label.setName(name);
    const auto outcome = runQuery(rest::gmail::labelsCreate(userID_, label));
    if (outcome.isFailed()) return false;
    // As in openFolder, an outcome without a result leaves currentLabel_ none.
    currentLabel_ = outcome.result();
    // Unconfirmed after a time-out: the label may exist, but no answer says so.
    return outcome.isAnswered();
}

std::optional<BVMail::Label> BVMail::getCurrentFolder() {
    lastError()->clearError();
    if (!hasUserID()) return std::nullopt;
    // The missing label is reported in lastError, and the empty value is still returned.
    if (!currentLabel_) lastError()->setErrorWithText(kNoCurrentLabel, kNoCurrentLabelCode, "");
    return currentLabel_;
}

// Three requests in turn; the first that fails ends the chain with its error,
// and one that times out ends it quietly.
bool BVMail::clearDeletedRecords() {
    lastError()->clearError();
    if (!canSendRequests()) return false;
    const auto trash = runQuery(rest::gmail::labelsGet(userID_, "TRASH"));
    if (trash.isFailed()) return false;
    // A trash answer without a result or without an identifier ends the chain with true and
    // deletes nothing.
    if (!trash.result() || !trash.result()->identifier()) return true;

    const auto listed = runQuery(mail::messageListQuery(userID_, trash.result(), std::nullopt));
    if (listed.isFailed()) return false;
    if (!listed.result()) return true;
    std::vector<std::string> ids;
    for (const Message& message : listed.result()->messages()) {
        // Messages without an identifier are skipped and the rest are still deleted.
        if (auto id = message.identifier()) ids.push_back(std::move(*id));
    }
    // No batch request is sent for an empty trash.
    if (ids.empty()) return true;

    mail::BatchDeleteMessagesRequest request;
    request.setIds(ids);
    // Only a failure answers false, so a batch delete that times out counts as done.
    return !runQuery(mail::messagesBatchDelete(userID_, request)).isFailed();
}

std::optional<std::vector<BVMail::Message>> BVMail::getRecordList(
    const std::optional<Label>& label, const std::optional<std::string>& filterToken) {
    lastError()->clearError();
    if (!canSendRequests()) return std::nullopt;
    forgetReadAhead();  // a new list for the walk
    const auto outcome = runQuery(mail::messageListQuery(userID_, label, filterToken));
    if (outcome.isFailed()) return std::nullopt;
    if (!outcome.result()) return std::vector<Message>{};
    return outcome.result()->messages();
}

int64_t BVMail::getCount(const std::optional<Label>& label,
                         const std::optional<std::string>& filterToken) {
    lastError()->clearError();
    if (!canSendRequests()) return -1;
    const auto outcome = runQuery(mail::messageListQuery(userID_, label, filterToken));
    if (outcome.isFailed() || outcome.isTimedOut()) return -1;
    // With time-outs handled above, an answered outcome without a result counts as zero messages.
    if (!outcome.result()) return 0;
    // The count is the size of the listed messages, so it costs the same request getRecordList
    // sends.
    return static_cast<int64_t>(outcome.result()->messages().size());
}

std::string BVMail::base64Encode(std::string_view text) {
    return text::webSafeBase64Encode(text);
}

std::optional<std::string> BVMail::base64Decode(std::string_view text) {
    std::string standard(text);
    // The web-safe "-" and "_" are mapped back to "+" and "/" for the standard decoder: "ab-_"
    // becomes "ab+/".
    std::replace(standard.begin(), standard.end(), '-', '+');
    std::replace(standard.begin(), standard.end(), '_', '/');
    std::optional<std::string> bytes = text::base64Decode(standard);
    // Bytes that decode but are not valid UTF-8 are refused as well, since the answer is a text.
    if (!bytes || !text::isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}

}  // namespace brisvane
