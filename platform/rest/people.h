// People API v1: typed views of the people and contact groups the system
// reads and writes, and the queries that fetch and change them. A resource
// name ("people/c123", "contactGroups/abc") is written into a path by
// reserved expansion: its "/" is kept, every segment percent-encoded.
// A view an answer is read as states in kShape what it reads of it (and of
// the views inside it); an answer that does not fit is refused when read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rest/answer_shape.h"
#include "platform/rest/json_object.h"
#include "platform/rest/query.h"

namespace brisvane::rest::people {

// A calendar date; any of its parts may be absent (a birthday without a year).
class Date : public JsonObject {
public:
    using JsonObject::JsonObject;
    Date(int64_t year, int64_t month, int64_t day)
        : JsonObject(Json{{"year", year}, {"month", month}, {"day", day}}) {}
    std::optional<int64_t> year() const { return int64Value("year"); }
    std::optional<int64_t> month() const { return int64Value("month"); }
    std::optional<int64_t> day() const { return int64Value("day"); }
};

// The metadata of one entry of a person's list.
class FieldMetadata : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<bool> primary() const { return boolValue("primary"); }
    void setPrimary(bool primary) { setValue("primary", primary); }
};

// An entry of a person's list that carries one text "value": genders,
// interests, locales, occupations, skills, taglines and the like.
class ValueEntry : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> value() const { return stringValue("value"); }
    void setValue(std::string value) { JsonObject::setValue("value", std::move(value)); }
};

// A value with a "type" ("home", "work" or the user's own): e-mail
// addresses, phone numbers, URLs, nicknames.
class TypedValue : public ValueEntry {
public:
    using ValueEntry::ValueEntry;
    std::optional<std::string> type() const { return stringValue("type"); }
    void setType(std::string type) { JsonObject::setValue("type", std::move(type)); }
};

using EmailAddress = TypedValue;
using PhoneNumber = TypedValue;
using Url = TypedValue;
using Nickname = TypedValue;

class Biography : public ValueEntry {
public:
    using ValueEntry::ValueEntry;
    std::optional<std::string> contentType() const { return stringValue("contentType"); }
    void setContentType(std::string type) { JsonObject::setValue("contentType", std::move(type)); }
};

class AgeRangeType : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> ageRange() const { return stringValue("ageRange"); }
    void setAgeRange(std::string range) { setValue("ageRange", std::move(range)); }
};

class Birthday : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<Date> date() const { return objectValue<Date>("date"); }
    void setDate(const Date& date) { setValue("date", date.json()); }
};

// A dated event of the person's life ("anniversary", ...).
class Event : public Birthday {
public:
    using Birthday::Birthday;
    std::optional<std::string> type() const { return stringValue("type"); }
    void setType(std::string type) { setValue("type", std::move(type)); }
};

class Photo : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> url() const { return stringValue("url"); }
    void setUrl(std::string url) { setValue("url", std::move(url)); }
};

// Another person named as related ("spouse", "child", ...).
class Relation : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> person() const { return stringValue("person"); }
    void setPerson(std::string person) { setValue("person", std::move(person)); }
    std::optional<std::string> type() const { return stringValue("type"); }
    void setType(std::string type) { setValue("type", std::move(type)); }
};

// A field the user named: its name is the "key".
class UserDefined : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> key() const { return stringValue("key"); }
    void setKey(std::string key) { JsonObject::setValue("key", std::move(key)); }
    std::optional<std::string> value() const { return stringValue("value"); }
    void setValue(std::string value) { JsonObject::setValue("value", std::move(value)); }
};

class Name : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> displayName() const { return stringValue("displayName"); }
    std::optional<std::string> displayNameLastFirst() const {
        return stringValue("displayNameLastFirst");
    }
    std::optional<std::string> familyName() const { return stringValue("familyName"); }
    void setFamilyName(std::string name) { setValue("familyName", std::move(name)); }
    std::optional<std::string> givenName() const { return stringValue("givenName"); }
    void setGivenName(std::string name) { setValue("givenName", std::move(name)); }
    std::optional<std::string> honorificPrefix() const { return stringValue("honorificPrefix"); }
    std::optional<std::string> honorificSuffix() const { return stringValue("honorificSuffix"); }
    std::optional<std::string> middleName() const { return stringValue("middleName"); }
};

class ImClient : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> username() const { return stringValue("username"); }
    std::optional<std::string> protocol() const { return stringValue("protocol"); }
    std::optional<std::string> formattedProtocol() const {
        return stringValue("formattedProtocol");
    }
    std::optional<std::string> type() const { return stringValue("type"); }
    void setType(std::string type) { setValue("type", std::move(type)); }
    std::optional<FieldMetadata> metadata() const { return objectValue<FieldMetadata>("metadata"); }
    // The metadata, made empty first when there is none.
    FieldMetadata ensureMetadata();
};

class Organization : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> type() const { return stringValue("type"); }
    void setType(std::string type) { setValue("type", std::move(type)); }
    std::optional<bool> current() const { return boolValue("current"); }
    std::optional<std::string> department() const { return stringValue("department"); }
    std::optional<std::string> domain() const { return stringValue("domain"); }
    std::optional<Date> endDate() const { return objectValue<Date>("endDate"); }
    std::optional<std::string> jobDescription() const { return stringValue("jobDescription"); }
    std::optional<std::string> location() const { return stringValue("location"); }
    std::optional<std::string> name() const { return stringValue("name"); }
    void setName(std::string name) { setValue("name", std::move(name)); }
    std::optional<Date> startDate() const { return objectValue<Date>("startDate"); }
    std::optional<std::string> symbol() const { return stringValue("symbol"); }
    std::optional<std::string> title() const { return stringValue("title"); }
};

class Address : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> type() const { return stringValue("type"); }
    void setType(std::string type) { setValue("type", std::move(type)); }
    std::optional<std::string> streetAddress() const { return stringValue("streetAddress"); }
    std::optional<std::string> extendedAddress() const { return stringValue("extendedAddress"); }
    std::optional<std::string> city() const { return stringValue("city"); }
    std::optional<std::string> region() const { return stringValue("region"); }
    std::optional<std::string> postalCode() const { return stringValue("postalCode"); }
    std::optional<std::string> country() const { return stringValue("country"); }
    std::optional<std::string> countryCode() const { return stringValue("countryCode"); }
    std::optional<std::string> poBox() const { return stringValue("poBox"); }
    std::optional<std::string> formattedValue() const { return stringValue("formattedValue"); }
    void setFormattedValue(std::string text) { setValue("formattedValue", std::move(text)); }
};

class ContactGroupMembership : public JsonObject {
public:
    using JsonObject::JsonObject;
    // The group's ID, without "contactGroups/".
    std::optional<std::string> contactGroupId() const { return stringValue("contactGroupId"); }
};

class DomainMembership : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<bool> inViewerDomain() const { return boolValue("inViewerDomain"); }
};

class Membership : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<ContactGroupMembership> contactGroupMembership() const {
        return objectValue<ContactGroupMembership>("contactGroupMembership");
    }
    std::optional<DomainMembership> domainMembership() const {
        return objectValue<DomainMembership>("domainMembership");
    }
};

// The names of a person's lists, as the service spells them.
namespace fields {
inline constexpr std::string_view kAddresses = "addresses";
inline constexpr std::string_view kAgeRanges = "ageRanges";
inline constexpr std::string_view kBiographies = "biographies";
inline constexpr std::string_view kBirthdays = "birthdays";
inline constexpr std::string_view kBraggingRights = "braggingRights";
inline constexpr std::string_view kEmailAddresses = "emailAddresses";
inline constexpr std::string_view kEvents = "events";
inline constexpr std::string_view kGenders = "genders";
inline constexpr std::string_view kImClients = "imClients";
inline constexpr std::string_view kInterests = "interests";
inline constexpr std::string_view kLocales = "locales";
inline constexpr std::string_view kMemberships = "memberships";
inline constexpr std::string_view kNames = "names";
inline constexpr std::string_view kNicknames = "nicknames";
inline constexpr std::string_view kOccupations = "occupations";
inline constexpr std::string_view kOrganizations = "organizations";
inline constexpr std::string_view kPhoneNumbers = "phoneNumbers";
inline constexpr std::string_view kPhotos = "photos";
inline constexpr std::string_view kRelations = "relations";
inline constexpr std::string_view kRelationshipInterests = "relationshipInterests";
inline constexpr std::string_view kRelationshipStatuses = "relationshipStatuses";
inline constexpr std::string_view kResidences = "residences";
inline constexpr std::string_view kSkills = "skills";
inline constexpr std::string_view kTaglines = "taglines";
inline constexpr std::string_view kUrls = "urls";
inline constexpr std::string_view kUserDefined = "userDefined";
}  // namespace fields

class Person : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    // "people/c123...", the identifier of a person.
    std::optional<std::string> resourceName() const { return stringValue("resourceName"); }
    std::optional<std::string> etag() const { return stringValue("etag"); }
    void setEtag(std::string etag) { setValue("etag", std::move(etag)); }

    // Whether the person holds the list at all (an empty one included).
    bool hasList(std::string_view field) const { return has(field); }
    // The entries of one of the person's lists (fields::...), in order.
    template <class Entry>
    std::vector<Entry> list(std::string_view field) const {
        return objectValues<Entry>(field);
    }
    // Replaces the list by copies of the entries.
    template <class Entry>
    void setList(std::string_view field, const std::vector<Entry>& entries) {
        Json array = Json::array();
        for (const Entry& entry : entries) array.push_back(entry.json());
        setValue(field, std::move(array));
    }

    std::vector<Name> names() const { return list<Name>(fields::kNames); }
    std::vector<Organization> organizations() const {
        return list<Organization>(fields::kOrganizations);
    }
    std::vector<UserDefined> userDefined() const { return list<UserDefined>(fields::kUserDefined); }
    std::vector<Membership> memberships() const { return list<Membership>(fields::kMemberships); }
};

class ContactGroupMetadata : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<bool> deleted() const { return boolValue("deleted"); }
    // RFC 3339.
    std::optional<std::string> updateTime() const { return stringValue("updateTime"); }
};

class ContactGroup : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    // "contactGroups/...", the identifier of a group.
    std::optional<std::string> resourceName() const { return stringValue("resourceName"); }
    std::optional<std::string> etag() const { return stringValue("etag"); }
    std::optional<std::string> name() const { return stringValue("name"); }
    void setName(std::string name) { setValue("name", std::move(name)); }
    std::optional<std::string> formattedName() const { return stringValue("formattedName"); }
    std::optional<std::string> groupType() const { return stringValue("groupType"); }
    std::optional<int64_t> memberCount() const { return int64Value("memberCount"); }
    bool hasMemberResourceNames() const { return has("memberResourceNames"); }
    std::vector<std::string> memberResourceNames() const {
        return stringValues("memberResourceNames");
    }
    std::optional<ContactGroupMetadata> metadata() const {
        return objectValue<ContactGroupMetadata>("metadata");
    }
};

class ListContactGroupsResponse : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    bool hasContactGroups() const { return has("contactGroups"); }
    std::vector<ContactGroup> contactGroups() const {
        return objectValues<ContactGroup>("contactGroups");
    }
};

class ListConnectionsResponse : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::vector<Person> connections() const { return objectValues<Person>("connections"); }
};

// One entry of a batch read: the person, or the status of a name not read.
class PersonResponse : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<Person> person() const { return objectValue<Person>("person"); }
    std::optional<std::string> requestedResourceName() const {
        return stringValue("requestedResourceName");
    }
};

class GetPeopleResponse : public JsonObject {
public:
    using JsonObject::JsonObject;
    static const AnswerShape kShape;
    std::vector<PersonResponse> responses() const {
        return objectValues<PersonResponse>("responses");
    }
};

// The body of contactGroups.create.
class CreateContactGroupRequest : public JsonObject {
public:
    using JsonObject::JsonObject;
    void setContactGroup(const ContactGroup& group) { setValue("contactGroup", group.json()); }
};

// The body of contactGroups.members.modify.
class ModifyContactGroupMembersRequest : public JsonObject {
public:
    using JsonObject::JsonObject;
    void setResourceNamesToAdd(const std::vector<std::string>& names) {
        setValue("resourceNamesToAdd", names);
    }
};

// contactGroups.list, every page joined under "contactGroups".
TypedQuery<ListContactGroupsResponse> contactGroupsList();
// contactGroups.get; add maxMembers or fields as parameters.
TypedQuery<ContactGroup> contactGroupsGet(const std::string& resourceName);
// contactGroups.create
TypedQuery<ContactGroup> contactGroupsCreate(const CreateContactGroupRequest& request);
// contactGroups.members.modify of the group
TypedQuery<JsonObject> contactGroupsMembersModify(const std::string& resourceName,
                                                  const ModifyContactGroupMembersRequest& request);
// people.connections.list of "people/me", every page joined under "connections".
TypedQuery<ListConnectionsResponse> connectionsList(const std::string& resourceName,
                                                    const std::string& personFields);
// people.get
TypedQuery<Person> peopleGet(const std::string& resourceName, const std::string& personFields);
// people.getBatchGet: one resourceNames parameter per name.
TypedQuery<GetPeopleResponse> peopleGetBatchGet(const std::vector<std::string>& resourceNames,
                                                const std::string& personFields);
// people.createContact, with the person as body
TypedQuery<Person> createContact(const Person& person);
// people.updateContact of the person named, with the person as body
TypedQuery<Person> updateContact(const std::string& resourceName, const Person& person,
                                 const std::string& updatePersonFields);
// people.deleteContact; the service answers with an empty body.
TypedQuery<Empty> deleteContact(const std::string& resourceName);

}  // namespace brisvane::rest::people
