// The Google Contacts adapter over the People API: contact groups as folders,
// people as records. Both are named by their resourceName.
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

    void setService(std::shared_ptr<rest::Service> service) {
        setServiceObject(std::move(service));
    }

    // --- contact groups ---

    // Every contact group; none on failure. The argument is not read.
    std::optional<std::vector<ContactGroup>> getFolderList(
        const std::optional<std::string>& ignored = std::nullopt);
    std::optional<ContactGroup> openFolder(const std::string& resourceName);
    // The number of members of the group; negative on failure.
    int64_t getCount(const ContactGroup& group);
    std::optional<std::string> getFolderProperty(const ContactGroup& group,
                                                 std::string_view propName);
    bool clearDeletedRecords();
    bool newFolder(const ContactGroup& parent, const std::string& name);

    // --- people ---

    // The members of the group; none on failure. The filter token is not read.
    std::optional<std::vector<Person>> getRecordList(const ContactGroup& group,
                                                     const std::optional<std::string>& filterToken);
    // Every connection of the user; none on failure.
    std::optional<std::vector<Person>> getAllRecords();
    std::optional<Person> openRecord(const std::string& resourceName);
    std::optional<Person> newRecord();
    bool recordExists(const std::string& resourceName);
    bool deleteRecord(const std::string& resourceName, bool permanently);
    // The saved person's resourceName, or "!!ERROR!!"; the saved person
    // becomes m_currentContact.
    std::optional<std::string> saveRecord(const Person& person,
                                          const std::optional<ContactGroup>& parentGroup,
                                          const std::optional<std::string>& optParams, bool isNew);
    // `type` is the type of the entry written ("home", "work", ...).
    bool setFieldData(Person& person, const std::string& name,
                      const std::optional<std::string>& value,
                      const std::optional<std::string>& type);
    std::optional<std::string> getFieldData(const Person& person, const std::string& name,
                                            const std::optional<std::string>& optType);

    const std::optional<Person>& m_currentContact() const { return currentContact_; }
    void setCurrentContact(std::optional<Person> person) { currentContact_ = std::move(person); }

private:
    std::optional<Person> currentContact_;
};

}  // namespace brisvane
