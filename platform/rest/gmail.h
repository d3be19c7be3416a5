// Gmail API v1: typed views of the resources the system reads, and the
// queries that fetch them. userId is "me" for the signed-in user.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/rest/json_object.h"
#include "platform/rest/query.h"

namespace brisvane::rest::gmail {

class Label : public JsonObject {
public:
    using JsonObject::JsonObject;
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
    std::vector<Label> labels() const { return objectValues<Label>("labels"); }
};

class Message : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> threadId() const { return stringValue("threadId"); }
    std::vector<std::string> labelIds() const { return stringValues("labelIds"); }
    void setLabelIds(const std::vector<std::string>& ids) { setValue("labelIds", ids); }
    std::optional<std::string> snippet() const { return stringValue("snippet"); }
    std::optional<int64_t> historyId() const { return int64Value("historyId"); }
    std::optional<int64_t> internalDate() const { return int64Value("internalDate"); }
    std::optional<int64_t> sizeEstimate() const { return int64Value("sizeEstimate"); }
    // The whole message in web-safe Base64 (format "raw" and send/insert bodies).
    std::optional<std::string> raw() const { return stringValue("raw"); }
    void setRaw(std::string raw) { setValue("raw", std::move(raw)); }
};

class ListMessagesResponse : public JsonObject {
public:
    using JsonObject::JsonObject;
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

}  // namespace brisvane::rest::gmail
