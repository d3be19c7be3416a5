/*
 * Implements the address book: people and groups live in two vectors guarded by one shared
 * recursive mutex, and public methods call one another (add calls createPerson, which calls
 * addMember), so the lock is taken again on the same thread. Memberships are stored only on the
 * groups, as ordered person-id lists, and a person's groups are found by scanning every group.
 * Each change goes through touch, which draws from one modifications_ counter shared by people and
 * groups and renews the etag and update time. peopleByModification orders people by that counter.
 */
#include "testing/fake_google/people_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "testing/fake_google/mime_codec.h"
#include "testing/fake_google/people_json.h"
#include "testing/fake_google/time_text.h"

namespace brisvane::fake {
namespace {

// Ids that look like Google's: contacts "c" and 19 digits, sources and user
// groups 16 hex digits.
std::string personIdText(uint64_t serial) {
    // Serial 1 gives 7000000000000000000 + 1000003, so "c7000000000001000003", 19 digits after the
    // "c".
    return "c" + std::to_string(7000000000000000000ULL + serial * 1000003ULL);
}

std::string hexId(uint64_t base, uint64_t serial) {
    char text[17];
    // %016llx zero-pads to exactly 16 hex digits, which with the terminator fills the 17-byte
    // buffer.
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(base + serial * 0x9e3779b1ULL));
    return text;
}

std::string etagFor(std::string_view prefix, const std::string& id, uint64_t version) {
    // The etag encodes prefix, id and version, for example "group/starred/0", so any new version
    // gives a new etag; the base64 padding is stripped and "%" is put in front.
    std::string tag = webSafeBase64Encode(std::string(prefix) + id + "/" + std::to_string(version));
    std::erase(tag, '=');
    return "%" + tag;
}

StoredGroup systemGroup(const char* id, const char* formattedName) {
    // System groups use their id as their name and are never touched here, so they start at
    // version 0 without using up a modification number.
    StoredGroup group;
    group.id = id;
    group.name = id;
    group.formattedName = formattedName;
    group.groupType = "SYSTEM_CONTACT_GROUP";
    group.etag = etagFor("group/", id, 0);
    group.updateTime = rfc3339Now();
    return group;
}

bool isMember(const StoredGroup& group, std::string_view personId) {
    return std::find(group.memberIds.begin(), group.memberIds.end(), personId) !=
           group.memberIds.end();
}

}  // namespace

std::string rfc3339Now() {
    const auto now = std::chrono::system_clock::now();
    return formatRfc3339Micros(
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count());
}

AddressBook::AddressBook(std::recursive_mutex& mutex) : mutex_(mutex) {
    // The system groups must exist before any person is created, because createPerson always adds
    // the new person to kMyContacts.
    groups_.push_back(systemGroup(kMyContacts, "My Contacts"));
    groups_.push_back(systemGroup(kStarred, "Starred"));
}

std::string AddressBook::add(nlohmann::ordered_json person,
                             const std::vector<std::string>& groups) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> groupIds;
    // All group names are resolved before the person is created, so an unknown group throws
    // without leaving a half-made contact behind.
    for (const std::string& group : groups) {
        const std::string id = groupIdFor(group);
        if (id.empty()) throw std::invalid_argument("no contact group " + group);
        groupIds.push_back(id);
    }
    // These are written by the store itself; memberships come from the groups, not from the
    // person's JSON.
    for (const char* member : {"resourceName", "etag", "metadata", "memberships"})
        person.erase(member);
    return createPerson(std::move(person), groupIds).resourceName();
}

std::optional<nlohmann::ordered_json> AddressBook::person(std::string_view resourceName) const {
    std::lock_guard lock(mutex_);
    // Only a "people/" name is accepted; substr(7) drops that prefix to leave the bare id.
    if (!resourceName.starts_with("people/")) return std::nullopt;
    const std::optional<StoredPerson> found = findPerson(resourceName.substr(7));
    if (!found) return std::nullopt;
    return personJson(*found, groupIdsOf(found->id), readablePersonFields());
}

std::optional<StoredGroup> AddressBook::group(std::string_view resourceNameOrName) const {
    std::lock_guard lock(mutex_);
    const std::string id = groupIdFor(resourceNameOrName);
    return id.empty() ? std::nullopt : findGroup(id);
}

std::string AddressBook::addGroup(const std::string& name) {
    std::lock_guard lock(mutex_);
    // The name lookup ignores case, so addGroup("family") after addGroup("Family") answers the
    // first group.
    if (std::optional<StoredGroup> existing = groupByName(name)) return existing->resourceName();
    return createGroup(name)->resourceName();
}

std::vector<std::string> AddressBook::members(std::string_view resourceNameOrName) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    if (const std::optional<StoredGroup> found = group(resourceNameOrName)) {
        for (const std::string& id : found->memberIds) names.push_back("people/" + id);
    }
    return names;
}

size_t AddressBook::personCount() const {
    std::lock_guard lock(mutex_);
    return people_.size();
}

std::vector<StoredPerson> AddressBook::peopleByModification() const {
    std::lock_guard lock(mutex_);
    // Copies are sorted and returned, so callers never hold references into people_ after the lock
    // is released.
    std::vector<StoredPerson> ordered = people_;
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const StoredPerson& a, const StoredPerson& b) { return a.modified < b.modified; });
    return ordered;
}

std::optional<StoredPerson> AddressBook::findPerson(std::string_view id) const {
    std::lock_guard lock(mutex_);
    for (const StoredPerson& person : people_) {
        if (person.id == id) return person;
    }
    return std::nullopt;
}

StoredPerson AddressBook::createPerson(nlohmann::ordered_json fields,
                                       const std::vector<std::string>& groupIds) {
    std::lock_guard lock(mutex_);
    StoredPerson person;
    const uint64_t serial = nextPerson_++;
    person.id = personIdText(serial);
    person.sourceId = hexId(0x1b2c3d4e00000000ULL, serial);
    completeWrittenFields(fields);
    person.fields = std::move(fields);
    // The person is touched before it is stored, and addMember touches it again once it is in
    // people_.
    touch(person);
    people_.push_back(person);
    addMember(kMyContacts, person.id);
    for (const std::string& groupId : groupIds) addMember(groupId, person.id);
    // The local copy is stale once addMember has touched the stored entry, so the stored one is
    // returned.
    return *find(person.id);
}

std::optional<StoredPerson> AddressBook::updatePerson(
    std::string_view id, const nlohmann::ordered_json& fields,
    const std::vector<std::string>& names,
    const std::optional<std::vector<std::string>>& groupIds) {
    std::lock_guard lock(mutex_);
    StoredPerson* person = find(id);
    if (!person) return std::nullopt;
    nlohmann::ordered_json written = fields;
    completeWrittenFields(written);
    // Only the named fields change. Memberships are skipped here because groupIds handles them.
    for (const std::string& name : names) {
        if (name == "memberships") continue;
        // An empty list counts as absent: with names {"names","phoneNumbers"} and only names
        // given, phoneNumbers is erased.
        if (written.contains(name) && !written[name].empty()) {
            person->fields[name] = written[name];
        } else {
            person->fields.erase(name);
        }
    }
    if (groupIds) {
        // The person leaves every group, myContacts included, and joins only the listed ones;
        // addMember ignores ids that match no group.
        for (StoredGroup& group : groups_) std::erase(group.memberIds, person->id);
        for (const std::string& groupId : *groupIds) addMember(groupId, person->id);
    }
    // Touching last gives the person the newest modification number, after any touches made by
    // addMember.
    touch(*person);
    return *person;
}

bool AddressBook::deletePerson(std::string_view id) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(people_.begin(), people_.end(),
                                    [&](const StoredPerson& person) { return person.id == id; });
    if (found == people_.end()) return false;
    for (StoredGroup& group : groups_) {
        // Only groups that actually held the person are touched, and this happens before the
        // erase, while found is still valid.
        if (std::erase(group.memberIds, found->id) > 0) touch(group);
    }
    people_.erase(found);
    return true;
}

std::vector<std::string> AddressBook::groupIdsOf(std::string_view personId) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    for (const StoredGroup& group : groups_) {
        // Ids follow groups_ order, so system groups come before user groups.
        if (isMember(group, personId)) ids.push_back(group.id);
    }
    return ids;
}

std::vector<StoredGroup> AddressBook::groups() const {
    std::lock_guard lock(mutex_);
    return groups_;
}

std::optional<StoredGroup> AddressBook::findGroup(std::string_view id) const {
    std::lock_guard lock(mutex_);
    for (const StoredGroup& group : groups_) {
        if (group.id == id) return group;
    }
    return std::nullopt;
}

std::optional<StoredGroup> AddressBook::groupByName(std::string_view name) const {
    std::lock_guard lock(mutex_);
    for (const StoredGroup& group : groups_) {
        // System groups are named by their ids, so "STARRED" matches "starred", while "Starred" as
        // a formatted name is never compared.
        if (equalsIgnoreCase(group.name, name)) return group;
    }
    return std::nullopt;
}

std::optional<StoredGroup> AddressBook::createGroup(const std::string& name) {
    std::lock_guard lock(mutex_);
    // A name already used, in any case, gives no group and does not consume a group serial.
    if (groupByName(name)) return std::nullopt;
    StoredGroup group;
    group.id = hexId(0x2f6a19c400000000ULL, nextGroup_++);
    group.name = name;
    group.formattedName = name;
    group.groupType = "USER_CONTACT_GROUP";
    touch(group);
    groups_.push_back(group);
    return group;
}

MemberChange AddressBook::addMember(std::string_view groupId, std::string_view personId) {
    std::lock_guard lock(mutex_);
    StoredGroup* group = findGroupEntry(groupId);
    // An unknown group is reported as PersonNotFound too.
    if (!group || !find(personId)) return MemberChange::PersonNotFound;
    // Adding an existing member changes nothing and touches nothing, but still answers Done.
    if (!isMember(*group, personId)) {
        group->memberIds.emplace_back(personId);
        touch(*group);
        touch(*find(personId));
    }
    return MemberChange::Done;
}

MemberChange AddressBook::removeMember(std::string_view groupId, std::string_view personId) {
    std::lock_guard lock(mutex_);
    StoredGroup* group = findGroupEntry(groupId);
    if (!group || !find(personId)) return MemberChange::PersonNotFound;
    if (!isMember(*group, personId)) return MemberChange::Done;
    // A person's only remaining group cannot be removed, so every stored person keeps at least one
    // membership.
    if (groupIdsOf(personId).size() == 1) return MemberChange::LastGroup;
    std::erase(group->memberIds, std::string(personId));
    touch(*group);
    touch(*find(personId));
    return MemberChange::Done;
}

StoredPerson* AddressBook::find(std::string_view id) {
    // The pointer points into people_ and is only valid until that vector grows or shrinks;
    // callers use it before any such change.
    for (StoredPerson& person : people_) {
        if (person.id == id) return &person;
    }
    return nullptr;
}

StoredGroup* AddressBook::findGroupEntry(std::string_view id) {
    for (StoredGroup& group : groups_) {
        if (group.id == id) return &group;
    }
    return nullptr;
}

void AddressBook::touch(StoredPerson& person) {
    // People and groups share one counter, so their version numbers interleave, and each touch
    // yields a value never used before.
    person.modified = ++modifications_;
    person.etag = etagFor("person/", person.id, person.modified);
    person.updateTime = rfc3339Now();
}

void AddressBook::touch(StoredGroup& group) {
    group.etag = etagFor("group/", group.id, ++modifications_);
    group.updateTime = rfc3339Now();
}

std::string AddressBook::groupIdFor(std::string_view resourceNameOrName) const {
    if (resourceNameOrName.starts_with("contactGroups/")) {
        // substr(14) drops "contactGroups/"; such a name must match an id exactly, so
        // "contactGroups/starred" gives "starred" and an unknown id gives "".
        const std::string_view id = resourceNameOrName.substr(14);
        for (const StoredGroup& group : groups_) {
            if (group.id == id) return group.id;
        }
        return "";
    }
    const std::optional<StoredGroup> named = groupByName(resourceNameOrName);
    // Any other text is looked up as a name, ignoring case, with "" meaning no such group.
    return named ? named->id : "";
}

}  // namespace brisvane::fake
