// What every operation answers when there is no service: its failure value
// with -16003, and nothing sent.
#include "tests/contacts/contacts_fixture.h"
#include "tests/support/shown.h"

namespace brisvane::testing {
namespace {

// The shared answers as text join this file's own overloads.
using ::brisvane::testing::shown;

// Only whether a group came back matters here, so the answer is reduced to "group" or "none" and
// can be compared as text with every other row of the guard table.
std::string shown(const std::optional<ContactGroup>& group) {
    return group ? "group" : "none";
}
std::string shown(const std::optional<Person>& person) {
    return person ? "person" : "none";
}

// The group handed to every operation that takes one; with no service set, its resource name and
// member count of 1 never reach a request.
const ContactGroup kGroup(Json{{"resourceName", "contactGroups/myContacts"}, {"memberCount", 1}});

// Each row wraps one operation so that, whatever its return type, the call answers text through
// shown, next to the text that operation answers on failure.
struct GuardCase {
    const char* name;
    std::function<std::string(BVContact&)> call;
    std::string failureValue;
};

// The failure values differ by return type: "none" for optional answers, "-1" for the count, "NO"
// for yes/no answers, and "!!ERROR!!" for getFolderProperty and saveRecord.
const GuardCase kGuardCases[] = {
    {"getFolderList", [](BVContact& c) { return shown(c.getFolderList()); }, "none"},
    {"openFolder", [](BVContact& c) { return shown(c.openFolder("contactGroups/x")); }, "none"},
    {"getCount", [](BVContact& c) { return shown(c.getCount(kGroup)); }, "-1"},
    {"getFolderProperty", [](BVContact& c) { return shown(c.getFolderProperty(kGroup, "name")); },
     "!!ERROR!!"},
    {"clearDeletedRecords", [](BVContact& c) { return shown(c.clearDeletedRecords()); }, "NO"},
    {"newFolder", [](BVContact& c) { return shown(c.newFolder(kGroup, "New")); }, "NO"},
    {"getCurrentFolder", [](BVContact& c) { return shown(c.getCurrentFolder()); }, "none"},
    {"getRecordList", [](BVContact& c) { return shown(c.getRecordList(kGroup, "")); }, "none"},
    {"getAllRecords", [](BVContact& c) { return shown(c.getAllRecords()); }, "none"},
    {"openRecord", [](BVContact& c) { return shown(c.openRecord("people/c1")); }, "none"},
    {"newRecord", [](BVContact& c) { return shown(c.newRecord()); }, "none"},
    {"recordExists", [](BVContact& c) { return shown(c.recordExists("people/c1")); }, "NO"},
    {"deleteRecord", [](BVContact& c) { return shown(c.deleteRecord("people/c1", true)); }, "NO"},
    {"saveRecord",
     [](BVContact& c) { return shown(c.saveRecord(Person(), kGroup, std::nullopt, true)); },
     "!!ERROR!!"},
};

using ContactOutcomesTest = ContactsTest;

TEST_F(ContactOutcomesTest, EveryOperationNeedsAService) {
    contacts_->setService(nullptr);
    for (const GuardCase& c : kGuardCases) {
        SCOPED_TRACE(c.name);
        // The error is made stale before each call, so expectError proves that each operation
        // writes the no-service error itself rather than keeping it from the row before.
        contacts_->lastError()->setErrorWithText("stale", 1, "stale");
        EXPECT_EQ(c.call(*contacts_), c.failureValue);
        expectError(error(), kNoService, -16003);
    }
    EXPECT_TRUE(google_.requests().empty());
}

TEST_F(ContactOutcomesTest, MembersStartEmpty) {
    // A fresh instance from init, not the fixture's, so nothing the fixture set up can leak into
    // these starting values.
    const auto fresh = BVContact::init();
    expectClear(*fresh->lastError());
    EXPECT_EQ(fresh->service(), nullptr);
    EXPECT_EQ(fresh->m_currentContact(), std::nullopt);
    EXPECT_TRUE(fresh->m_currentContacts().empty());
    EXPECT_EQ(fresh->m_currentGroup(), std::nullopt);
    EXPECT_EQ(fresh->m_currentGroupParent(), std::nullopt);
    EXPECT_FALSE(fresh->refreshNeeded());
    EXPECT_EQ(fresh->accessTokenString(), "");
}

}  // namespace
}  // namespace brisvane::testing
