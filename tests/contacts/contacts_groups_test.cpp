// Contact groups as folders: the list with its system-log lines, opening one
// by resource name, its member count and properties, and a new group.
#include "platform/dates/date_format.h"
#include "platform/dates/rfc3339.h"
#include "platform/syslog/syslog.h"
#include "tests/contacts/contacts_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ContactGroupsTest = ContactsTest;

// Two added groups follow the emulator's two system groups, in the order the service lists them.
TEST_F(ContactGroupsTest, GroupListIsEveryGroupInTheServicesOrderAndLogsItsSteps) {
    const std::string family = google_.people().addGroup("Family");
    const std::string work = google_.people().addGroup("Work");
    // The capture holds only the lines logged while it exists.
    systemlog::SyslogCapture capture;

    const auto groups = contacts_->getFolderList();

    ASSERT_TRUE(groups);
    EXPECT_THAT(resourceNamesOf(*groups),
                ElementsAre("contactGroups/myContacts", "contactGroups/starred", family, work));
    expectClear(error());
    // The count is logged twice: once as the service answers, once as the result is built.
    EXPECT_THAT(capture.lines(),
                ElementsAre("Entered getFolderList function", "Executing ContactGroupsList query",
                            "Waiting for results", "   Groups found, count: 4",
                            "Done waiting for results", "Processing group list",
                            "Group list result count: 4", "Exiting getFolderList function"));
    // No parameter of its own.
    EXPECT_EQ(google_.requests(kGroupList).front().query,
              (fake::NameValueList{{"prettyPrint", "false"}}));
}

// Seven groups, two system plus five added, at two per page take four list requests (2, 2, 2, 1).
TEST_F(ContactGroupsTest, GroupListFollowsEveryPage) {
    for (int i = 0; i < 5; ++i) google_.people().addGroup("Group " + std::to_string(i));
    google_.setPageSize(2);
    const auto groups = contacts_->getFolderList();
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->size(), 7u);
    EXPECT_EQ(google_.requestCount(kGroupList), 4u);
}

TEST_F(ContactGroupsTest, FailedGroupListIsNoneWithTheServicesError) {
    google_.injectFault(kGroupList, fake::Fault::httpStatus(403, "Forbidden by policy."));
    systemlog::SyslogCapture capture;
    EXPECT_EQ(contacts_->getFolderList(), std::nullopt);
    // Code and message come from the service; the extended part is compared with itself, so it is
    // left unchecked.
    expectError(error(), "Forbidden by policy.", 403, error().Extended());
    EXPECT_THAT(capture.lines(),
                ElementsAre("Entered getFolderList function", "Executing ContactGroupsList query",
                            "Waiting for results", "   No group found, error: Forbidden by policy.",
                            "Done waiting for results", "Encountered error, reporting...",
                            "Leaving getFolderList Function"));
}

// The group list waits 120 slices: an answer after 60 still arrives, one
// held past all 120 does not.
TEST_F(ContactGroupsTest, GroupListWaitsTwiceAsLongThenAnswersEmptyAndClear) {
    // The late answer still arrives: the list holds the two system groups.
    google_.injectFault(kGroupList, fake::Fault::delayed(pastTheWait()));
    const auto late = contacts_->getFolderList();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->size(), 2u);

    // With no answer at all the result is an empty list, not nullopt, and the error stays clear.
    google_.injectFault(kGroupList, fake::Fault::unanswered());
    systemlog::SyslogCapture capture;
    const auto groups = contacts_->getFolderList();
    ASSERT_TRUE(groups);
    EXPECT_THAT(*groups, IsEmpty());
    expectClear(error());
    EXPECT_THAT(
        capture.lines(),
        ElementsAre("Entered getFolderList function", "Executing ContactGroupsList query",
                    "Waiting for results", "Done waiting for results",
                    "grpList is nil, so returning empty array", "Exiting getFolderList function"));
}

TEST_F(ContactGroupsTest, OpeningAGroupByResourceName) {
    const std::string family = google_.people().addGroup("Family");
    struct Case {
        const char* what;
        std::string name;
        bool opened;
        int32_t code;
        size_t requests;
    };
    // Code 0 means the error record stays clear; request count 0 means the name was refused before
    // anything was sent.
    const Case cases[] = {
        {"known", family, true, 0, 1},
        // The service's "not found" is the engine's to report, and so is a
        // name of no group's form, which is not sent.
        {"unknown", "contactGroups/0000000000000000", false, 0, 1},
        {"not a group", "people/c1", false, 0, 0},
        {"a path beyond a group", family + "/members:modify", false, 0, 0},
        {"no ID", "contactGroups/", false, 0, 0},
        // Refused as its request would be, whatever its form.
        {"too long for a URL", "bogus" + std::string(20000, 'x'), false, -1000, 0},
        {"a group too long for a URL", "contactGroups/" + std::string(20000, 'x'), false, -1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Requests are cleared per case so each count covers one openFolder call.
        google_.clearRequests();
        const auto group = contacts_->openFolder(c.name);
        EXPECT_EQ(group.has_value(), c.opened);
        if (group) {
            EXPECT_EQ(group->name(), "Family");
        }
        EXPECT_EQ(error().Code(), c.code) << error().toString();
        EXPECT_EQ(google_.requests().size(), c.requests);
    }
    // The group opened is not the adapter's current group.
    EXPECT_EQ(contacts_->m_currentGroup(), std::nullopt);
}

TEST_F(ContactGroupsTest, OpeningFailsWithTheServicesErrorUnlessNotFound) {
    google_.injectFault(kGroupGet,
                        fake::Fault::httpStatus(403, "The caller does not have permission"));
    EXPECT_EQ(contacts_->openFolder("contactGroups/myContacts"), std::nullopt);
    expectError(error(), "The caller does not have permission", 403, error().Extended());
}

TEST_F(ContactGroupsTest, CountAsksTheServiceEachTime) {
    const std::string family = google_.people().addGroup("Family");
    const ContactGroup group = listedGroup(family);
    // Worked case: the group is empty, so its listed form carries no count and reads 0; after two
    // members are added the next call reads 2 from one fresh get.
    EXPECT_EQ(contacts_->getCount(group), 0);  // an empty group carries no count
    google_.people().add(contactNamed("Ann"), {family});
    google_.people().add(contactNamed("Tom"), {family});
    google_.clearRequests();
    EXPECT_EQ(contacts_->getCount(group), 2);
    ASSERT_EQ(google_.requestCount(kGroupGet), 1u);
    EXPECT_EQ(google_.requests(kGroupGet).front().query,
              (fake::NameValueList{{"prettyPrint", "false"}}));

    google_.injectFault(kGroupGet, fake::Fault::httpStatus(403, "Forbidden"));
    // A failure answers -1 with the service's code; an unanswered get also answers -1 but leaves
    // the error clear.
    EXPECT_EQ(contacts_->getCount(group), -1);
    EXPECT_EQ(error().Code(), 403);
    google_.injectFault(kGroupGet, fake::Fault::unanswered());
    EXPECT_EQ(contacts_->getCount(group), -1);
    expectClear(error());
}

TEST_F(ContactGroupsTest, PropertiesAreReadFromTheGroupByName) {
    const ContactGroup group(
        Json{{"resourceName", "contactGroups/2f6a"},
             {"etag", "\"abc\""},
             {"metadata", {{"updateTime", "2025-01-06T09:00:00.123Z"}, {"deleted", true}}},
             {"groupType", "USER_CONTACT_GROUP"},
             {"name", "Family"},
             {"formattedName", "Family!"},
             {"memberResourceNames", {"people/c1", "people/c2", "people/c3"}},
             {"memberCount", 3}});
    const std::string updated =
        dates::formatDateTime(*dates::parseRfc3339("2025-01-06T09:00:00.123Z"));
    struct Case {
        const char* name;
        std::optional<std::string> value;
    };
    // Names match regardless of case; id is resourceName, deleted is metadatadeleted, shown as
    // "1", and members are joined by newlines.
    const Case cases[] = {
        {"etag", "\"abc\""},
        {"id", "contactGroups/2f6a"},
        {"ResourceName", "contactGroups/2f6a"},
        {"formattedname", "Family!"},
        {"GROUPTYPE", "USER_CONTACT_GROUP"},
        {"MemberCount", "3"},
        {"memberresourcenames", "people/c1\npeople/c2\npeople/c3"},
        {"metadatadeleted", "1"},
        {"deleted", "1"},
        {"metadataupdatetime", updated},
        {"updated", updated},
        {"name", "Family"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contacts_->getFolderProperty(group, c.name), c.value);
        expectClear(error());
    }
    EXPECT_EQ(updated, "01-06-2025 09:00:00 AM");  // the test process's zone is UTC
    // Properties come from the group object alone, with no request.
    EXPECT_TRUE(google_.requests().empty());
}

TEST_F(ContactGroupsTest, PropertiesTheGroupDoesNotHoldHaveNoValue) {
    const ContactGroup bare(Json{{"resourceName", "contactGroups/x"}});
    // Each property the group lacks reads nullopt, except the member list, which reads "".
    for (const char* name : {"etag", "name", "membercount", "deleted", "updated", "grouptype"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(contacts_->getFolderProperty(bare, name), std::nullopt);
    }
    EXPECT_EQ(contacts_->getFolderProperty(bare, "memberresourcenames"), "");
    const ContactGroup live(Json{{"metadata", {{"deleted", false}}}});
    // A false deleted flag reads "0", not nullopt.
    EXPECT_EQ(contacts_->getFolderProperty(live, "deleted"), "0");
}

TEST_F(ContactGroupsTest, UnknownPropertyIsRefusedWithTheNameAsPassed) {
    const ContactGroup group(Json{{"name", "Family"}});
    // The space makes the name unknown, and the error carries it as passed.
    EXPECT_EQ(contacts_->getFolderProperty(group, "member count"), "!!ERROR!!");
    expectError(error(), "Invalid field name specified.", -16014, "member count");
}

TEST_F(ContactGroupsTest, NewGroupBecomesTheCurrentGroup) {
    const ContactGroup parent(Json{{"resourceName", "contactGroups/myContacts"}});
    // Before any newFolder there is no current group, reported with -400.
    EXPECT_EQ(contacts_->getCurrentFolder(), std::nullopt);
    expectError(error(), "No current contact group in memory.", -400);

    EXPECT_TRUE(contacts_->newFolder(parent, "Book club"));
    expectClear(error());
    const auto created = google_.people().group("Book club");
    ASSERT_TRUE(created);
    EXPECT_EQ(contacts_->m_currentGroup()->resourceName(), created->resourceName());
    EXPECT_EQ(contacts_->m_currentGroupParent()->resourceName(), "contactGroups/myContacts");
    // Only the name is sent; the parent is kept locally as the current group's parent.
    EXPECT_EQ(Json::parse(google_.requests("people.contactGroups.create").front().body),
              Json({{"contactGroup", {{"name", "Book club"}}}}));
    EXPECT_EQ(contacts_->getCurrentFolder()->name(), "Book club");

    // A name the service already has: refused with its error.
    EXPECT_FALSE(contacts_->newFolder(parent, "Book club"));
    EXPECT_EQ(error().Code(), 409);

    // No answer in time: no group is confirmed, and none is current.
    google_.injectFault("people.contactGroups.create", fake::Fault::unanswered());
    // An unanswered create returns false with a clear error and leaves no current group, although
    // one was current before.
    EXPECT_FALSE(contacts_->newFolder(parent, "Late"));
    expectClear(error());
    EXPECT_EQ(contacts_->m_currentGroup(), std::nullopt);
}

TEST_F(ContactGroupsTest, ClearingDeletedRecordsSendsNothing) {
    // Succeeds without sending any request.
    EXPECT_TRUE(contacts_->clearDeletedRecords());
    expectClear(error());
    EXPECT_TRUE(google_.requests().empty());
}

}  // namespace
}  // namespace brisvane::testing
