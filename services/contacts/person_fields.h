// The writers behind a person's name and typed-list fields, for building a
// person without an adapter or a cursor. Nothing here sends a request or
// touches an error record.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rest/people.h"

namespace brisvane::contacts {

// One part of the name (`member` a Name member such as "givenName") written
// into the first entry of the list, made when there is none: how the name
// fields ("givenname", "familyname", ...) are written.
void setNamePart(std::vector<rest::people::Name>& names, std::string_view member,
                 const std::string& value);

// The entry {member: value, "type": type} in place of the list's first entry
// of that type (or without a type), at the end of the list: how the typed
// fields ("emailaddress", "phonenumber", "url", ...) are written.
void putTypedValue(rest::people::Person& person, std::string_view list, std::string_view member,
                   const std::string& value, const std::optional<std::string>& type);

}  // namespace brisvane::contacts
