/*
 * Defines the shapes of People answers that the views read, and builds the queries that fetch and
 * change people and contact groups. Each shape is a table of member names and types; object and
 * array members point to the shape of their elements, so Person::kShape reaches every nested entry
 * down to dates. Each query starts from a method and a path template, takes a resource name as a
 * path parameter, and is then marked with an items key for joined pages, an identifier member for
 * created resources, or as repeatable.
 */
#include "platform/rest/people.h"

namespace brisvane::rest::people {

// What the views read of People's answers.
namespace {
using T = MemberType;
// Shared by birthdays, events and an organization's start and end dates: year, month and day are
// each read as integers, so a date part of another type makes the answer not fit.
constexpr ShapeMember kDateMembers[] = {
    {"year", T::integer}, {"month", T::integer}, {"day", T::integer}};
constexpr AnswerShape kDateShape{kDateMembers};
// Only the primary flag of an entry's metadata is read; the IM client shape is the one that nests
// it.
constexpr ShapeMember kMetadataMembers[] = {{"primary", T::flag}};
constexpr AnswerShape kMetadataShape{kMetadataMembers};
// Shared by every list whose entries carry one text value, from bragging rights and genders to
// skills and taglines.
constexpr ShapeMember kValueMembers[] = {{"value", T::text}};
constexpr AnswerShape kValueShape{kValueMembers};
// E-mail addresses, nicknames, phone numbers and URLs are read for both value and type.
constexpr ShapeMember kTypedValueMembers[] = {{"value", T::text}, {"type", T::text}};
constexpr AnswerShape kTypedValueShape{kTypedValueMembers};
constexpr ShapeMember kBiographyMembers[] = {{"value", T::text}, {"contentType", T::text}};
constexpr AnswerShape kBiographyShape{kBiographyMembers};
constexpr ShapeMember kAgeRangeMembers[] = {{"ageRange", T::text}};
constexpr AnswerShape kAgeRangeShape{kAgeRangeMembers};
// Birthdays and events share this shape, which nests the date shape under "date".
constexpr ShapeMember kDatedMembers[] = {{"date", T::object, &kDateShape}, {"type", T::text}};
constexpr AnswerShape kDatedShape{kDatedMembers};
constexpr ShapeMember kPhotoMembers[] = {{"url", T::text}};
constexpr AnswerShape kPhotoShape{kPhotoMembers};
constexpr ShapeMember kRelationMembers[] = {{"person", T::text}, {"type", T::text}};
constexpr AnswerShape kRelationShape{kRelationMembers};
constexpr ShapeMember kUserDefinedMembers[] = {{"key", T::text}, {"value", T::text}};
constexpr AnswerShape kUserDefinedShape{kUserDefinedMembers};
constexpr ShapeMember kNameMembers[] = {
    {"displayName", T::text}, {"displayNameLastFirst", T::text}, {"familyName", T::text},
    {"givenName", T::text},   {"honorificPrefix", T::text},      {"honorificSuffix", T::text},
    {"middleName", T::text},
};
constexpr AnswerShape kNameShape{kNameMembers};
constexpr ShapeMember kImClientMembers[] = {
    {"username", T::text},
    {"protocol", T::text},
    {"formattedProtocol", T::text},
    {"type", T::text},
    {"metadata", T::object, &kMetadataShape},
};
constexpr AnswerShape kImClientShape{kImClientMembers};
// Both dates nest the date shape, so an organization holds three levels: person, organization,
// date.
constexpr ShapeMember kOrganizationMembers[] = {
    {"type", T::text},
    {"current", T::flag},
    {"department", T::text},
    {"domain", T::text},
    {"endDate", T::object, &kDateShape},
    {"jobDescription", T::text},
    {"location", T::text},
    {"name", T::text},
    {"startDate", T::object, &kDateShape},
    {"symbol", T::text},
    {"title", T::text},
};
constexpr AnswerShape kOrganizationShape{kOrganizationMembers};
constexpr ShapeMember kAddressMembers[] = {
    {"type", T::text},           {"streetAddress", T::text}, {"extendedAddress", T::text},
    {"city", T::text},           {"region", T::text},        {"postalCode", T::text},
    {"country", T::text},        {"countryCode", T::text},   {"poBox", T::text},
    {"formattedValue", T::text},
};
constexpr AnswerShape kAddressShape{kAddressMembers};
constexpr ShapeMember kGroupMembershipMembers[] = {{"contactGroupId", T::text}};
constexpr AnswerShape kGroupMembershipShape{kGroupMembershipMembers};
constexpr ShapeMember kDomainMembershipMembers[] = {{"inViewerDomain", T::flag}};
constexpr AnswerShape kDomainMembershipShape{kDomainMembershipMembers};
// A membership nests two further shapes, one for each kind of membership it may hold.
constexpr ShapeMember kMembershipMembers[] = {
    {"contactGroupMembership", T::object, &kGroupMembershipShape},
    {"domainMembership", T::object, &kDomainMembershipShape},
};
constexpr AnswerShape kMembershipShape{kMembershipMembers};
// Lists are named through fields:: so the shape and the views' list() calls spell each name the
// same way; every list is an array of objects read by its entry's shape.
constexpr ShapeMember kPersonMembers[] = {
    {"resourceName", T::text},
    {"etag", T::text},
    {fields::kAddresses, T::objects, &kAddressShape},
    {fields::kAgeRanges, T::objects, &kAgeRangeShape},
    {fields::kBiographies, T::objects, &kBiographyShape},
    {fields::kBirthdays, T::objects, &kDatedShape},
    {fields::kBraggingRights, T::objects, &kValueShape},
    {fields::kEmailAddresses, T::objects, &kTypedValueShape},
    {fields::kEvents, T::objects, &kDatedShape},
    {fields::kGenders, T::objects, &kValueShape},
    {fields::kImClients, T::objects, &kImClientShape},
    {fields::kInterests, T::objects, &kValueShape},
    {fields::kLocales, T::objects, &kValueShape},
    {fields::kMemberships, T::objects, &kMembershipShape},
    {fields::kNames, T::objects, &kNameShape},
    {fields::kNicknames, T::objects, &kTypedValueShape},
    {fields::kOccupations, T::objects, &kValueShape},
    {fields::kOrganizations, T::objects, &kOrganizationShape},
    {fields::kPhoneNumbers, T::objects, &kTypedValueShape},
    {fields::kPhotos, T::objects, &kPhotoShape},
    {fields::kRelations, T::objects, &kRelationShape},
    {fields::kRelationshipInterests, T::objects, &kValueShape},
    {fields::kRelationshipStatuses, T::objects, &kValueShape},
    {fields::kResidences, T::objects, &kValueShape},
    {fields::kSkills, T::objects, &kValueShape},
    {fields::kTaglines, T::objects, &kValueShape},
    {fields::kUrls, T::objects, &kTypedValueShape},
    {fields::kUserDefined, T::objects, &kUserDefinedShape},
};
constexpr ShapeMember kGroupMetadataMembers[] = {{"deleted", T::flag}, {"updateTime", T::text}};
constexpr AnswerShape kGroupMetadataShape{kGroupMetadataMembers};
// memberResourceNames is an array of texts, unlike the arrays of objects elsewhere, and
// memberCount is read as an integer.
constexpr ShapeMember kGroupMembers[] = {
    {"resourceName", T::text},
    {"etag", T::text},
    {"name", T::text},
    {"formattedName", T::text},
    {"groupType", T::text},
    {"memberCount", T::integer},
    {"memberResourceNames", T::texts},
    {"metadata", T::object, &kGroupMetadataShape},
};
// List and batch answers point at the exported shapes of ContactGroup and Person; taking their
// addresses is a constant expression even though those shapes are defined further down.
constexpr ShapeMember kGroupListMembers[] = {{"contactGroups", T::objects, &ContactGroup::kShape}};
constexpr ShapeMember kConnectionsMembers[] = {{"connections", T::objects, &Person::kShape}};
// Each batch entry nests a whole person shape beside the name that was asked for.
constexpr ShapeMember kPersonResponseMembers[] = {{"person", T::object, &Person::kShape},
                                                  {"requestedResourceName", T::text}};
constexpr AnswerShape kPersonResponseShape{kPersonResponseMembers};
constexpr ShapeMember kBatchMembers[] = {{"responses", T::objects, &kPersonResponseShape}};
}  // namespace

// The shapes exported for the views that answers are read as; the nested shapes above stay local
// to this file.
const AnswerShape Person::kShape{kPersonMembers};
const AnswerShape ContactGroup::kShape{kGroupMembers};
const AnswerShape ListContactGroupsResponse::kShape{kGroupListMembers};
const AnswerShape ListConnectionsResponse::kShape{kConnectionsMembers};
const AnswerShape GetPeopleResponse::kShape{kBatchMembers};

namespace {

// Every query on one named resource starts here, so the parameter is always called resourceName,
// matching {+resourceName} in each path template.
template <class Result>
TypedQuery<Result> resourceQuery(const char* method, const char* path,
                                 const std::string& resourceName) {
    TypedQuery<Result> query(method, path);
    query.setPathParameter("resourceName", resourceName);
    return query;
}

}  // namespace

// Creates an empty metadata object when none is present or the member is not an object, then
// returns a view that shares this document, so writes through it land in this client.
FieldMetadata ImClient::ensureMetadata() {
    if (!metadata()) setValue("metadata", Json::object());
    return *metadata();
}

// The items key names the array that every page's groups are joined under.
TypedQuery<ListContactGroupsResponse> contactGroupsList() {
    TypedQuery<ListContactGroupsResponse> query("GET", "v1/contactGroups");
    query.setItemsKey("contactGroups");
    return query;
}

TypedQuery<ContactGroup> contactGroupsGet(const std::string& resourceName) {
    return resourceQuery<ContactGroup>("GET", "v1/{+resourceName}", resourceName);
}

// The created group's identifier is read from its resourceName member rather than "id"; unlike the
// member change, this query is not marked repeatable.
TypedQuery<ContactGroup> contactGroupsCreate(const CreateContactGroupRequest& request) {
    TypedQuery<ContactGroup> query("POST", "v1/contactGroups");
    query.setBody(request);
    query.setIdentifierMember("resourceName");
    return query;
}

// The group is named in the path and the members to add in the body.
TypedQuery<JsonObject> contactGroupsMembersModify(const std::string& resourceName,
                                                  const ModifyContactGroupMembersRequest& request) {
    auto query =
        resourceQuery<JsonObject>("POST", "v1/{+resourceName}/members:modify", resourceName);
    query.setBody(request);
    // Adding the same members twice leaves the same group.
    query.setRepeatable(true);
    return query;
}

// personFields is passed on as given; the items key joins every page's connections into one array.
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

// Each name becomes its own resourceNames parameter, in the order given, so an empty vector sends
// personFields alone.
TypedQuery<GetPeopleResponse> peopleGetBatchGet(const std::vector<std::string>& resourceNames,
                                                const std::string& personFields) {
    TypedQuery<GetPeopleResponse> query("GET", "v1/people:batchGet");
    for (const std::string& name : resourceNames) query.addParameter("resourceNames", name);
    query.addParameter("personFields", personFields);
    return query;
}

// As with group creation, the new person's identifier is taken from resourceName.
TypedQuery<Person> createContact(const Person& person) {
    TypedQuery<Person> query("POST", "v1/people:createContact");
    query.setBody(person);
    query.setIdentifierMember("resourceName");
    return query;
}

// The resource name goes into the path, the person into the body, and updatePersonFields into the
// query string as given.
TypedQuery<Person> updateContact(const std::string& resourceName, const Person& person,
                                 const std::string& updatePersonFields) {
    auto query = resourceQuery<Person>("PATCH", "v1/{+resourceName}:updateContact", resourceName);
    query.addParameter("updatePersonFields", updatePersonFields);
    query.setBody(person);
    // The etag makes a second attempt harmless: the service refuses it once
    // the first has changed the person.
    query.setRepeatable(true);
    query.setIdentifierMember("resourceName");
    return query;
}

// Empty is the result type for the body-less answer, and the deletion is marked repeatable like
// the update.
TypedQuery<Empty> deleteContact(const std::string& resourceName) {
    auto query = resourceQuery<Empty>("DELETE", "v1/{+resourceName}:deleteContact", resourceName);
    query.setRepeatable(true);
    return query;
}

}  // namespace brisvane::rest::people
