// Gmail API v1: typed views of the resources the system reads, and the
// queries that fetch them. userId is "me" for the signed-in user.
// A view an answer is read as states in kShape what it reads of it (and of
// the views inside it); an answer that does not fit is refused when read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/rest/answer_shape.h"
#include "platform/rest/json_object.h"
#include "platform/rest/query.h"

namespace brisvane::rest::gmail {

class Label : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::optional<std::string> name() const { return stringValue("name"); }
    void setName(std::string name) { setValue("name", std::move(name)); }
    std::optional<std::string> type() const { return stringValue("type"); }
    std::optional<std::string> labelListVisibility() const {
        return stringValue("labelListVisibility");
    }
    std::optional<std::string> messageListVisibility() const {
        return stringValue("messageListVisibility");
    }
    std::optional<int64_t> messagesTotal() const { return int64Value("messagesTotal"); }
    std::optional<int64_t> messagesUnread() const { return int64Value("messagesUnread"); }
    std::optional<int64_t> threadsTotal() const { return int64Value("threadsTotal"); }
    std::optional<int64_t> threadsUnread() const { return int64Value("threadsUnread"); }
};

class ListLabelsResponse : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::vector<Label> labels() const { return objectValues<Label>("labels"); }
};

// One header line of a message part, as Gmail hands it out: encoded words
// already decoded.
class MessagePartHeader : public JsonObject {
public:
    using JsonObject::JsonObject;
    MessagePartHeader(std::string name, std::string value)
        : JsonObject(Json{{"name", std::move(name)}, {"value", std::move(value)}}) {}
    std::optional<std::string> name() const { return stringValue("name"); }
    std::optional<std::string> value() const { return stringValue("value"); }
};

// A part's content: inline "data" (web-safe Base64 of the bytes as the part
// carries them, in its own charset), or an "attachmentId" to fetch it by.
class MessagePartBody : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::optional<std::string> data() const { return stringValue("data"); }
    void setData(std::string data) { setValue("data", std::move(data)); }
    // The "data" text moved out of the document, which is left without it:
    // an attachment's text is not copied.
    std::optional<std::string> takeData();
    std::optional<std::string> attachmentId() const { return stringValue("attachmentId"); }
    std::optional<int64_t> size() const { return int64Value("size"); }
};

// The payload of a message and, recursively, its parts.
class MessagePart : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::optional<std::string> partId() const { return stringValue("partId"); }
    void setPartId(std::string id) { setValue("partId", std::move(id)); }
    std::optional<std::string> mimeType() const { return stringValue("mimeType"); }
    std::optional<std::string> filename() const { return stringValue("filename"); }
    void setFilename(std::string name) { setValue("filename", std::move(name)); }
    // None when the part has no "headers" member; an empty list when it has an
    // empty one.
    std::optional<std::vector<MessagePartHeader>> headers() const;
    void setHeaders(const std::vector<MessagePartHeader>& headers);
    std::optional<MessagePartBody> body() const { return objectValue<MessagePartBody>("body"); }
    void setBody(const MessagePartBody& body) { setValue("body", body.json()); }
    // None when the part has no "parts" member (a leaf).
    std::optional<std::vector<MessagePart>> parts() const;
};

class Message : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::optional<std::string> threadId() const { return stringValue("threadId"); }
    void setThreadId(std::string id) { setValue("threadId", std::move(id)); }
    // Gmail leaves "labelIds" out of a message that has no label.
    bool hasLabelIds() const { return has("labelIds"); }
    std::vector<std::string> labelIds() const { return stringValues("labelIds"); }
    void setLabelIds(const std::vector<std::string>& ids) { setValue("labelIds", ids); }
    std::optional<std::string> snippet() const { return stringValue("snippet"); }
    void setSnippet(std::string snippet) { setValue("snippet", std::move(snippet)); }
    std::optional<int64_t> historyId() const { return int64Value("historyId"); }
    std::optional<int64_t> internalDate() const { return int64Value("internalDate"); }
    std::optional<int64_t> sizeEstimate() const { return int64Value("sizeEstimate"); }
    void setSizeEstimate(int64_t size) { setValue("sizeEstimate", size); }
    // The whole message in web-safe Base64 (format "raw" and send/insert bodies).
    std::optional<std::string> raw() const { return stringValue("raw"); }
    void setRaw(std::string raw) { setValue("raw", std::move(raw)); }
    // A view of the payload, sharing this document; none when there is none.
    std::optional<MessagePart> payload() const { return objectValue<MessagePart>("payload"); }
    // The payload, made an empty part first when there is none.
    MessagePart ensurePayload();
};

// The body of users.messages.modify.
class ModifyMessageRequest : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::vector<std::string> addLabelIds() const { return stringValues("addLabelIds"); }
    void setAddLabelIds(const std::vector<std::string>& ids) { setValue("addLabelIds", ids); }
    std::vector<std::string> removeLabelIds() const { return stringValues("removeLabelIds"); }
    void setRemoveLabelIds(const std::vector<std::string>& ids) { setValue("removeLabelIds", ids); }
};

class ListMessagesResponse : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::vector<Message> messages() const { return objectValues<Message>("messages"); }
    std::optional<std::string> nextPageToken() const { return stringValue("nextPageToken"); }
    std::optional<int64_t> resultSizeEstimate() const { return int64Value("resultSizeEstimate"); }
};

// users.labels.list
TypedQuery<ListLabelsResponse> labelsList(const std::string& userId);
// users.labels.get
TypedQuery<Label> labelsGet(const std::string& userId, const std::string& id);
// users.labels.create, with the label as body
TypedQuery<Label> labelsCreate(const std::string& userId, const Label& label);
// users.messages.list: every page joined under "messages". Add labelIds
// (repeatable), q, maxResults or includeSpamTrash as parameters.
TypedQuery<ListMessagesResponse> messagesList(const std::string& userId);
// users.messages.get
TypedQuery<Message> messagesGet(const std::string& userId, const std::string& id);
// users.messages.send, with the message (its "raw" text) as body
TypedQuery<Message> messagesSend(const std::string& userId, const Message& message);
// users.messages.insert, with the message (its "raw" text and labelIds) as body
TypedQuery<Message> messagesInsert(const std::string& userId, const Message& message);
// The most each method takes as a media upload (mediaUpload.maxSize of its
// discovery document), in bytes of the message.
inline constexpr uint64_t kSendMaxUploadBytes = 36700160;
inline constexpr uint64_t kInsertMaxUploadBytes = 52428800;

// users.messages.send through the upload endpoint: the message itself as the
// body (message/rfc822, uploadType=media).
TypedQuery<Message> messagesSendUpload(const std::string& userId, std::string rfc822);
// users.messages.insert through the upload endpoint: the metadata (labelIds)
// and the message as a multipart upload (uploadType=multipart).
TypedQuery<Message> messagesInsertUpload(const std::string& userId, const Message& metadata,
                                         std::string rfc822);
// users.messages.modify of the message with that id
TypedQuery<Message> messagesModify(const std::string& userId, const std::string& id,
                                   const ModifyMessageRequest& request);

}  // namespace brisvane::rest::gmail
