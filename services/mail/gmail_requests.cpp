/*
 * Builds the Gmail REST queries the mail adapter needs beyond the REST layer's own Gmail views:
 * batch delete, attachment get, the message list narrowed by a label and a filter token, and the
 * request that sends or stores a new message. Each function fills a typed query's path parameters,
 * query parameters or body and returns it to the caller. newMessageRequest chooses between a JSON
 * body and the media upload by the length of the raw Base64 text, and decodes that text only on
 * the upload path.
 */
#include "services/mail/gmail_requests.h"

#include <chrono>
#include <stdexcept>

#include "platform/dates/input_date.h"
#include "platform/text/base64.h"
#include "platform/text/objc.h"

namespace brisvane::mail {

namespace {

// Seconds since 1970 of the stamp, cut toward zero; 0 when no pattern reads it.
long long secondsOfStamp(std::string_view stamp) {
    const auto parsed = dates::parseInputDate(stamp);
    // A stamp that no pattern reads yields 0, so the search text becomes "after:0".
    if (!parsed) return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(parsed->instant.time_since_epoch())
        .count();
}

// A raw text whose Base64 passes this goes through the media upload.
constexpr size_t kMaxRawInJson = 4 * 1024 * 1024;
// Gmail's system label ID for drafts; inserting a message with only this label stores it without
// sending it.
constexpr char kDraftLabel[] = "DRAFT";

// The message's text for an upload: its raw member decoded.
std::string rfc822Of(const rest::gmail::Message& message) {
    // The upload endpoint takes the message's own bytes, so the web-safe Base64 of raw is decoded
    // here.
    std::optional<std::string> bytes = text::webSafeBase64Decode(message.raw().value_or(""));
    if (!bytes) throw std::invalid_argument("The raw text of the message is not Base64.");
    return std::move(*bytes);
}

}  // namespace

rest::TypedQuery<rest::Empty> messagesBatchDelete(const std::string& userId,
                                                  const BatchDeleteMessagesRequest& request) {
    rest::TypedQuery<rest::Empty> query("POST", "gmail/v1/users/{userId}/messages/batchDelete");
    query.setPathParameter("userId", userId);
    query.setBody(request);
    // Deleting the same messages twice deletes nothing more.
    query.setRepeatable(true);
    return query;
}

rest::TypedQuery<rest::gmail::MessagePartBody> messagesAttachmentsGet(const std::string& userId,
                                                                      const std::string& messageId,
                                                                      const std::string& id) {
    rest::TypedQuery<rest::gmail::MessagePartBody> query(
        "GET", "gmail/v1/users/{userId}/messages/{messageId}/attachments/{id}");
    query.setPathParameter("userId", userId);
    query.setPathParameter("messageId", messageId);
    query.setPathParameter("id", id);
    // A 25 MB attachment comes as some 33 MB of text in "data".
    query.setLargeStringMember("data");
    return query;
}

std::optional<std::string> searchTextForFilter(const std::optional<std::string>& filterToken) {
    if (!filterToken || filterToken->empty()) return std::nullopt;
    const std::vector<std::string> pieces = text::split(*filterToken, "|");
    // at(1) throws std::out_of_range when the token holds no "|"; for example,
    // "filterstring|from:me" gives "from:me".
    const std::string& value = pieces.at(1);
    // The keyword is compared case-sensitively; a stamp read as 1700000000 seconds gives
    // "after:1700000000".
    if (pieces.front() == "lastmod") return "after:" + std::to_string(secondsOfStamp(value));
    return value;
}

rest::TypedQuery<rest::gmail::ListMessagesResponse> messageListQuery(
    const std::string& userId, const std::optional<rest::gmail::Label>& label,
    const std::optional<std::string>& filterToken) {
    auto query = rest::gmail::messagesList(userId);
    if (label) {
        const auto labelId = label->identifier();
        if (!labelId) throw std::invalid_argument("The label has no id.");
        query.addParameter("labelIds", *labelId);
    }
    // With no search text no "q" parameter is added, so an absent or empty token lists the whole
    // label.
    if (auto search = searchTextForFilter(filterToken)) query.addParameter("q", std::move(*search));
    return query;
}

std::optional<rest::TypedQuery<rest::gmail::Message>> newMessageRequest(
    const std::string& userId, const rest::gmail::Message& message, bool asDraft) {
    // The limit is on the Base64 text. An absent raw counts as length 0 and goes as JSON, and a
    // text of exactly 4194304 characters still goes as JSON.
    if (message.raw().value_or("").size() <= kMaxRawInJson) {
        if (!asDraft) return rest::gmail::messagesSend(userId, message);
        // The message is copied because it is const here; setLabelIds replaces any labels it had.
        auto withLabel = message.copy<rest::gmail::Message>();
        withLabel.setLabelIds({kDraftLabel});
        return rest::gmail::messagesInsert(userId, withLabel);
    }
    std::string rfc822 = rfc822Of(message);
    // The upload limits are compared with the decoded bytes, which are about three quarters the
    // length of the Base64 text.
    const uint64_t limit =
        asDraft ? rest::gmail::kInsertMaxUploadBytes : rest::gmail::kSendMaxUploadBytes;
    // Returning none here means no query is built for a message past Gmail's limit.
    if (rfc822.size() > limit) return std::nullopt;
    if (!asDraft) return rest::gmail::messagesSendUpload(userId, std::move(rfc822));
    // The upload's metadata carries only the label, because the message's content travels as the
    // uploaded bytes.
    rest::gmail::Message metadata;
    metadata.setLabelIds({kDraftLabel});
    return rest::gmail::messagesInsertUpload(userId, metadata, std::move(rfc822));
}

}  // namespace brisvane::mail
