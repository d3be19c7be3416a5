// People API contact groups and their members, the demo address book, and the
// People routes against the discovery document, the token check and faults.
#include <set>

#include "testing/fake_google/demo_people.h"
#include "tests/fake_google/people_fixture.h"

namespace brisvane::fake::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using Json = nlohmann::json;

// Keeps the listing order so tests can check it with ElementsAre.
std::vector<std::string> groupNamesOf(const Json& groups) {
    std::vector<std::string> names;
    for (const Json& group : groups) names.push_back(group["name"]);
    return names;
}

class PeopleGroupsTest : public PeopleTest {};

// With the two system groups, three user groups make five: pageSize 3 gives myContacts, starred,
// Family, then Work and Big with no further token.
TEST_F(PeopleGroupsTest, GroupsListInPagesWithTheDefaultFields) {
    for (const char* name : {"Family", "Work", "Big"}) google_.people().addGroup(name);
    const Json first = api().get(kGroups + "?pageSize=3").json();
    EXPECT_EQ(first["totalItems"], 5);
    EXPECT_THAT(groupNamesOf(first["contactGroups"]),
                ElementsAre("myContacts", "starred", "Family"));
    const Json second =
        api()
            .get(kGroups + "?pageSize=3&pageToken=" + first["nextPageToken"].get<std::string>())
            .json();
    EXPECT_THAT(groupNamesOf(second["contactGroups"]), ElementsAre("Work", "Big"));
    EXPECT_FALSE(second.contains("nextPageToken"));

    const Json system = first["contactGroups"][0];
    EXPECT_EQ(system["resourceName"], kMyContactsGroup);
    EXPECT_EQ(system["groupType"], "SYSTEM_CONTACT_GROUP");
    EXPECT_EQ(system["formattedName"], "My Contacts");
    EXPECT_TRUE(system["metadata"].contains("updateTime"));
    // No contacts exist in this test, so memberCount is zero and left out, and no member names are
    // listed.
    EXPECT_FALSE(system.contains("memberCount"));  // zero is left out
    EXPECT_FALSE(system.contains("memberResourceNames"));
    EXPECT_EQ(first["contactGroups"][2]["groupType"], "USER_CONTACT_GROUP");

    // groupFields=name narrows each group to the name; entry 2 is still Family because the order
    // does not change.
    const Json onlyNames = api().get(kGroups + "?groupFields=name").json()["contactGroups"][2];
    EXPECT_FALSE(onlyNames.contains("groupType"));
    EXPECT_FALSE(onlyNames.contains("metadata"));
    EXPECT_EQ(onlyNames["name"], "Family");
    // members is not an accepted groupFields path.
    EXPECT_EQ(api().get(kGroups + "?groupFields=members").status, 400);
}

// Sixty members are added to Big in order, so the listed names can be matched by index.
TEST_F(PeopleGroupsTest, GetNamesAtMostMaxMembersAndAlwaysCountsThemAll) {
    const std::string big = google_.people().addGroup("Big");
    std::vector<std::string> added;
    for (int i = 0; i < 60; ++i) added.push_back(add("Member" + std::to_string(i), "", {"Big"}));

    // maxMembers limits the names listed, in joining order, while memberCount still counts all
    // sixty.
    const Json some = api().get("/v1/" + big + "?maxMembers=50").json();
    EXPECT_EQ(some["memberCount"], 60);
    ASSERT_EQ(some["memberResourceNames"].size(), 50u);
    EXPECT_EQ(some["memberResourceNames"][49], added[49]);
    EXPECT_EQ(api().get("/v1/" + big + "?maxMembers=60").json()["memberResourceNames"].size(), 60u);
    // Without maxMembers no member names are listed, though the count is kept.
    const Json none = api().get("/v1/" + big).json();
    EXPECT_EQ(none["memberCount"], 60);
    EXPECT_FALSE(none.contains("memberResourceNames"));
    EXPECT_EQ(api().get("/v1/" + big + "?maxMembers=many").status, 400);
    EXPECT_EQ(api().get("/v1/contactGroups/0123abcd").status, 404);
}

// Creating a group answers it as a user group with a contactGroups/ resource name and no
// memberCount.
TEST_F(PeopleGroupsTest, CreateMakesAUserGroupAndADuplicateNameConflicts) {
    const Reply created = api().post(kGroups, {{"contactGroup", {{"name", "Book club"}}}});
    ASSERT_EQ(created.status, 200) << created.body;
    const Json group = created.json();
    EXPECT_EQ(group["name"], "Book club");
    EXPECT_EQ(group["groupType"], "USER_CONTACT_GROUP");
    EXPECT_TRUE(group["resourceName"].get<std::string>().starts_with("contactGroups/"));
    EXPECT_FALSE(group.contains("memberCount"));
    EXPECT_EQ(google_.people().group("Book club")->resourceName(), group["resourceName"]);

    // Names clash regardless of case, and a system group's name is taken too.
    for (const char* name : {"Book club", "book CLUB", "myContacts"}) {
        const Reply duplicate = api().post(kGroups, {{"contactGroup", {{"name", name}}}});
        EXPECT_EQ(duplicate.status, 409) << name;
        EXPECT_EQ(duplicate.json()["error"]["status"], "ALREADY_EXISTS") << name;
    }
    // A blank name and a body without contactGroup are refused; the count of three shows only Book
    // club joined the two system groups.
    EXPECT_EQ(api().post(kGroups, {{"contactGroup", {{"name", " "}}}}).status, 400);
    EXPECT_EQ(api().post(kGroups, Json::object()).status, 400);
    EXPECT_EQ(google_.people().groups().size(), 3u);
}

// Ann starts outside Work and Ben inside it, so one call can add, remove and report an unknown
// name together.
TEST_F(PeopleGroupsTest, MembersModifyAddsRemovesAndReportsWhatItCouldNot) {
    const std::string work = google_.people().addGroup("Work");
    const std::string ann = add("Ann");
    const std::string ben = add("Ben", "", {"Work"});
    const std::string target = "/v1/" + work + "/members:modify";

    const Reply added = api().post(
        target, {{"resourceNamesToAdd", {ann, "people/c404"}}, {"resourceNamesToRemove", {ben}}});
    ASSERT_EQ(added.status, 200) << added.body;
    // The answer lists only what could not be done; people/c404 is unknown.
    EXPECT_EQ(added.json(), (Json{{"notFoundResourceNames", {"people/c404"}}}));
    EXPECT_THAT(google_.people().members("Work"), ElementsAre(ann));
    const Json memberships = getPerson(ann, "memberships").json()["memberships"];
    // Work follows the membership Ann already had, at index 1.
    EXPECT_EQ(memberships[1]["contactGroupMembership"]["contactGroupResourceName"], work);

    // Ann leaves myContacts, keeping Work; then Work, her last group, refuses to let her go.
    EXPECT_EQ(
        api()
            .post("/v1/" + kMyContactsGroup + "/members:modify", {{"resourceNamesToRemove", {ann}}})
            .json(),
        Json::object());
    // Work is now Ann's only group, so the removal is refused, reported by name, and she stays a
    // member.
    EXPECT_EQ(api().post(target, {{"resourceNamesToRemove", {ann}}}).json(),
              (Json{{"canNotRemoveLastContactGroupResourceNames", {ann}}}));
    EXPECT_THAT(google_.people().members("Work"), ElementsAre(ann));
    // Modifying an unknown group is a 404.
    EXPECT_EQ(
        api()
            .post("/v1/contactGroups/0123abcd/members:modify", {{"resourceNamesToAdd", {ann}}})
            .status,
        404);
}

TEST_F(PeopleGroupsTest, AMembershipChangeMovesThePersonsEtag) {
    const std::string work = google_.people().addGroup("Work");
    const std::string ann = add("Ann");
    // The person is copied by value, since the store's stored person changes with the etag.
    const auto before = *google_.people().person(ann);
    api().post("/v1/" + work + "/members:modify", {{"resourceNamesToAdd", {ann}}});
    EXPECT_NE(google_.people().person(ann)->at("etag"), before["etag"]);
}

// The demo book adds Family, Work and Big after the two system groups, with Big left empty and
// three people in Family.
TEST_F(PeopleGroupsTest, TheDemoAddressBookHasGroupsAndAContactWithEveryKindOfField) {
    loadDemoPeople(google_.people());
    const Json groups = api().get(kGroups).json()["contactGroups"];
    EXPECT_THAT(groupNamesOf(groups),
                ElementsAre("myContacts", "starred", "Family", "Work", "Big"));
    EXPECT_EQ(google_.people().group("Big")->memberIds.size(), 0u);
    EXPECT_EQ(google_.people().members("Family").size(), 3u);

    const Json all = api()
                         .get(kConnections +
                              "?personFields=addresses,phoneNumbers,emailAddresses,"
                              "organizations,birthdays,events,relations,urls,userDefined,"
                              "biographies,nicknames,names,imClients,memberships")
                         .json();
    // totalItems matches the store's person count.
    EXPECT_EQ(all["totalItems"], google_.people().personCount());
    // The first connection in the default order is the demo contact that holds every kind of
    // field.
    const Json maria = all["connections"][0];
    const auto typesOf = [&](const char* field) {
        std::set<std::string> types;
        for (const Json& entry : maria[field]) types.insert(entry["type"].get<std::string>());
        return types;
    };
    EXPECT_THAT(typesOf("addresses"), IsSupersetOf({"home", "work"}));
    EXPECT_THAT(typesOf("phoneNumbers"), IsSupersetOf({"mobile", "home", "work"}));
    EXPECT_THAT(typesOf("emailAddresses"), IsSupersetOf({"home", "work"}));
    EXPECT_THAT(typesOf("events"), Contains("anniversary"));
    EXPECT_THAT(typesOf("relations"), Contains("spouse"));
    for (const char* field : {"organizations", "urls", "userDefined", "biographies", "nicknames",
                              "imClients", "birthdays"}) {
        EXPECT_TRUE(maria.contains(field)) << field;
    }
    EXPECT_TRUE(maria["birthdays"][0]["date"].contains("year"));
    EXPECT_EQ(maria["memberships"].size(), 3u);
    // Some birthday is kept without a year, as Google keeps one.
    bool yearless = false;
    for (const Json& person : all["connections"]) {
        // value with an empty array default skips people who have no birthdays.
        for (const Json& birthday : person.value("birthdays", Json::array()))
            yearless = yearless || !birthday["date"].contains("year");
    }
    EXPECT_TRUE(yearless);
}

class PeopleContractTest : public PeopleTest {};

// One request per People route: each must be a documented method with documented
// parameters, answered without an error.
TEST_F(PeopleContractTest, EveryPeopleRouteIsServedAsDocumented) {
    // Calls run in list order and share this state, so later calls depend on earlier ones.
    const std::string work = google_.people().addGroup("Work");
    const std::string ann = add("Ann");
    const std::string ben = add("Ben");
    const std::string etag = google_.people().person(ann)->at("etag");
    // Pairs a discovery method id with a request that should be routed to it.
    struct Call {
        std::string methodId;
        std::function<Reply()> send;
    };
    const std::vector<Call> calls = {
        {"people.contactGroups.list",
         [&] { return api().get(kGroups + "?pageSize=10&groupFields=name,memberCount"); }},
        {"people.contactGroups.get",
         [&] { return api().get("/v1/" + work + "?maxMembers=5&groupFields=name&fields="); }},
        {"people.contactGroups.create",
         [&] {
             return api().post(kGroups, {{"contactGroup", {{"name", "Club"}}}});
         }},
        {"people.contactGroups.members.modify",
         [&] {
             return api().post("/v1/" + work + "/members:modify", {{"resourceNamesToAdd", {ann}}});
         }},
        {"people.people.connections.list",
         [&] {
             return api().get(kConnections +
                              "?personFields=names&pageSize=1&sortOrder=LAST_MODIFIED_ASCENDING"
                              "&sources=READ_SOURCE_TYPE_CONTACT");
         }},
        {"people.people.get", [&] { return getPerson(ann, "names,memberships"); }},
        {"people.people.getBatchGet",
         [&] {
             return api().get("/v1/people:batchGet?personFields=names&resourceNames=" + ann +
                              "&resourceNames=" + ben);
         }},
        {"people.people.createContact",
         [&] { return api().post("/v1/people:createContact?personFields=names", contact("Cy")); }},
        {"people.people.updateContact",
         [&] {
             // members.modify earlier in the list moved Ann's etag, so the current one is read at
             // call time rather than using etag.
             const std::string current = google_.people().person(ann)->at("etag");
             return patch(
                 "/v1/" + ann + ":updateContact?updatePersonFields=names&personFields=names",
                 {{"etag", current}, {"names", {{{"givenName", "Anne"}}}}});
         }},
        {"people.people.deleteContact", [&] { return api().del("/v1/" + ben + ":deleteContact"); }},
    };
    // The set of People method ids the emulator serves; comparing it with the called set fails if
    // a route exists without a call here.
    std::set<std::string> served;
    for (const RouteInfo& route : google_.routes()) {
        if (route.methodId.starts_with("people.")) served.insert(route.methodId);
    }
    std::set<std::string> called;
    for (const Call& call : calls) {
        const Reply reply = call.send();
        EXPECT_EQ(reply.status, 200) << call.methodId << ": " << reply.body;
        // The last recorded request's method id shows the emulator matched the intended route.
        EXPECT_EQ(google_.requests().back().methodId, call.methodId);
        called.insert(call.methodId);
    }
    EXPECT_EQ(called, served);
    EXPECT_THAT(google_.contractViolations(), IsEmpty());
    // Ann's etag has moved, through the membership change and the update.
    EXPECT_NE(etag, google_.people().person(ann)->at("etag"));
}

TEST_F(PeopleContractTest, ResourceNamesTravelWithTheirSlashUnescaped) {
    const std::string ann = add("Ann");
    // substr(7) drops "people/", so the request sends people%2Fc... with the slash escaped.
    const std::string escaped = "/v1/people%2F" + ann.substr(7) + "?personFields=names";
    EXPECT_EQ(api().get(escaped).status, 404);
    EXPECT_THAT(google_.contractViolations(),
                ElementsAre(::testing::HasSubstr("no documented method")));
    // The expected violation is cleared once it has been checked.
    google_.clearContractViolations();
}

TEST_F(PeopleContractTest, UnsupportedParametersAreRecordedNotIgnored) {
    // An unsupported parameter is refused with a 400 and recorded against the method id.
    EXPECT_EQ(api().get(kConnections + "?personFields=names&syncToken=abc").status, 400);
    EXPECT_THAT(google_.contractViolations(),
                ElementsAre("people.people.connections.list: syncToken is not supported by the "
                            "emulator"));
    google_.clearContractViolations();
}

TEST_F(PeopleContractTest, PeopleRoutesCheckTheTokenAndMeetPlannedFaults) {
    // No token and an unrecognised token are each answered 401.
    ApiClient anonymous(google_, std::nullopt);
    EXPECT_EQ(anonymous.get(kConnections + "?personFields=names").status, 401);
    ApiClient stale(google_, "expired-token");
    EXPECT_EQ(stale.get(kGroups).status, 401);

    // An injected fault hits only the next call of its method, so the second listing succeeds.
    google_.injectFault("people.people.connections.list", Fault::httpStatus(503));
    google_.injectFault("people.contactGroups.members.modify", Fault::httpStatus(429));
    EXPECT_EQ(api().get(kConnections + "?personFields=names").status, 503);
    EXPECT_EQ(api().get(kConnections + "?personFields=names").status, 200);
    const Reply limited = api().post("/v1/" + kMyContactsGroup + "/members:modify", Json::object());
    // A 429 fault comes with the RESOURCE_EXHAUSTED status in the error envelope.
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.json()["error"]["status"], "RESOURCE_EXHAUSTED");
}

}  // namespace
}  // namespace brisvane::fake::test
