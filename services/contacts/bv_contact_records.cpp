// One person: opening, testing that it exists, deleting, and saving it with
// its membership of the open group.
#include <utility>

#include "common/answers.h"
#include "services/contacts/bv_contact.h"

namespace brisvane {

namespace {

namespace people = rest::people;

constexpr std::string_view kGroupPrefix = "contactGroups/";
// The group of all contacts, which every contact belongs to.
constexpr std::string_view kAllContacts = "all";

// The group's ID as a membership names it: its resource name without the prefix.
std::string groupIdOf(const people::ContactGroup& group) {
    std::string id = group.resourceName().value_or("");
    for (size_t at = id.find(kGroupPrefix); at != std::string::npos; at = id.find(kGroupPrefix))
        id.erase(at, kGroupPrefix.size());
    return id;
}

bool isMemberOf(const people::Person& person, const std::string& groupId) {
    for (const people::Membership& membership : person.memberships()) {
        const auto group = membership.contactGroupMembership();
        if (group && group->contactGroupId() == groupId) return true;
    }
    return false;
}

}  // namespace

std::optional<BVContact::Person> BVContact::openRecord(const std::string& resourceName) {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    auto query = people::peopleGet(resourceName, std::string(kPersonReadMask));
    if (!mayOpen(query, resourceName, "people/")) return std::nullopt;
    query.setIdentifierMember("resourceName");  // an answer without it opens no person
    const auto outcome = runQuery(query);
    if (outcome.isFailed()) return std::nullopt;
    currentContact_ = outcome.result();  // none after a time-out
    return currentContact_;
}

std::optional<BVContact::Person> BVContact::newRecord() {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    return Person();
}

bool BVContact::recordExists(const std::string& resourceName) {
    lastError()->clearError();
    if (!hasService() || !isPersonName(resourceName)) return false;
    const auto outcome = runQuery(people::peopleGet(resourceName, "names"));
    return outcome.result() && outcome.result()->resourceName() == resourceName;
}

bool BVContact::deleteRecord(const std::string& resourceName, bool) {
    lastError()->clearError();
    if (!hasService() || !isPersonName(resourceName)) return false;
    return runQuery(people::deleteContact(resourceName)).isAnswered();
}

std::optional<std::string> BVContact::saveRecord(const Person& person,
                                                 const std::optional<ContactGroup>& parentGroup,
                                                 const std::optional<std::string>&, bool isNew) {
    lastError()->clearError();
    if (!hasService()) return answers::error();
    if (!isNew && !isPersonName(person.resourceName().value_or(""))) return answers::error();
    const auto outcome = runQuery(isNew ? people::createContact(person)
                                        : people::updateContact(*person.resourceName(), person,
                                                                std::string(kPersonUpdateMask)));
    if (!outcome.result()) {
        // A time-out reports nothing: the record is left empty, not clear.
        if (!outcome.isFailed()) lastError()->setErrorWithText("", 0, "");
        return answers::error();
    }
    currentContact_ = outcome.result()->copy<Person>();
    const std::string saved = currentContact_->resourceName().value_or("");
    // Without an open group (after all contacts were listed) there is no
    // membership to change.
    if (!parentGroup) return saved;
    return joinGroup(*parentGroup, saved);
}

// Adds the saved person to the group unless it is the group of all contacts
// or the person is in it already, then reads the person again so its
// memberships show the group.
std::optional<std::string> BVContact::joinGroup(const ContactGroup& group,
                                                const std::string& saved) {
    const std::string groupId = groupIdOf(group);
    if (groupId == kAllContacts || isMemberOf(*currentContact_, groupId)) return saved;
    if (!isGroupName(group.resourceName())) return answers::error();

    people::ModifyContactGroupMembersRequest request;
    request.setResourceNamesToAdd({saved});
    if (runQuery(people::contactGroupsMembersModify(*group.resourceName(), request)).isFailed())
        return answers::error();

    if (isPersonName(saved)) {
        const auto reread = runQuery(people::peopleGet(saved, std::string(kPersonReadMask)));
        if (reread.result()) currentContact_ = reread.result();
    }
    // The person is saved; a re-read that fails only leaves the saved copy.
    lastError()->clearError();
    return saved;
}

}  // namespace brisvane
