// One person: opening, the existence test, deletion, and saving with the
// membership of the open group.
#include "tests/contacts/contacts_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using ContactRecordsTest = ContactsTest;

// The fields an update names in updatePersonFields: the read mask without ageRanges, coverPhotos,
// memberships, metadata, photos and skills.
constexpr char kUpdateMask[] =
    "addresses,biographies,birthdays,emailAddresses,events,genders,imClients,interests,locales,"
    "names,nicknames,occupations,organizations,phoneNumbers,relations,urls,userDefined";

// The People methods the emulator served, in order.
std::vector<std::string> methodsOf(const std::vector<fake::RecordedRequest>& requests) {
    // Keeps each request's methodId in arrival order, so tests can compare the whole call sequence
    // against kCreate, kModify, kPersonGet and kUpdate.
    std::vector<std::string> methods;
    for (const auto& request : requests) methods.push_back(request.methodId);
    return methods;
}

// Collects the contactGroupId of each contact group membership; memberships of other kinds are
// skipped, and a membership without an id adds "".
std::vector<std::string> groupIdsOf(const Person& person) {
    std::vector<std::string> ids;
    for (const auto& membership : person.memberships()) {
        if (auto group = membership.contactGroupMembership())
            ids.push_back(group->contactGroupId().value_or(""));
    }
    return ids;
}

// A group object that holds only a resource name, with no member count.
ContactGroup groupNamed(const std::string& resourceName) {
    return ContactGroup(Json{{"resourceName", resourceName}});
}

TEST_F(ContactRecordsTest, OpeningReadsEveryFieldOfTheMaskAndKeepsThePerson) {
    const std::string ann = google_.people().add(contactNamed("Ann", "Smith", "ann@example.com"));
    const auto person = contacts_->openRecord(ann);
    ASSERT_TRUE(person);
    EXPECT_EQ(person->resourceName(), ann);
    EXPECT_EQ(person->names().front().familyName(), "Smith");
    EXPECT_EQ(contacts_->m_currentContact()->resourceName(), ann);
    // The read path is "/v1/" followed by the person's resource name.
    EXPECT_EQ(google_.requests(kPersonGet).front().rawPath, "/v1/" + ann);
    expectClear(error());

    // Unknown: the service's error, the current contact kept.
    EXPECT_EQ(contacts_->openRecord("people/c9999"), std::nullopt);
    EXPECT_EQ(error().Code(), 404);
    // A refused open leaves the previously opened person as the current contact.
    EXPECT_EQ(contacts_->m_currentContact()->resourceName(), ann);

    // No answer in time: none, and no current contact.
    google_.injectFault(kPersonGet, fake::Fault::unanswered());
    EXPECT_EQ(contacts_->openRecord(ann), std::nullopt);
    expectClear(error());
    // Unlike the 404 case, an unanswered open clears the current contact while the error stays
    // clear.
    EXPECT_EQ(contacts_->m_currentContact(), std::nullopt);
}

TEST_F(ContactRecordsTest, ExistenceNeedsAPersonOfExactlyThatName) {
    const std::string ann = google_.people().add(contactNamed("Ann"));
    struct Case {
        const char* what;
        std::string name;
        bool exists;
        int32_t code;
        size_t requests;
    };
    // A code of 0 means the error stays clear; any name that is not a bare person resource name,
    // whether a message ID or a path below a person, is refused with -4 before any request.
    const Case cases[] = {
        {"known", ann, true, 0, 1},
        {"unknown", "people/c9999", false, 404, 1},
        // A mail message ID never reaches the service.
        {"a message ID", "18f0a0000000ffff", false, -4, 0},
        {"another path", ann + "/connections", false, -4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        google_.clearRequests();
        EXPECT_EQ(contacts_->recordExists(c.name), c.exists);
        EXPECT_EQ(error().Code(), c.code);
        EXPECT_EQ(google_.requests().size(), c.requests);
        if (c.requests == 1) {
            // The existence read asks only for the names field.
            EXPECT_EQ(google_.requests().front().queryValue("personFields"), "names");
        }
    }
    google_.injectFault(kPersonGet, fake::Fault::unanswered());
    // An unanswered read also answers false but sets no error, so false alone does not tell an
    // absent person from a missing answer.
    EXPECT_FALSE(contacts_->recordExists(ann));
    expectClear(error());
}

TEST_F(ContactRecordsTest, DeletionIsConfirmedByTheService) {
    const std::string ann = google_.people().add(contactNamed("Ann"));
    const std::string tom = google_.people().add(contactNamed("Tom"));
    // Ann is deleted with permanently false and Tom with true; either way the emulator no longer
    // holds the person.
    for (const bool permanently : {false, true}) {
        SCOPED_TRACE(permanently);
        const std::string& name = permanently ? tom : ann;
        EXPECT_TRUE(contacts_->deleteRecord(name, permanently));
        expectClear(error());
        EXPECT_EQ(google_.people().person(name), std::nullopt);
    }
    // Deleting Ann a second time gets the service's 404.
    EXPECT_FALSE(contacts_->deleteRecord(ann, false));
    EXPECT_EQ(error().Code(), 404);

    const std::string sam = google_.people().add(contactNamed("Sam"));
    google_.injectFault(kDelete, fake::Fault::unanswered());
    // An unanswered delete answers false with the error left clear.
    EXPECT_FALSE(contacts_->deleteRecord(sam, false));
    expectClear(error());
}

TEST_F(ContactRecordsTest, NewPersonIsEmptyAndNotKept) {
    const auto person = contacts_->newRecord();
    ASSERT_TRUE(person);
    // A new person is an empty JSON object; making one neither changes the current contact nor
    // sends a request.
    EXPECT_EQ(person->json(), Json::object());
    EXPECT_EQ(contacts_->m_currentContact(), std::nullopt);
    EXPECT_TRUE(google_.requests().empty());
}

// Create, membership change, re-read — in that order — for a user group.
TEST_F(ContactRecordsTest, SavingANewPersonInAUserGroup) {
    const std::string work = google_.people().addGroup("Work");
    Person person = *contacts_->newRecord();
    ASSERT_TRUE(contacts_->setFieldData(person, "givenname", "Ann", std::nullopt));

    const auto saved = contacts_->saveRecord(person, groupNamed(work), std::nullopt, true);

    ASSERT_TRUE(saved);
    EXPECT_THAT(*saved, ::testing::StartsWith("people/"));
    expectClear(error());
    EXPECT_THAT(methodsOf(google_.requests()), ElementsAre(kCreate, kModify, kPersonGet));
    EXPECT_EQ(Json::parse(google_.requests(kModify).front().body),
              Json({{"resourceNamesToAdd", {*saved}}}));
    EXPECT_EQ(google_.requests(kModify).front().rawPath, "/v1/" + work + "/members:modify");
    EXPECT_THAT(google_.people().members(work), ElementsAre(*saved));
    // The current contact is the re-read person, in both groups.
    EXPECT_THAT(groupIdsOf(*contacts_->m_currentContact()),
                ::testing::UnorderedElementsAre("myContacts", work.substr(14)));
}

TEST_F(ContactRecordsTest, SavingWithoutAMembershipChange) {
    const std::string work = google_.people().addGroup("Work");
    const std::string member = google_.people().add(contactNamed("Ann"), {work});
    struct Case {
        const char* what;
        std::optional<ContactGroup> group;
        bool isNew;
        std::vector<std::string> methods;
    };
    // The membership step is skipped when no group is given, when the group is contactGroups/all,
    // or when the person is already a member; an existing person then needs only the update.
    const Case cases[] = {
        {"no group open (all contacts listed)", std::nullopt, true, {kCreate}},
        {"the group of all contacts", groupNamed("contactGroups/all"), true, {kCreate}},
        {"already a member", groupNamed(work), false, {kUpdate}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Person person = c.isNew ? *contacts_->newRecord() : *contacts_->openRecord(member);
        contacts_->setFieldData(person, "familyname", "Smith", std::nullopt);
        google_.clearRequests();
        const auto saved = contacts_->saveRecord(person, c.group, "dontsend", c.isNew);
        ASSERT_TRUE(saved);
        // Whichever path the save takes, the saved person becomes the current contact.
        EXPECT_EQ(contacts_->m_currentContact()->resourceName(), *saved);
        EXPECT_EQ(methodsOf(google_.requests()), c.methods);
        expectClear(error());
    }
}

// An update names the update mask and writes only its fields: a tagline or
// a photo the person holds in memory stays as the service has it.
TEST_F(ContactRecordsTest, UpdateWritesOnlyTheFieldsOfTheMask) {
    const std::string ann = google_.people().add(contactNamed("Ann", "Smith", "ann@example.com"));
    Json held = contacts_->openRecord(ann)->json();
    // The held copy gains a photo and a tagline, neither of which is in the update mask.
    held["photos"] = Json::array({{{"url", "https://example.com/ann.png"}}});
    held["taglines"] = Json::array({{{"value", "Hello"}}});
    Person person(held);
    contacts_->setFieldData(person, "emailaddress", "ann@work.example", "work");
    google_.clearRequests();

    const auto saved = contacts_->saveRecord(person, std::nullopt, std::nullopt, false);

    EXPECT_EQ(saved, ann);
    const auto updates = google_.requests(kUpdate);
    ASSERT_THAT(updates, SizeIs(1));
    EXPECT_EQ(updates[0].method, "PATCH");
    EXPECT_EQ(updates[0].rawPath, "/v1/" + ann + ":updateContact");
    EXPECT_EQ(updates[0].queryValue("updatePersonFields"), kUpdateMask);
    const Json stored = *google_.people().person(ann);
    EXPECT_EQ(stored["emailAddresses"][0]["value"], "ann@work.example");
    // Because only the mask's fields are written, the photo and tagline never reach the stored
    // person.
    EXPECT_FALSE(stored.contains("photos"));
    EXPECT_FALSE(stored.contains("taglines"));
    EXPECT_EQ(contacts_->m_currentContact()->json()["emailAddresses"][0]["value"],
              "ann@work.example");
}

TEST_F(ContactRecordsTest, StaleEtagIsRefusedAndChangesNothing) {
    const std::string ann = google_.people().add(contactNamed("Ann"));
    // Both reads carry the same etag; saving fresh first changes the stored etag, so the later
    // save of stale is refused.
    Person stale = *contacts_->openRecord(ann);
    Person fresh = *contacts_->openRecord(ann);
    contacts_->setFieldData(fresh, "givenname", "Anna", std::nullopt);
    ASSERT_EQ(contacts_->saveRecord(fresh, std::nullopt, std::nullopt, false), ann);

    contacts_->setFieldData(stale, "givenname", "Annie", std::nullopt);
    EXPECT_EQ(contacts_->saveRecord(stale, std::nullopt, std::nullopt, false), "!!ERROR!!");
    EXPECT_EQ(error().Code(), 400);
    EXPECT_THAT(error().Message(), ::testing::HasSubstr("etag"));
    // The refused save leaves the service holding "Anna", not "Annie".
    EXPECT_EQ((*google_.people().person(ann))["names"][0]["givenName"], "Anna");
    // The current contact is the last one saved.
    EXPECT_EQ(contacts_->m_currentContact()->names().front().givenName(), "Anna");
}

TEST_F(ContactRecordsTest, FailedAndUnansweredSaves) {
    const std::string work = google_.people().addGroup("Work");
    // Refused create: the service's error.
    google_.injectFault(kCreate, fake::Fault::httpStatus(400, "Invalid person."));
    EXPECT_EQ(contacts_->saveRecord(Person(), groupNamed(work), std::nullopt, true), "!!ERROR!!");
    expectError(error(), "Invalid person.", 400, error().Extended());

    // No answer in time: an emptied record, not a clear one.
    google_.injectFault(kCreate, fake::Fault::unanswered());
    EXPECT_EQ(contacts_->saveRecord(Person(), groupNamed(work), std::nullopt, true), "!!ERROR!!");
    expectError(error(), "", 0, "");

    // Membership refused: the person is saved and current, the answer an error.
    google_.injectFault(kModify, fake::Fault::httpStatus(403, "Group is read-only."));
    // Requests are cleared so the check below sees only this save's calls.
    google_.clearRequests();
    EXPECT_EQ(contacts_->saveRecord(Person(), groupNamed(work), std::nullopt, true), "!!ERROR!!");
    EXPECT_EQ(error().Code(), 403);
    const std::string created = *contacts_->m_currentContact()->resourceName();
    EXPECT_TRUE(google_.people().person(created));
    // After the refused membership change no re-read follows, yet the created person exists and is
    // current.
    EXPECT_THAT(methodsOf(google_.requests()), ElementsAre(kCreate, kModify));

    // Re-read refused: not reported, the saved copy stays.
    google_.injectFault(kPersonGet, fake::Fault::httpStatus(403, "Not now."));
    // With the re-read refused, the save still answers the new resource name and keeps the copy it
    // saved as current.
    const auto saved = contacts_->saveRecord(Person(), groupNamed(work), std::nullopt, true);
    ASSERT_TRUE(saved);
    EXPECT_THAT(*saved, ::testing::StartsWith("people/"));
    expectClear(error());
    EXPECT_EQ(contacts_->m_currentContact()->resourceName(), saved);
}

TEST_F(ContactRecordsTest, UpdateOfAPersonWithoutResourceNameSendsNothing) {
    EXPECT_EQ(contacts_->saveRecord(Person(), std::nullopt, std::nullopt, false), "!!ERROR!!");
    // An update needs the person's resource name; without one the save fails locally with -4 and
    // the emulator records no request.
    expectError(error(), "Invalid resource name specified.", -4, "");
    EXPECT_TRUE(google_.requests().empty());
}

}  // namespace
}  // namespace brisvane::testing
