#include "platform/rest/gmail.h"

namespace brisvane::rest::gmail {

namespace {

template <class Result>
TypedQuery<Result> userQuery(const char* method, const char* path, const std::string& userId) {
    TypedQuery<Result> query(method, path);
    query.setPathParameter("userId", userId);
    return query;
}

}  // namespace

TypedQuery<ListLabelsResponse> labelsList(const std::string& userId) {
    auto query = userQuery<ListLabelsResponse>("GET", "gmail/v1/users/{userId}/labels", userId);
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

}  // namespace brisvane::rest::gmail
