// The Google Contacts adapter over the People API: contact groups as folders,
// people as records. Both are named by their resourceName. Every operation
// clears lastError first and refuses to work without a service; a failed
// request leaves the service's error there and the operation answers its
// failure value. A request that gets no answer within the wait reports
// nothing and answers the operation's time-out value.
//
// A resource name is refused before anything is sent unless it is
// "people/<id>" (for a person) or "contactGroups/<id>" (for a group), with
// one segment after the prefix, so no ID can reach another path of the
// service.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rest/people.h"
#include "services/adapter_session.h"

namespace brisvane {

class BVContact : public AdapterSession {
public:
    using ContactGroup = rest::people::ContactGroup;
    using Person = rest::people::Person;

    BVContact() { setExchangeLog(ExchangeLog::contacts); }

    // Every person field the adapter reads. The service no longer serves
    // braggingRights, relationshipInterests, relationshipStatuses, residences
    // and taglines, and refuses a mask that names them.
    static constexpr std::string_view kPersonReadMask =
        "addresses,ageRanges,biographies,birthdays,coverPhotos,emailAddresses,events,genders,"
        "imClients,interests,locales,memberships,metadata,names,nicknames,occupations,"
        "organizations,phoneNumbers,photos,relations,skills,urls,userDefined";
    // Every person field an update writes; braggingRights, residences and
    // skills are refused by the service. Only these lists can be written.
    static constexpr std::string_view kPersonUpdateMask =
        "addresses,biographies,birthdays,emailAddresses,events,genders,imClients,interests,"
        "locales,names,nicknames,occupations,organizations,phoneNumbers,relations,urls,"
        "userDefined";

    // A contacts adapter with a clear error record and no service.
    static std::shared_ptr<BVContact> init();

    void setService(std::shared_ptr<rest::Service> service) {
        setServiceObject(std::move(service));
    }

    // --- contact groups (bv_contact.cpp) ---

    // Every contact group in the service's order, system groups included;
    // none on failure, empty after a time-out. The argument is not read.
    // Each step writes a line to the system log.
    std::optional<std::vector<ContactGroup>> getFolderList(
        const std::optional<std::string>& ignored = std::nullopt);
    // The group; none, with a clear record, when the service does not know it.
    std::optional<ContactGroup> openFolder(const std::string& resourceName);
    // The group's member count as the service answers it now; -1 on failure
    // and after a time-out.
    int64_t getCount(const ContactGroup& group);
    // A property of the group by name, lower-cased before matching; no
    // request. None for a value the group does not hold.
    std::optional<std::string> getFolderProperty(const ContactGroup& group,
                                                 std::string_view propName);
    // Contacts have no trash: YES without a request.
    bool clearDeletedRecords();
    // Creates a group of that name and keeps it as m_currentGroup; YES also
    // after a time-out (m_currentGroup then none).
    bool newFolder(const ContactGroup& parent, const std::string& name);
    // m_currentGroup; -400 when there is none.
    std::optional<ContactGroup> getCurrentFolder();

    // --- people lists (bv_contact.cpp) ---

    // The members of the group, read in batches of 50 names; none when any
    // request failed. The filter token is not read.
    std::optional<std::vector<Person>> getRecordList(const ContactGroup& group,
                                                     const std::optional<std::string>& filterToken);
    // Every connection of the user; none on failure, empty after a time-out.
    std::optional<std::vector<Person>> getAllRecords();

    // --- one person (bv_contact_records.cpp) ---

    // The person with every field of the read mask; it becomes
    // m_currentContact. A failure changes nothing; a time-out answers none and
    // leaves no current contact.
    std::optional<Person> openRecord(const std::string& resourceName);
    // A new person with no fields, not kept.
    std::optional<Person> newRecord();
    // YES when the service answers a person of exactly that resource name.
    bool recordExists(const std::string& resourceName);
    // YES only once the service confirmed the deletion; the flag is not read.
    bool deleteRecord(const std::string& resourceName, bool permanently);
    // Creates (isNew) or updates (the fields of the update mask) the person,
    // then, while a user group is open, adds it to that group and reads it
    // again. The saved person becomes m_currentContact; the answer is its
    // resource name, or "!!ERROR!!" (with an emptied record after a time-out).
    // optParams is not read.
    std::optional<std::string> saveRecord(const Person& person,
                                          const std::optional<ContactGroup>& parentGroup,
                                          const std::optional<std::string>& optParams, bool isNew);

    // --- person fields (bv_contact_fields.cpp) ---

    // Writes a field of the person in memory by name, lower-cased before
    // matching; `type` picks or names the entry of a typed list.
    bool setFieldData(Person& person, const std::string& name,
                      const std::optional<std::string>& value,
                      const std::optional<std::string>& type);
    // Reads a field by name; "" for a list value the person does not hold,
    // none for an absent etag or resource name, "!!ERROR!!" on failure.
    std::optional<std::string> getFieldData(const Person& person, const std::string& name,
                                            const std::optional<std::string>& optType);

    // The four families of parts (bv_contact_families.cpp). A setter works
    // on a copy of the person's list, answers YES when it changed it, and
    // the caller stores it back; a getter gets no list when the person holds
    // none and then answers "".
    bool setIMClients(std::vector<rest::people::ImClient>& list, const std::string& field,
                      const std::string& value, const std::optional<std::string>& type);
    std::optional<std::string> getIMClients(
        const std::optional<std::vector<rest::people::ImClient>>& list,
        const std::string& fieldName, const std::optional<std::string>& fieldType);
    bool setAddress(std::vector<rest::people::Address>& list, const std::string& field,
                    const std::string& value, const std::optional<std::string>& type);
    std::optional<std::string> getAddress(
        const std::optional<std::vector<rest::people::Address>>& list, const std::string& fieldName,
        const std::optional<std::string>& fieldType);
    bool setName(std::vector<rest::people::Name>& list, const std::string& field,
                 const std::string& value, const std::optional<std::string>& type);
    std::optional<std::string> getName(const std::optional<std::vector<rest::people::Name>>& list,
                                       const std::string& fieldName,
                                       const std::optional<std::string>& fieldType);
    bool setOrganization(std::vector<rest::people::Organization>& list, const std::string& field,
                         const std::string& value, const std::optional<std::string>& type);
    std::optional<std::string> getOrganization(
        const std::optional<std::vector<rest::people::Organization>>& list,
        const std::string& fieldName, const std::optional<std::string>& fieldType);

    // --- members ---

    const std::optional<Person>& m_currentContact() const { return currentContact_; }
    void setCurrentContact(std::optional<Person> person) { currentContact_ = std::move(person); }
    // Never filled: a list is handed to the engine, not kept.
    const std::vector<Person>& m_currentContacts() const { return currentContacts_; }
    void setCurrentContacts(std::vector<Person> people) { currentContacts_ = std::move(people); }
    const std::optional<ContactGroup>& m_currentGroup() const { return currentGroup_; }
    void setCurrentGroup(std::optional<ContactGroup> group) { currentGroup_ = std::move(group); }
    // Kept from the last newFolder, never read.
    const std::optional<ContactGroup>& m_currentGroupParent() const { return currentGroupParent_; }
    void setCurrentGroupParent(std::optional<ContactGroup> group) {
        currentGroupParent_ = std::move(group);
    }

protected:
    // Each answers whether the operation may go on and sets lastError when not.
    bool hasService();
    bool isPersonName(const std::string& resourceName);
    bool isGroupName(const std::optional<std::string>& resourceName);
    // Whether an open of `resourceName` may send `query`. An ID too long for
    // a URL fails as the request would, whatever its form; one that is no
    // resource name under `prefix` names nothing Google holds, and nothing is
    // reported: the engine calls the ID invalid.
    bool mayOpen(const rest::Query& query, const std::string& resourceName,
                 std::string_view prefix);

private:
    std::optional<std::vector<ContactGroup>> serverFolderList(
        const rest::TypedQuery<rest::people::ListContactGroupsResponse>& query);
    template <class Entry>
    using FamilySetter = bool (BVContact::*)(std::vector<Entry>&, const std::string&,
                                             const std::string&, const std::optional<std::string>&);
    template <class Entry>
    bool writeFamily(Person& person, std::string_view list, FamilySetter<Entry> setter,
                     const std::string& name, const std::string& value,
                     const std::optional<std::string>& type);
    std::optional<std::vector<Person>> readMembers(const std::vector<std::string>& names,
                                                   int64_t count, bool& failed);
    std::optional<std::string> joinGroup(const ContactGroup& group, const std::string& saved);
    bool setDateField(Person& person, const std::string& name, const std::string& value,
                      const std::optional<std::string>& type);

    std::optional<Person> currentContact_;
    std::vector<Person> currentContacts_;
    std::optional<ContactGroup> currentGroup_;
    std::optional<ContactGroup> currentGroupParent_;
};

}  // namespace brisvane
