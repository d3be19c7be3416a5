#include "platform/rest/people.h"

namespace brisvane::rest::people {

namespace {

template <class Result>
TypedQuery<Result> resourceQuery(const char* method, const char* path,
                                 const std::string& resourceName) {
    TypedQuery<Result> query(method, path);
    query.setPathParameter("resourceName", resourceName);
    return query;
}

}  // namespace

FieldMetadata ImClient::ensureMetadata() {
    if (!metadata()) setValue("metadata", Json::object());
    return *metadata();
}

TypedQuery<ListContactGroupsResponse> contactGroupsList() {
    TypedQuery<ListContactGroupsResponse> query("GET", "v1/contactGroups");
    query.setItemsKey("contactGroups");
    return query;
}

TypedQuery<ContactGroup> contactGroupsGet(const std::string& resourceName) {
    return resourceQuery<ContactGroup>("GET", "v1/{+resourceName}", resourceName);
}

TypedQuery<ContactGroup> contactGroupsCreate(const CreateContactGroupRequest& request) {
    TypedQuery<ContactGroup> query("POST", "v1/contactGroups");
    query.setBody(request);
    return query;
}

TypedQuery<JsonObject> contactGroupsMembersModify(const std::string& resourceName,
                                                  const ModifyContactGroupMembersRequest& request) {
    auto query =
        resourceQuery<JsonObject>("POST", "v1/{+resourceName}/members:modify", resourceName);
    query.setBody(request);
    // Adding the same members twice leaves the same group.
    query.setRepeatable(true);
    return query;
}

TypedQuery<ListConnectionsResponse> connectionsList(const std::string& resourceName,
                                                    const std::string& personFields) {
    auto query = resourceQuery<ListConnectionsResponse>("GET", "v1/{+resourceName}/connections",
                                                        resourceName);
    query.addParameter("personFields", personFields);
    query.setItemsKey("connections");
    return query;
}

TypedQuery<Person> peopleGet(const std::string& resourceName, const std::string& personFields) {
    auto query = resourceQuery<Person>("GET", "v1/{+resourceName}", resourceName);
    query.addParameter("personFields", personFields);
    return query;
}

TypedQuery<GetPeopleResponse> peopleGetBatchGet(const std::vector<std::string>& resourceNames,
                                                const std::string& personFields) {
    TypedQuery<GetPeopleResponse> query("GET", "v1/people:batchGet");
    for (const std::string& name : resourceNames) query.addParameter("resourceNames", name);
    query.addParameter("personFields", personFields);
    return query;
}

TypedQuery<Person> createContact(const Person& person) {
    TypedQuery<Person> query("POST", "v1/people:createContact");
    query.setBody(person);
    return query;
}

TypedQuery<Person> updateContact(const std::string& resourceName, const Person& person,
                                 const std::string& updatePersonFields) {
    auto query = resourceQuery<Person>("PATCH", "v1/{+resourceName}:updateContact", resourceName);
    query.addParameter("updatePersonFields", updatePersonFields);
    query.setBody(person);
    // The etag makes a second attempt harmless: the service refuses it once
    // the first has changed the person.
    query.setRepeatable(true);
    return query;
}

TypedQuery<JsonObject> deleteContact(const std::string& resourceName) {
    auto query =
        resourceQuery<JsonObject>("DELETE", "v1/{+resourceName}:deleteContact", resourceName);
    query.setRepeatable(true);
    return query;
}

}  // namespace brisvane::rest::people
