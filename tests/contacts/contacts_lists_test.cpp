// Lists of people: every contact of the user, and one group's members, read
// by name in batches of 50.
#include "tests/contacts/contacts_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using ContactListsTest = ContactsTest;

// The person fields of every read: the ones the service still serves.
constexpr char kReadMask[] =
    "addresses,ageRanges,biographies,birthdays,coverPhotos,emailAddresses,events,genders,"
    "imClients,interests,locales,memberships,metadata,names,nicknames,occupations,organizations,"
    "phoneNumbers,photos,relations,skills,urls,userDefined";

class GroupMembersTest : public ContactsTest {
protected:
    // A group of `count` members, added in order; answers their resource names.
    std::vector<std::string> fillGroup(const std::string& group, int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back(
                google_.people().add(contactNamed("Member" + std::to_string(i)), {group}));
        }
        return names;
    }

    // How many names each batch read asked for, in order.
    std::vector<size_t> batchSizes() {
        std::vector<size_t> sizes;
        for (const auto& request : google_.requests(kBatchGet))
            sizes.push_back(request.queryValues("resourceNames").size());
        return sizes;
    }
};

TEST_F(ContactListsTest, AllContactsAreEveryConnectionOverEveryPage) {
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i)
        names.push_back(google_.people().add(contactNamed("P" + std::to_string(i))));
    google_.setPageSize(2);

    const auto people = contacts_->getAllRecords();
    ASSERT_TRUE(people);
    EXPECT_THAT(resourceNamesOf(*people), ElementsAreArray(names));
    const auto requests = google_.requests(kConnections);
    ASSERT_THAT(requests, SizeIs(3));
    EXPECT_EQ(requests[0].rawPath, "/v1/people/me/connections");
    EXPECT_EQ(requests[0].queryValue("personFields"), kReadMask);
    // Every field of the mask reaches the caller.
    EXPECT_EQ(people->front().names().front().givenName(), "P0");
}

TEST_F(ContactListsTest, AllContactsFailAsNoneAndTimeOutAsEmpty) {
    google_.people().add(contactNamed("Ann"));
    google_.injectFault(kConnections, fake::Fault::httpStatus(403, "No access"));
    EXPECT_EQ(contacts_->getAllRecords(), std::nullopt);
    EXPECT_EQ(error().Code(), 403);

    google_.injectFault(kConnections, fake::Fault::unanswered());
    const auto people = contacts_->getAllRecords();
    ASSERT_TRUE(people);
    EXPECT_THAT(*people, IsEmpty());
    expectClear(error());
}

TEST_F(GroupMembersTest, MembersAreReadInBatchesOfFifty) {
    struct Case {
        int members;
        std::vector<size_t> batches;
    };
    const Case cases[] = {
        {120, {50, 50, 20}},
        {50, {50}},
        {51, {50, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        const std::string group = google_.people().addGroup("Group " + std::to_string(c.members));
        const std::vector<std::string> names = fillGroup(group, c.members);
        const ContactGroup listed = listedGroup(group);
        google_.clearRequests();

        const auto people = contacts_->getRecordList(listed, "filterstring|givenname=x");
        ASSERT_TRUE(people);
        EXPECT_THAT(resourceNamesOf(*people), ElementsAreArray(names));
        EXPECT_THAT(batchSizes(), ElementsAreArray(c.batches));
        expectClear(error());

        const auto nameRequest = google_.requests(kGroupGet);
        ASSERT_THAT(nameRequest, SizeIs(1));
        EXPECT_EQ(nameRequest[0].queryValue("maxMembers"), std::to_string(c.members));
        EXPECT_EQ(nameRequest[0].queryValue("fields"), "");
        EXPECT_EQ(google_.requests(kBatchGet).front().queryValue("personFields"), kReadMask);
    }
}

// The demo's "Big" group, filled with 120, walks in three batches whose
// names follow on without a gap or a repeat.
TEST_F(GroupMembersTest, BatchesTakeConsecutiveNames) {
    const std::string big = google_.people().addGroup("Big");
    const std::vector<std::string> names = fillGroup(big, 120);
    const ContactGroup listed = listedGroup(big);
    google_.clearRequests();
    ASSERT_TRUE(contacts_->getRecordList(listed, std::nullopt));
    std::vector<std::string> asked;
    for (const auto& request : google_.requests(kBatchGet)) {
        for (const auto& name : request.queryValues("resourceNames")) asked.push_back(name);
    }
    EXPECT_THAT(asked, ElementsAreArray(names));
}

// An empty group still sends one batch, naming no one; the service refuses
// it, and the refusal decides the answer.
TEST_F(GroupMembersTest, EmptyGroupSendsOneBatchWithoutNames) {
    const std::string group = google_.people().addGroup("Empty");
    const ContactGroup listed = listedGroup(group);
    google_.clearRequests();
    EXPECT_EQ(contacts_->getRecordList(listed, std::nullopt), std::nullopt);
    EXPECT_THAT(batchSizes(), ElementsAre(0u));
    expectError(error(), "resourceNames must not be empty.", 400, error().Extended());
    EXPECT_EQ(google_.requests(kGroupGet).front().queryValue("maxMembers"), "0");
}

// The member count of the group object decides how many names are asked
// for: a stale count of 3 with 2 names answered reads the two.
TEST_F(GroupMembersTest, MissingNamesAreSkipped) {
    const std::string group = google_.people().addGroup("Family");
    const std::vector<std::string> names = fillGroup(group, 2);
    ContactGroup stale = listedGroup(group);
    stale.setValue("memberCount", 3);
    google_.clearRequests();

    const auto people = contacts_->getRecordList(stale, std::nullopt);
    ASSERT_TRUE(people);
    EXPECT_THAT(resourceNamesOf(*people), ElementsAreArray(names));
    EXPECT_THAT(batchSizes(), ElementsAre(2u));
}

TEST_F(GroupMembersTest, AnyFailedRequestMakesTheListNone) {
    const std::string group = google_.people().addGroup("Team");
    fillGroup(group, 70);
    const ContactGroup listed = listedGroup(group);

    // The first batch refused, the second read: still none, with the refusal.
    google_.injectFault(kBatchGet, fake::Fault::httpStatus(403, "Quota exceeded"));
    google_.clearRequests();
    EXPECT_EQ(contacts_->getRecordList(listed, std::nullopt), std::nullopt);
    expectError(error(), "Quota exceeded", 403, error().Extended());
    EXPECT_THAT(batchSizes(), ElementsAre(50u, 20u));

    // The names refused: the batches go out without names, and fail.
    google_.injectFault(kGroupGet, fake::Fault::httpStatus(403, "No names"));
    google_.clearRequests();
    EXPECT_EQ(contacts_->getRecordList(listed, std::nullopt), std::nullopt);
    EXPECT_THAT(batchSizes(), ElementsAre(0u, 0u));
    EXPECT_EQ(error().Code(), 400);
}

// Each batch is awaited on its own: a slow first batch (answered within its
// wait) still yields every member once, in order.
TEST_F(GroupMembersTest, EachBatchWaitsForItsOwnAnswer) {
    const std::string group = google_.people().addGroup("Team");
    const std::vector<std::string> names = fillGroup(group, 70);
    const ContactGroup listed = listedGroup(group);
    google_.injectFault(kBatchGet, fake::Fault::delayed(std::chrono::milliseconds(300)));
    const auto people = contacts_->getRecordList(listed, std::nullopt);
    ASSERT_TRUE(people);
    EXPECT_THAT(resourceNamesOf(*people), ElementsAreArray(names));

    // A batch with no answer in time adds no one and reports nothing.
    google_.injectFault(kBatchGet, fake::Fault::unanswered());
    const auto partial = contacts_->getRecordList(listed, std::nullopt);
    ASSERT_TRUE(partial);
    EXPECT_THAT(resourceNamesOf(*partial),
                ElementsAreArray(std::vector(names.begin() + 50, names.end())));
    expectClear(error());
}

}  // namespace
}  // namespace brisvane::testing
