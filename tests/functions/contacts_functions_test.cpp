// Google Contacts through the host as FileMaker calls it: contact groups and
// their members walked to "END", all contacts, the contact post-filter, a
// person's fields written and read back through a save, new people put into
// the open group, updates and a stale etag — checked against the emulator's
// address book.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/fake_google/demo_people.h"
#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::SizeIs;

using Json = nlohmann::ordered_json;

// gtest takes ownership of the environment. The pointer is kept only so that the registration runs
// during static initialisation, before any test starts.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

// These are method IDs as the emulator logs them. Tests compare the methodId of google_.requests()
// entries against them to tell which service calls a ZORV function made, and in what order.
constexpr const char* kBatchGet = "people.people.getBatchGet";
constexpr const char* kCreate = "people.people.createContact";
constexpr const char* kUpdate = "people.people.updateContact";
constexpr const char* kModify = "people.contactGroups.members.modify";
constexpr const char* kPersonGet = "people.people.get";

// The demo address book's ids, fixed by its file.
constexpr const char* kFamily = "contactGroups/2f6a19c49e3779b1";
constexpr const char* kWork = "contactGroups/2f6a19c53c6ef362";
constexpr const char* kBig = "contactGroups/2f6a19c5daa66d13";
// This person is the first ID that ZORV_GetAllRecords answers for contacts. Several tests open
// this record to read a work email or gender, or to update it.
constexpr const char* kMaria = "people/c7000000000001000003";

// This fixture is signed in and has the demo address book loaded before each test, so the group
// and person IDs above exist in the emulator.
class ContactsFunctionsTest : public SignedInFunctionTest {
protected:
    void SetUp() override {
        SignedInFunctionTest::SetUp();
        // The base SetUp runs first. The demo people are then added to the address book of the
        // same google_ that the host's session talks to.
        fake::loadDemoPeople(google_.people());
    }

    // Returns the method IDs of every request the emulator has logged, in the order they were
    // sent. Tests call clearRequests just before the call under test, so the list holds only that
    // call's traffic.
    std::vector<std::string> methodsSent() {
        std::vector<std::string> methods;
        for (const auto& request : google_.requests()) methods.push_back(request.methodId);
        return methods;
    }

    // The first answer and every one after it until "END".
    std::vector<std::string> walkFrom(const std::string& first, const std::string& next) {
        // The answer of the ...First function has already been taken by the caller, so it is put
        // in front. The IDs that walk collects from repeated calls to next follow it, giving every
        // ID in the order the host handed them out.
        std::vector<std::string> walked{first};
        for (const std::string& id : walk(next, 500)) walked.push_back(id);
        return walked;
    }
};

// The ASSERT pins the emulator's own group order, system groups first, so that a later mismatch
// points at the host's folder walk rather than at the demo data.
TEST_F(ContactsFunctionsTest, GroupsWalkToEndInTheServicesOrder) {
    std::vector<std::string> groups;
    for (const auto& group : google_.people().groups()) groups.push_back(group.resourceName());
    ASSERT_THAT(groups, ElementsAre("contactGroups/myContacts", "contactGroups/starred", kFamily,
                                    kWork, kBig));

    EXPECT_THAT(walkFrom(call("ZORV_GetFirstFolder", {"Contact"}), "ZORV_GetNextFolder"),
                ElementsAreArray(groups));
    EXPECT_EQ(errorText(), kSuccessText);
    // After the walk reaches END, asking again still answers END. The folder properties then come
    // from the last group walked, Big, which stays current.
    EXPECT_EQ(call("ZORV_GetNextFolder"), "END");
    EXPECT_EQ(call("ZORV_GetFolderProperty", {"name"}), "Big");
    EXPECT_EQ(call("ZORV_GetFolderProperty", {"GroupType"}), "USER_CONTACT_GROUP");
}

TEST_F(ContactsFunctionsTest, MembersOfAGroupWalkToEnd) {
    // Opening a group gives the count of its members, and the record walk returns them in the
    // emulator's member order. The field read after the walk comes from the record the walk left
    // current.
    ASSERT_EQ(call("ZORV_OpenFolder", {kFamily, "contact"}), "0") << errorText();
    const std::vector<std::string> members = google_.people().members(kFamily);
    ASSERT_THAT(members, SizeIs(3));
    EXPECT_EQ(call("ZORV_GetRecordCount"), "3");
    EXPECT_THAT(walkFrom(call("ZORV_GetFirstRecord"), "ZORV_GetNextRecord"),
                ElementsAreArray(members));
    EXPECT_EQ(errorText(), kSuccessText);
    EXPECT_EQ(call("ZORV_GetFieldValue", {"givenname"}), "Olivia");

    // An unknown group is the caller's invalid folder ID.
    EXPECT_EQ(call("ZORV_OpenFolder", {"contactGroups/0000", "contact"}), "!!ERROR!!");
    // An error record is the message, the code and the label of the refused operation, each on its
    // own line and separated by CRLF.
    EXPECT_EQ(errorText(),
              "Message: Invalid folder ID specified.\r\nCode: -16003\r\nExtended: OpenFolder");
}

// This group is big enough to need paging. Each getBatchGet carries at most 50 resourceNames, so
// 120 members are read as 50 + 50 + 20.
TEST_F(ContactsFunctionsTest, AGroupOf120IsReadInThreeBatches) {
    std::vector<std::string> people;
    for (int i = 0; i < 120; ++i) {
        // Each person is created as a member of Big. The vector keeps creation order, and the walk
        // must return the same order.
        people.push_back(google_.people().add(
            Json{{"names", {{{"givenName", "Member " + std::to_string(i)}}}}}, {kBig}));
    }
    ASSERT_EQ(call("ZORV_OpenFolder", {kBig, "contact"}), "0");
    EXPECT_EQ(call("ZORV_GetRecordCount"), "120");
    // The requests are cleared after the open and the count, so the batch list below holds only
    // the walk's getBatchGet calls.
    google_.clearRequests();

    EXPECT_THAT(walkFrom(call("ZORV_GetFirstRecord"), "ZORV_GetNextRecord"),
                ElementsAreArray(people));
    std::vector<size_t> batches;
    for (const auto& request : google_.requests(kBatchGet))
        batches.push_back(request.queryValues("resourceNames").size());
    EXPECT_THAT(batches, ElementsAre(50u, 50u, 20u));
}

// With no group, GetAllRecords answers the first ID itself and sets a count over the whole book.
// The walk then yields everyone but that first person. No folder is open afterwards, so
// GetFirstRecord is refused with -16007.
TEST_F(ContactsFunctionsTest, AllContactsWalkWithoutAGroup) {
    const size_t everyone = google_.people().personCount();
    const std::string first = call("ZORV_GetAllRecords", {"CONTACT"});
    EXPECT_EQ(first, kMaria);
    EXPECT_EQ(call("ZORV_GetRecordCount"), std::to_string(everyone));
    EXPECT_THAT(walk("ZORV_GetNextRecord"), SizeIs(everyone - 1));
    EXPECT_EQ(call("ZORV_GetFirstRecord"), "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: No folder currently opened.\r\nCode: -16007\r\nExtended: GetFirstRecord");
}

// The post-filter keeps the people any one line matches, in list order.
TEST_F(ContactsFunctionsTest, ThePostFilterNarrowsAGroupAndAllContacts) {
    // The filters narrow the Work group. Case is ignored ("PRI" finds Priya). Two lines in one
    // case match either one. Results come in the group's list order, not in filter order, which is
    // why María comes before Ann.
    ASSERT_EQ(call("ZORV_OpenFolder", {kWork, "contact"}), "0");
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> filters;
        std::vector<std::string> givenNames;
    };
    const Case cases[] = {
        {"given name", {{"givenname", "PRI"}}, {"Priya"}},
        {"family name or organization",
         {{"familyname", "smith"}, {"organizationname", "northwind", "yes"}},
         {"María", "Ann"}},
        {"nothing matches", {{"displayname", "zz"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every filter line of the case is set before the walk. An ASSERT stops the case at the
        // first line that is refused.
        for (const auto& filter : c.filters)
            ASSERT_EQ(callWith("ZORV_FilterByField", filter), "0") << errorText();
        std::vector<std::string> names;
        // The walk runs until END, and the given name is read while each match is the current
        // record.
        for (std::string id = call("ZORV_GetFirstRecord"); id != "END";
             id = call("ZORV_GetNextRecord")) {
            names.push_back(call("ZORV_GetFieldValue", {"givenname"}));
        }
        EXPECT_THAT(names, ElementsAreArray(c.givenNames));
        EXPECT_EQ(errorText(), kSuccessText);
    }
    // The same filter over all contacts.
    ASSERT_EQ(call("ZORV_FilterByField", {"givenname", "o"}), "0");
    call("ZORV_GetAllRecords", {"contact"});
    EXPECT_EQ(call("ZORV_GetRecordCount"), "2");  // Tom, Olivia
}

// name, value and type are the SetFieldValue arguments. type is passed again to GetFieldValue to
// pick the entry, and "" is sent as an empty argument. expected differs from value where the host
// re-formats on read: "06/19/2010" comes back as "06-19-2010", and "03/01/2019" as "3/1/2019".
struct FieldCase {
    const char* name;
    const char* value;
    const char* type;  // "" for none
    const char* expected;
};

// Every field the service keeps, written on a new person in a group, saved,
// and read back from the person opened afresh.
const FieldCase kStoredFields[] = {
    {"givenname", "Ann", "", "Ann"},
    {"familyname", "Smith", "", "Smith"},
    {"middlename", "Jane", "", "Jane"},
    {"prefix", "Dr.", "", "Dr."},
    {"suffix", "PhD", "", "PhD"},
    {"emailaddress", "ann@work.example", "work", "ann@work.example"},
    {"emailaddress", "ann@home.example", "home", "ann@home.example"},
    {"phonenumber", "+1 415-555-0100", "mobile", "+1 415-555-0100"},
    {"phonenumber", "(415) 555-0198", "home", "(415) 555-0198"},
    {"url", "https://ann.example", "blog", "https://ann.example"},
    {"eventdate", "06/19/2010", "anniversary", "06-19-2010"},
    {"nickname", "Annie", "", "Annie"},
    {"relation", "Luis", "spouse", "Luis"},
    {"userdefined", "42", "Shoe size", "42"},
    {"birthday", "12/31/1980", "", "12-31-1980"},
    {"body", "Met at the fair.", "TEXT_PLAIN", "Met at the fair."},
    {"occupation", "Pilot", "", "Pilot"},
    {"gender", "female", "", "female"},
    {"interests", "chess", "", "chess"},
    {"locales", "en-GB", "", "en-GB"},
    {"imusername", "ann.s", "home", "ann.s"},
    {"improtocol", "xmpp", "home", "xmpp"},
    {"organizationname", "Northwind", "work", "Northwind"},
    {"organizationtitle", "Pilot", "work", "Pilot"},
    {"organizationdepartment", "Flight", "work", "Flight"},
    {"organizationiscurrent", "true", "work", "true"},
    {"organizationstartdate", "03/01/2019", "work", "3/1/2019"},
    {"addressstreet", "1 Main St", "home", "1 Main St"},
    {"addressextended", "Suite 5", "home", "Suite 5"},
    {"addresscity", "Springfield", "home", "Springfield"},
    {"addressstate", "IL", "home", "IL"},
    {"addresszip", "62701", "home", "62701"},
    {"addresscountry", "United States", "home", "United States"},
    {"addresscountrycode", "US", "home", "US"},
    {"addresspobox", "PO Box 9", "home", "PO Box 9"},
};

// Every field is set on one new record in the Work group, and a single save stores them all. Each
// field is then read back after OpenRecord by ID, so the values come from the saved person rather
// than the unsaved edits.
TEST_F(ContactsFunctionsTest, EveryFieldIsWrittenSavedAndReadBack) {
    ASSERT_EQ(call("ZORV_OpenFolder", {kWork, "contact"}), "0");
    ASSERT_EQ(call("ZORV_NewRecord", {"contact"}), "0") << errorText();
    for (const FieldCase& c : kStoredFields) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callWith("ZORV_SetFieldValue", {c.name, c.value, c.type}), "0") << errorText();
    }
    // SaveRecord answers the created person's resource name, so the "people/" prefix shows that
    // the create succeeded.
    const std::string id = call("ZORV_SaveRecord");
    ASSERT_THAT(id, ::testing::StartsWith("people/")) << errorText();
    ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "contact"}), "0");
    for (const FieldCase& c : kStoredFields) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callWith("ZORV_GetFieldValue", {c.name, c.type}), c.expected);
    }
    EXPECT_EQ(errorText(), kSuccessText);
    // The service writes the formatted address of its own.
    EXPECT_EQ((*google_.people().person(id))["addresses"][0]["formattedValue"],
              "1 Main St\nSuite 5\nSpringfield, IL 62701");
    // The membership reads one group per line: the system group myContacts, then the Work group's
    // ID. substr(14) drops the 14 characters of "contactGroups/", leaving the ID's last part.
    EXPECT_EQ(call("ZORV_GetFieldValue", {"contactgroupmembership"}),
              "myContacts\n" + std::string(kWork).substr(14));
}

// Read-only and unknown names reach the caller with the adapter's error.
TEST_F(ContactsFunctionsTest, RefusedFieldsReachTheCaller) {
    // María is opened so that every case has a current record. Writing ID is refused as read-only
    // (-16013). biography is an unknown name (-16014). A dotted date is refused with -4. A stored
    // work email reads back, and skill answers empty, both with success.
    ASSERT_EQ(callWith("ZORV_OpenRecord", {kMaria, "contact"}), "0");
    struct Case {
        std::vector<std::string> call;
        std::string answer;
        std::string error;
    };
    const Case cases[] = {
        {{"ZORV_SetFieldValue", "ID", "people/x"},
         "!!ERROR!!",
         "Message: This field is read-only.\r\nCode: -16013\r\nExtended: ID"},
        {{"ZORV_GetFieldValue", "biography"},
         "!!ERROR!!",
         "Message: Invalid field name specified.\r\nCode: -16014\r\nExtended: biography"},
        {{"ZORV_SetFieldValue", "birthday", "31.12.1980"},
         "!!ERROR!!",
         "Message: Invalid date time format specified.\r\nCode: -4\r\nExtended: birthday"},
        {{"ZORV_GetFieldValue", "emailaddress", "work"},
         "m.garcia@northwind.example",
         kSuccessText},
        {{"ZORV_GetFieldValue", "skill"}, "", kSuccessText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call[1]);
        // The case's first element is the function, and the rest, copied from begin()+1 to the
        // end, are its arguments.
        EXPECT_EQ(callWith(c.call[0], {c.call.begin() + 1, c.call.end()}), c.answer);
        EXPECT_EQ(errorText(), c.error);
    }
}

// Create, membership change and re-read, in that order, while a user group
// is open; only the create where the new person is a member already.
TEST_F(ContactsFunctionsTest, SavingANewPersonPutsItIntoTheOpenGroup) {
    // With a user group open, the save sends a create, then a members.modify to add the person to
    // the group, then a get to re-read it. For myContacts only the create is sent. Either way the
    // saved person becomes the current record, so its ID field reads back.
    struct Case {
        const char* group;
        std::vector<std::string> methods;
    };
    const Case cases[] = {
        {kFamily, {kCreate, kModify, kPersonGet}},
        {"contactGroups/myContacts", {kCreate}},
    };
    // Both cases run in one test, and each opens its own group before making its new record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        ASSERT_EQ(call("ZORV_OpenFolder", {c.group, "contact"}), "0");
        ASSERT_EQ(call("ZORV_NewRecord"), "0");
        ASSERT_EQ(call("ZORV_SetFieldValue", {"givenname", "Quinn"}), "0");
        google_.clearRequests();
        const std::string id = call("ZORV_SaveRecord");
        ASSERT_THAT(id, ::testing::StartsWith("people/")) << errorText();
        EXPECT_THAT(methodsSent(), ElementsAreArray(c.methods));
        EXPECT_THAT(google_.people().members(c.group), ::testing::Contains(id));
        EXPECT_EQ(call("ZORV_GetFieldValue", {"id"}), id);
    }
}

// The person saved is the current record, no longer new: saving it again
// updates it (the group it is in already) instead of making a second one.
TEST_F(ContactsFunctionsTest, SavingAgainUpdatesTheSavedPerson) {
    // The person is first saved into Family, so its membership exists. The second save after a
    // phone change sends updateContact alone: no modify, and no second person, because the count
    // stays the same.
    ASSERT_EQ(call("ZORV_OpenFolder", {kFamily, "contact"}), "0");
    ASSERT_EQ(call("ZORV_NewRecord", {"contact"}), "0");
    ASSERT_EQ(call("ZORV_SetFieldValue", {"givenname", "Quinn"}), "0");
    const std::string id = call("ZORV_SaveRecord");
    ASSERT_THAT(id, ::testing::StartsWith("people/")) << errorText();
    const size_t people = google_.people().personCount();

    ASSERT_EQ(call("ZORV_SetFieldValue", {"phonenumber", "+64 4 555 0101", "mobile"}), "0");
    google_.clearRequests();
    EXPECT_EQ(call("ZORV_SaveRecord"), id) << errorText();
    EXPECT_THAT(methodsSent(), ElementsAre(kUpdate));
    EXPECT_EQ(google_.people().personCount(), people);
    EXPECT_EQ((*google_.people().person(id))["phoneNumbers"][0]["value"], "+64 4 555 0101");
}

// Saved with no group open (after all contacts were listed): the update alone.
TEST_F(ContactsFunctionsTest, UpdatingWritesOnlyTheMaskAndRefusesAStaleEtag) {
    // GetAllRecords leaves no group open, so the later save of María sends only the update. The
    // tagline is refused at write time with -16013, so it never enters the pending changes.
    call("ZORV_GetAllRecords", {"contact"});
    ASSERT_EQ(callWith("ZORV_OpenRecord", {kMaria, "contact"}), "0");
    ASSERT_EQ(call("ZORV_SetFieldValue", {"emailaddress", "maria@new.example", "work"}), "0");
    // No save stores a tagline: the write is refused rather than lost.
    EXPECT_EQ(call("ZORV_SetFieldValue", {"tagline", "Logistics!"}), "!!ERROR!!");
    EXPECT_EQ(errorText(), "Message: Field is read-only.\r\nCode: -16013\r\nExtended: tagline");
    google_.clearRequests();
    EXPECT_EQ(call("ZORV_SaveRecord"), kMaria) << errorText();
    EXPECT_THAT(methodsSent(), ElementsAre(kUpdate));
    const Json stored = *google_.people().person(kMaria);
    EXPECT_EQ(stored["emailAddresses"][1]["value"], "maria@new.example");
    EXPECT_FALSE(stored.contains("taglines"));
    // updatePersonFields is the update's field mask. taglines must be absent from it, and from the
    // stored person, so the refused write cannot reach the service.
    EXPECT_THAT(google_.requests(kUpdate).front().queryValue("updatePersonFields").value_or(""),
                ::testing::Not(HasSubstr("taglines")));

    // An etag the service no longer has.
    ASSERT_EQ(call("ZORV_SetFieldValue", {"etag", "%EgMBAgM="}), "0");
    ASSERT_EQ(call("ZORV_SetFieldValue", {"givenname", "Mary"}), "0");
    EXPECT_EQ(call("ZORV_SaveRecord"), "!!ERROR!!");
    EXPECT_THAT(errorText(), HasSubstr("Request person.etag is different than the current"));
    EXPECT_THAT(errorCode(), "400");
    EXPECT_EQ((*google_.people().person(kMaria))["names"][0]["givenName"], "María");
}

}  // namespace
}  // namespace brisvane::testing
