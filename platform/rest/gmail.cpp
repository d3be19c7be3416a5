/*
 * Declares what the Gmail views read of each answer, and builds the queries for one user's label
 * and message methods. The shapes nest: a message's payload, and each entry of a part's parts, are
 * checked against MessagePart::kShape itself, so conformsTo's iterative walk can check a part tree
 * of any depth. Every query starts from userQuery, which fills {userId`}`; the others fill {id},
 * set a body or an upload, or give a list query its items key. The part and body views read and
 * edit the JSON they hold.
 */
#include "platform/rest/gmail.h"

namespace brisvane::rest::gmail {

// What the views read of Gmail's answers.
namespace {
using T = MemberType;
constexpr ShapeMember kLabelMembers[] = {
    {"id", T::text},
    {"name", T::text},
    {"type", T::text},
    {"labelListVisibility", T::text},
    {"messageListVisibility", T::text},
    {"messagesTotal", T::integer},
    {"messagesUnread", T::integer},
    {"threadsTotal", T::integer},
    {"threadsUnread", T::integer},
};
constexpr ShapeMember kHeaderMembers[] = {{"name", T::text}, {"value", T::text}};
constexpr AnswerShape kHeaderShape{kHeaderMembers};
// The body shape has no inner shapes, so a body's members are checked in place.
constexpr ShapeMember kBodyMembers[] = {
    {"data", T::text}, {"attachmentId", T::text}, {"size", T::integer}};
// "parts" points back at MessagePart::kShape, so nested parts are checked against the same members
// at every level.
constexpr ShapeMember kPartMembers[] = {
    {"partId", T::text},
    {"mimeType", T::text},
    {"filename", T::text},
    {"headers", T::objects, &kHeaderShape},
    {"body", T::object, &MessagePartBody::kShape},
    {"parts", T::objects, &MessagePart::kShape},
};
// labelIds must be an array of strings. historyId, internalDate and sizeEstimate may be integers
// or their decimal text.
constexpr ShapeMember kMessageMembers[] = {
    {"id", T::text},
    {"threadId", T::text},
    {"labelIds", T::texts},
    {"snippet", T::text},
    {"historyId", T::integer},
    {"internalDate", T::integer},
    {"sizeEstimate", T::integer},
    {"raw", T::text},
    {"payload", T::object, &MessagePart::kShape},
};
constexpr ShapeMember kLabelListMembers[] = {{"labels", T::objects, &Label::kShape}};
// Each entry of messages is checked against the full message shape, and any members an entry lacks
// still pass.
constexpr ShapeMember kMessageListMembers[] = {
    {"messages", T::objects, &Message::kShape},
    {"nextPageToken", T::text},
    {"resultSizeEstimate", T::integer},
};
}  // namespace

const AnswerShape Label::kShape{kLabelMembers};
const AnswerShape ListLabelsResponse::kShape{kLabelListMembers};
const AnswerShape MessagePartBody::kShape{kBodyMembers};
const AnswerShape MessagePart::kShape{kPartMembers};
const AnswerShape Message::kShape{kMessageMembers};
const AnswerShape ListMessagesResponse::kShape{kMessageListMembers};

namespace {

template <class Result>
TypedQuery<Result> userQuery(const char* method, const char* path, const std::string& userId) {
    TypedQuery<Result> query(method, path);
    query.setPathParameter("userId", userId);
    return query;
}

}  // namespace

std::optional<std::vector<MessagePartHeader>> MessagePart::headers() const {
    // Gives none when the part has no headers member, and an empty list when the member is an
    // empty array.
    if (!has("headers")) return std::nullopt;
    return objectValues<MessagePartHeader>("headers");
}

void MessagePart::setHeaders(const std::vector<MessagePartHeader>& headers) {
    // Replaces the whole headers member with the given list, in its order.
    Json array = Json::array();
    for (const MessagePartHeader& header : headers) array.push_back(header.json());
    setValue("headers", std::move(array));
}

std::optional<std::vector<MessagePart>> MessagePart::parts() const {
    // Follows the same rule as headers(): a part without parts gives none.
    if (!has("parts")) return std::nullopt;
    return objectValues<MessagePart>("parts");
}

MessagePart Message::ensurePayload() {
    // Stores an empty object when there is no payload, so the dereference has a value.
    if (!payload()) setValue("payload", Json::object());
    return *payload();
}

TypedQuery<ListLabelsResponse> labelsList(const std::string& userId) {
    auto query = userQuery<ListLabelsResponse>("GET", "gmail/v1/users/{userId}/labels", userId);
    // The list answer holds its labels under "labels", not "items".
    query.setItemsKey("labels");
    return query;
}

TypedQuery<Label> labelsGet(const std::string& userId, const std::string& id) {
    auto query = userQuery<Label>("GET", "gmail/v1/users/{userId}/labels/{id}", userId);
    query.setPathParameter("id", id);
    return query;
}

TypedQuery<Label> labelsCreate(const std::string& userId, const Label& label) {
    auto query = userQuery<Label>("POST", "gmail/v1/users/{userId}/labels", userId);
    query.setBody(label);
    query.setIdentifierMember("id");
    return query;
}

TypedQuery<ListMessagesResponse> messagesList(const std::string& userId) {
    auto query = userQuery<ListMessagesResponse>("GET", "gmail/v1/users/{userId}/messages", userId);
    query.setItemsKey("messages");
    return query;
}

TypedQuery<Message> messagesGet(const std::string& userId, const std::string& id) {
    auto query = userQuery<Message>("GET", "gmail/v1/users/{userId}/messages/{id}", userId);
    query.setPathParameter("id", id);
    return query;
}

TypedQuery<Message> messagesSend(const std::string& userId, const Message& message) {
    auto query = userQuery<Message>("POST", "gmail/v1/users/{userId}/messages/send", userId);
    query.setBody(message);
    query.setIdentifierMember("id");
    return query;
}

TypedQuery<Message> messagesInsert(const std::string& userId, const Message& message) {
    auto query = userQuery<Message>("POST", "gmail/v1/users/{userId}/messages", userId);
    query.setBody(message);
    query.setIdentifierMember("id");
    return query;
}

TypedQuery<Message> messagesSendUpload(const std::string& userId, std::string rfc822) {
    auto query = userQuery<Message>("POST", "gmail/v1/users/{userId}/messages/send", userId);
    // A media upload sends only the raw message, with no JSON metadata; the multipart form below
    // sends both.
    query.addParameter("uploadType", "media");
    query.setMediaUpload("message/rfc822", std::move(rfc822));
    query.setIdentifierMember("id");
    return query;
}

TypedQuery<Message> messagesInsertUpload(const std::string& userId, const Message& metadata,
                                         std::string rfc822) {
    auto query = userQuery<Message>("POST", "gmail/v1/users/{userId}/messages", userId);
    // Multipart: the metadata is sent as the JSON body alongside the raw message.
    query.addParameter("uploadType", "multipart");
    query.setBody(metadata);
    query.setMediaUpload("message/rfc822", std::move(rfc822));
    query.setIdentifierMember("id");
    return query;
}

TypedQuery<Message> messagesModify(const std::string& userId, const std::string& id,
                                   const ModifyMessageRequest& request) {
    auto query = userQuery<Message>("POST", "gmail/v1/users/{userId}/messages/{id}/modify", userId);
    query.setPathParameter("id", id);
    query.setBody(request);
    // Adding or removing the same labels twice leaves the same message.
    query.setRepeatable(true);
    query.setIdentifierMember("id");
    return query;
}

std::optional<std::string> MessagePartBody::takeData() {
    Json& body = json();
    // Gives none when the body is not an object, or has no "data" member of string type.
    if (!body.is_object()) return std::nullopt;
    const auto found = body.find("data");
    if (found == body.end() || !found->is_string()) return std::nullopt;
    // The string is moved out and the member erased, so the body no longer holds the data and a
    // second call returns none.
    std::string data = std::move(found->get_ref<std::string&>());
    body.erase(found);
    return data;
}

}  // namespace brisvane::rest::gmail
