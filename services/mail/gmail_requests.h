// The Gmail pieces the mail adapter needs beyond the REST layer's Gmail views:
// the batch-delete request, the message-list query built from a label and the
// engine's filter token, and the request that sends or stores a new message
// (the one-call send takes it too).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rest/answer_shape.h"
#include "platform/rest/gmail.h"
#include "platform/rest/json_object.h"
#include "platform/rest/query.h"

namespace brisvane::mail {

// The parts of a message, as the REST layer gives them.
using MessagePart = rest::gmail::MessagePart;

// The body of users.messages.batchDelete.
class BatchDeleteMessagesRequest : public rest::JsonObject {
public:
    using JsonObject::JsonObject;
    std::vector<std::string> ids() const { return stringValues("ids"); }
    void setIds(const std::vector<std::string>& ids) { setValue("ids", ids); }
};

// users.messages.batchDelete; Gmail answers it with an empty body.
rest::TypedQuery<rest::Empty> messagesBatchDelete(const std::string& userId,
                                                  const BatchDeleteMessagesRequest& request);

// users.messages.attachments.get: the attachment's content in the answer's
// "data" (web-safe Base64).
rest::TypedQuery<rest::gmail::MessagePartBody> messagesAttachmentsGet(const std::string& userId,
                                                                      const std::string& messageId,
                                                                      const std::string& id);

// The Gmail search text of a filter token ("lastmod|<stamp>" or
// "filterstring|<search>"); none for an absent or empty token. A stamp becomes
// "after:<seconds since 1970>" (0 when no input date pattern reads it); any
// other keyword gives the text after the first "|", up to the next "|". A
// non-empty token without "|" is not one the engine builds: it raises
// std::out_of_range.
std::optional<std::string> searchTextForFilter(const std::optional<std::string>& filterToken);

// users.messages.list for every message of the label (of the whole mailbox
// without one), narrowed by the filter token. A label without an id raises
// std::invalid_argument rather than silently listing the whole mailbox.
rest::TypedQuery<rest::gmail::ListMessagesResponse> messageListQuery(
    const std::string& userId, const std::optional<rest::gmail::Label>& label,
    const std::optional<std::string>& filterToken);

// What a message too large for Gmail is refused with, before anything is sent.
inline constexpr char kTooLargeMessage[] = "The message is too large for Gmail.";
inline constexpr int32_t kTooLargeCode = -4;

// The request that sends a new message, or with `asDraft` stores it under the
// DRAFT label alone: its raw text in a JSON body while it is small, the message
// itself through the upload endpoint when not (Gmail refuses a JSON body past a
// few megabytes). None when it is over what Gmail takes.
std::optional<rest::TypedQuery<rest::gmail::Message>> newMessageRequest(
    const std::string& userId, const rest::gmail::Message& message, bool asDraft);

}  // namespace brisvane::mail
