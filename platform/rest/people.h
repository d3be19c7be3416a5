// People API v1: typed views of the people and contact groups the system
// reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/rest/json_object.h"

namespace brisvane::rest::people {

class Name : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> givenName() const { return stringValue("givenName"); }
    std::optional<std::string> familyName() const { return stringValue("familyName"); }
    std::optional<std::string> displayName() const { return stringValue("displayName"); }
};

class Organization : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> name() const { return stringValue("name"); }
};

// A field the user named: its name is the "key".
class UserDefined : public JsonObject {
public:
    using JsonObject::JsonObject;
    std::optional<std::string> key() const { return stringValue("key"); }
    std::optional<std::string> value() const { return stringValue("value"); }
};

class Person : public JsonObject {
public:
    using JsonObject::JsonObject;
    // "people/c123...", the identifier of a person.
    std::optional<std::string> resourceName() const { return stringValue("resourceName"); }
    std::optional<std::string> etag() const { return stringValue("etag"); }
    std::vector<Name> names() const;
    std::vector<Organization> organizations() const;
    std::vector<UserDefined> userDefined() const;
};

class ContactGroup : public JsonObject {
public:
    using JsonObject::JsonObject;
    // "contactGroups/...", the identifier of a group.
    std::optional<std::string> resourceName() const { return stringValue("resourceName"); }
    std::optional<std::string> name() const { return stringValue("name"); }
    std::optional<std::string> formattedName() const { return stringValue("formattedName"); }
    std::optional<int64_t> memberCount() const { return int64Value("memberCount"); }
};

}  // namespace brisvane::rest::people
