// The People API's JSON forms of people and contact groups, and its field masks.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "testing/fake_google/people_store.h"

namespace brisvane::fake {

// The paths the discovery document lists as valid for personFields (reads) and
// updatePersonFields (updates), and for groupFields.
const std::vector<std::string>& readablePersonFields();
const std::vector<std::string>& updatablePersonFields();
const std::vector<std::string>& groupFieldNames();
// Every member of the Person resource, deprecated ones included.
bool isPersonMember(std::string_view name);

// The paths of a comma-separated field mask, or the first path not in `valid`.
struct InvalidMaskPath {
    std::string path;
};
std::variant<std::vector<std::string>, InvalidMaskPath> parseFieldMask(
    std::string_view text, const std::vector<std::string>& valid);

// The person with resourceName, etag and the fields named, as Google completes
// them: each entry with its field metadata, formattedType for standard types,
// memberships from the person's groups.
nlohmann::ordered_json personJson(const StoredPerson& person,
                                  const std::vector<std::string>& groupIds,
                                  const std::vector<std::string>& fields);
// A contact group with the fields named; memberResourceNames (at most maxMembers)
// only when maxMembers is positive. Zero counts are left out, as Google leaves them.
nlohmann::ordered_json groupJson(const StoredGroup& group, const std::vector<std::string>& fields,
                                 size_t maxMembers = 0);

// What Google derives when a person is written: the display forms of a name, an
// address's formatted value, a phone number's canonical form; output-only
// metadata is dropped.
void completeWrittenFields(nlohmann::ordered_json& fields);

}  // namespace brisvane::fake
