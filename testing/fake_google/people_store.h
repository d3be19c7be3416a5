// The in-memory address book behind the People API: contacts (people) and
// contact groups. A person keeps its fields as the JSON lists the API writes
// (names, emailAddresses, ...); its group memberships live on the groups.
// Every member function takes the emulator's lock, so tests may call them while
// the server runs.
#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisvane::fake {

inline constexpr char kMyContacts[] = "myContacts";
inline constexpr char kStarred[] = "starred";

struct StoredPerson {
    std::string id;        // "c7000000000001000003"; the resource name is "people/" + id
    std::string sourceId;  // the id of its CONTACT source
    std::string etag;
    std::string updateTime;  // RFC 3339, as Google writes it
    uint64_t modified = 0;   // the order of last modification
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();  // field -> list

    std::string resourceName() const { return "people/" + id; }
};

struct StoredGroup {
    std::string id;  // "myContacts", or a generated id for a user group
    std::string name;
    std::string formattedName;
    std::string groupType;  // "SYSTEM_CONTACT_GROUP" or "USER_CONTACT_GROUP"
    std::string etag;
    std::string updateTime;
    std::vector<std::string> memberIds;  // person ids, in the order they joined

    std::string resourceName() const { return "contactGroups/" + id; }
    bool isSystem() const { return groupType == "SYSTEM_CONTACT_GROUP"; }
};

enum class MemberChange { Done, PersonNotFound, LastGroup };

class AddressBook {
public:
    explicit AddressBook(std::recursive_mutex& mutex);

    // For tests and the demo. A new contact as createContact makes it: in
    // myContacts and in the groups named (by resource name or by name; throws
    // std::invalid_argument for a group that does not exist); answers its
    // resource name. Any readable field may be given, output-only ones (photos,
    // coverPhotos, ageRanges, skills) too.
    std::string add(nlohmann::ordered_json person, const std::vector<std::string>& groups = {});
    // The person as people.get answers it with every readable field.
    std::optional<nlohmann::ordered_json> person(std::string_view resourceName) const;
    // A group by resource name or by name.
    std::optional<StoredGroup> group(std::string_view resourceNameOrName) const;
    // Adds a user group and answers its resource name (the existing one when the name is taken).
    std::string addGroup(const std::string& name);
    // Resource names of the group's members, in the order they joined.
    std::vector<std::string> members(std::string_view resourceNameOrName) const;
    size_t personCount() const;

    // For the service. Ids are without the "people/" and "contactGroups/" prefixes.
    std::vector<StoredPerson> peopleByModification() const;
    std::optional<StoredPerson> findPerson(std::string_view id) const;
    StoredPerson createPerson(nlohmann::ordered_json fields,
                              const std::vector<std::string>& groupIds);
    // Replaces the fields named (a field absent from `fields` is cleared); with
    // `groupIds` the person's memberships become exactly those groups.
    std::optional<StoredPerson> updatePerson(
        std::string_view id, const nlohmann::ordered_json& fields,
        const std::vector<std::string>& names,
        const std::optional<std::vector<std::string>>& groupIds);
    bool deletePerson(std::string_view id);
    std::vector<std::string> groupIdsOf(std::string_view personId) const;

    std::vector<StoredGroup> groups() const;
    std::optional<StoredGroup> findGroup(std::string_view id) const;
    std::optional<StoredGroup> groupByName(std::string_view name) const;  // case-insensitive
    // A new user group; none when a group of that name exists.
    std::optional<StoredGroup> createGroup(const std::string& name);
    MemberChange addMember(std::string_view groupId, std::string_view personId);
    MemberChange removeMember(std::string_view groupId, std::string_view personId);

private:
    StoredPerson* find(std::string_view id);
    StoredGroup* findGroupEntry(std::string_view id);
    void touch(StoredPerson& person);
    void touch(StoredGroup& group);
    std::string groupIdFor(std::string_view resourceNameOrName) const;

    std::recursive_mutex& mutex_;
    std::vector<StoredPerson> people_;  // in order of creation
    std::vector<StoredGroup> groups_;   // system groups first, then user groups by creation
    uint64_t nextPerson_ = 1;
    uint64_t nextGroup_ = 1;
    uint64_t modifications_ = 0;
};

// The time now as Google writes update times: "2025-01-06T09:00:00.123456Z".
std::string rfc3339Now();

}  // namespace brisvane::fake
