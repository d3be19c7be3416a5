// People API contacts: listing with pages, field masks, reading one or a batch,
// creating, updating under an etag and a mask, deleting.
#include <regex>

#include "tests/fake_google/people_fixture.h"

namespace brisvane::fake::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using Json = nlohmann::json;

// Every personFields mask error message ends with this link and a period, so the tests rebuild the
// whole expected message by appending it.
constexpr const char* kGetDocs = "https://developers.google.com/people/api/rest/v1/people/get";
// The updatePersonFields mask errors end with this link instead, while a bad personFields on an
// update still uses kGetDocs.
constexpr const char* kUpdateDocs =
    "https://developers.google.com/people/api/rest/v1/people/updateContact";

// Collects the top-level member names of a JSON object; tests compare them with
// UnorderedElementsAre, so the order in which nlohmann::json yields them does not matter.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Keeps the order of the array, so callers can check list and sort order with ElementsAre.
std::vector<std::string> resourceNamesOf(const Json& people) {
    std::vector<std::string> names;
    for (const Json& person : people) names.push_back(person["resourceName"]);
    return names;
}

// Checks that the HTTP status and the Google-style error envelope agree on code, status name and
// exact message; EXPECT rather than ASSERT lets a case loop report every failing case, and the
// body is printed when the status is wrong.
void expectError(const Reply& reply, int code, const std::string& status,
                 const std::string& message) {
    EXPECT_EQ(reply.status, code) << reply.body;
    const Json error = reply.json()["error"];
    EXPECT_EQ(error["code"], code);
    EXPECT_EQ(error["status"], status);
    EXPECT_EQ(error["message"], message);
}

// Adds nothing to PeopleTest; it only groups the contact tests under one name.
class PeopleContactsTest : public PeopleTest {};

// Five contacts with a page size of two should come back as pages of 2, 2 and 1, and each page
// repeats the full totals rather than the count on that page.
TEST_F(PeopleContactsTest, ConnectionsComeInPagesWithTotalsOnEveryPage) {
    std::vector<std::string> added;
    for (const char* given : {"Ann", "Ben", "Cleo", "Dan", "Eve"}) added.push_back(add(given));
    std::vector<std::string> seen;
    // The loop is capped at five pages, so a server that kept issuing tokens would fail the
    // page-size check instead of hanging; here the third page ends it.
    std::string target = kConnections + "?personFields=names&pageSize=2";
    std::vector<size_t> pageSizes;
    for (int page = 0; page < 5; ++page) {
        const Reply reply = api().get(target);
        ASSERT_EQ(reply.status, 200) << reply.body;
        const Json json = reply.json();
        EXPECT_EQ(json["totalPeople"], 5);
        EXPECT_EQ(json["totalItems"], 5);
        pageSizes.push_back(json["connections"].size());
        for (const std::string& name : resourceNamesOf(json["connections"])) seen.push_back(name);
        // Only the last page leaves nextPageToken out, which is what ends the walk.
        if (!json.contains("nextPageToken")) break;
        // Each follow-up request repeats personFields and pageSize alongside the token.
        target = kConnections + "?personFields=names&pageSize=2&pageToken=" +
                 json["nextPageToken"].get<std::string>();
    }
    EXPECT_THAT(pageSizes, ElementsAre(2, 2, 1));
    EXPECT_EQ(seen, added);  // oldest change first, Google's default order
    // A token the emulator never issued is refused rather than treated as the first page.
    expectError(api().get(kConnections + "?personFields=names&pageToken=abc"), 400,
                "INVALID_ARGUMENT", "Invalid pageToken");
}

// Contacts are added as Cleo Adams, Ann Zeller, Ben Moss, so each sort order gives a different
// sequence.
TEST_F(PeopleContactsTest, TheEmulatorsPageSizeLimitsPagesAndSortOrdersApply) {
    const std::string cleo = add("Cleo", "Adams");
    const std::string ann = add("Ann", "Zeller");
    const std::string ben = add("Ben", "Moss");
    // The emulator's own page size caps a page below what the client asks for (2 against 50); it
    // is raised back to 100 so the three-contact listings below fit on one page.
    google_.setPageSize(2);
    const Json first = api().get(kConnections + "?personFields=names&pageSize=50").json();
    EXPECT_EQ(first["connections"].size(), 2u);
    EXPECT_TRUE(first.contains("nextPageToken"));
    google_.setPageSize(100);

    // Lists with only a sortOrder and returns the resource names in the order they were served.
    const auto order = [&](const std::string& sortOrder) {
        return resourceNamesOf(api()
                                   .get(kConnections + "?personFields=names&sortOrder=" + sortOrder)
                                   .json()["connections"]);
    };
    // Newest change first reverses the adding order; first names sort Ann, Ben, Cleo; family names
    // Adams, Moss, Zeller give cleo, ben, ann.
    EXPECT_THAT(order("LAST_MODIFIED_DESCENDING"), ElementsAre(ben, ann, cleo));
    EXPECT_THAT(order("FIRST_NAME_ASCENDING"), ElementsAre(ann, ben, cleo));
    EXPECT_THAT(order("LAST_NAME_ASCENDING"), ElementsAre(cleo, ben, ann));
    // A sortOrder outside the known values is a 400, not a fallback to the default.
    EXPECT_EQ(api().get(kConnections + "?personFields=names&sortOrder=BY_AGE").status, 400);
}

TEST_F(PeopleContactsTest, AnEmptyAddressBookListsNoConnections) {
    // With no contacts the whole body is an empty object, so zero totals and the empty list are
    // left out, not sent as zero or [].
    EXPECT_EQ(api().get(kConnections + "?personFields=names").json(), Json::object());
}

// Listing, get and batchGet all refuse a missing or empty mask, and refuse any path that is not a
// readable person field.
TEST_F(PeopleContactsTest, EveryReadRequiresAValidPersonFieldsMask) {
    const std::string ann = add("Ann");
    const std::string required =
        std::string(
            "personFields mask is required. Please specify one or more valid paths. "
            "Valid paths are documented at ") +
        kGetDocs + ".";
    // The message quotes only the offending path, even when valid paths come before it, as with
    // "names,braggingRights".
    const auto invalid = [](const std::string& path) {
        return "Invalid personFields mask path: \"" + path + "\". Valid paths are documented at " +
               kGetDocs + ".";
    };
    struct Case {
        std::string target;
        std::string message;
    };
    const std::string get = "/v1/" + ann;
    const std::string batch = "/v1/people:batchGet?resourceNames=" + ann;
    // "emails" is refused because the field is named emailAddresses; the other invalid paths are
    // names outside the readable set.
    const Case cases[] = {
        {kConnections, required},
        {kConnections + "?personFields=", required},
        {get, required},
        {batch, required},
        {kConnections + "?personFields=names,braggingRights", invalid("braggingRights")},
        {get + "?personFields=residences", invalid("residences")},
        {get + "?personFields=taglines", invalid("taglines")},
        {get + "?personFields=relationshipStatuses", invalid("relationshipStatuses")},
        {batch + "&personFields=relationshipInterests", invalid("relationshipInterests")},
        {get + "?personFields=emails", invalid("emails")},
    };
    // SCOPED_TRACE tags each failure with the request target, since all cases share one
    // expectError call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        expectError(api().get(c.target), 400, "INVALID_ARGUMENT", c.message);
    }
    // Readable, though not writable.
    EXPECT_EQ(getPerson(ann, "skills,photos,coverPhotos,ageRanges").status, 200);
}

// The person is stored directly with an email and a phone, so each read below can show what its
// mask keeps and leaves out.
TEST_F(PeopleContactsTest, AnswersHoldOnlyTheMaskedFields) {
    nlohmann::ordered_json person = contact("Ann", "Smith");
    person["emailAddresses"] = {{{"value", "ann@example.com"}, {"type", "work"}}};
    person["phoneNumbers"] = {{{"value", "+1 555-0100"}}};
    // An empty group list is passed; the store chooses the resource name and returns it.
    const std::string ann = google_.people().add(person, {});

    // resourceName and etag come with every answer whatever the mask; displayName "Ann Smith" and
    // displayNameLastFirst "Smith, Ann" are derived from givenName and familyName.
    const Json names = getPerson(ann, "names").json();
    EXPECT_THAT(keysOf(names), UnorderedElementsAre("resourceName", "etag", "names"));
    EXPECT_EQ(names["names"][0]["displayName"], "Ann Smith");
    EXPECT_EQ(names["names"][0]["displayNameLastFirst"], "Smith, Ann");

    const Json two = getPerson(ann, "emailAddresses,metadata").json();
    EXPECT_THAT(keysOf(two),
                UnorderedElementsAre("resourceName", "etag", "metadata", "emailAddresses"));
    // formattedType is derived from the stored type, "work" becoming "Work", and the only email is
    // marked primary.
    EXPECT_EQ(two["emailAddresses"][0]["formattedType"], "Work");
    EXPECT_EQ(two["emailAddresses"][0]["metadata"]["primary"], true);
    EXPECT_EQ(two["metadata"]["sources"][0]["type"], "CONTACT");

    // A masked field the person does not hold is left out.
    EXPECT_THAT(keysOf(getPerson(ann, "birthdays").json()),
                UnorderedElementsAre("resourceName", "etag"));
    // An unknown resource name answers 404 with Google's fixed not-found message.
    expectError(getPerson("people/c404", "names"), 404, "NOT_FOUND",
                "Requested entity was not found.");
}

// A batch answers one entry per requested name, in request order, even when a name is repeated or
// unknown.
TEST_F(PeopleContactsTest, ABatchAnswersEachNameInOrderAndAtMost200) {
    const std::string ann = add("Ann");
    const std::string ben = add("Ben");
    // people/c1 names no contact here, so the middle entry carries its own 404 while the batch as
    // a whole still answers 200.
    const Reply reply = api().get("/v1/people:batchGet?personFields=names&resourceNames=" + ben +
                                  "&resourceNames=people/c1&resourceNames=" + ann);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json responses = reply.json()["responses"];
    ASSERT_EQ(responses.size(), 3u);
    EXPECT_EQ(responses[0]["httpStatusCode"], 200);
    EXPECT_EQ(responses[0]["requestedResourceName"], ben);
    EXPECT_EQ(responses[0]["person"]["resourceName"], ben);
    EXPECT_EQ(responses[0]["person"]["names"][0]["givenName"], "Ben");
    EXPECT_THAT(keysOf(responses[0]["person"]),
                UnorderedElementsAre("resourceName", "etag", "names"));
    EXPECT_EQ(responses[1]["httpStatusCode"], 404);
    EXPECT_EQ(responses[1]["requestedResourceName"], "people/c1");
    EXPECT_FALSE(responses[1].contains("person"));
    EXPECT_EQ(responses[2]["person"]["resourceName"], ann);

    // Short names keep the URL within the emulator's limit on its length.
    std::string many = "/v1/people:batchGet?personFields=names";
    // The limit counts requested names, not existing people: 200 names people/c0 to people/c199
    // are answered and a 201st is refused.
    for (int i = 0; i < 200; ++i) many += "&resourceNames=people/c" + std::to_string(i);
    const Reply most = api().get(many);
    ASSERT_EQ(most.status, 200);
    EXPECT_EQ(most.json()["responses"].size(), 200u);
    many += "&resourceNames=" + ann;
    const Reply tooMany = api().get(many);
    EXPECT_EQ(tooMany.status, 400);
    EXPECT_EQ(tooMany.json()["error"]["status"], "INVALID_ARGUMENT");
    // A batch with no resourceNames at all is refused.
    EXPECT_EQ(api().get("/v1/people:batchGet?personFields=names").status, 400);
}

// The size of myContacts is taken before the create so the test can show exactly one member was
// added.
TEST_F(PeopleContactsTest, ACreatedContactIsNamedAndTaggedAndInMyContacts) {
    const size_t before = google_.people().group(kMyContactsGroup)->memberIds.size();
    nlohmann::ordered_json body = contact("Nia", "Okafor");
    body["emailAddresses"] = {{{"value", "nia@example.com"}, {"type", "home"}}};
    const Reply reply = api().post("/v1/people:createContact", body);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json created = reply.json();
    const std::string name = created["resourceName"];
    // Created resource names take the form people/c followed by digits.
    EXPECT_TRUE(std::regex_match(name, std::regex("people/c[0-9]+"))) << name;
    EXPECT_FALSE(created["etag"].get<std::string>().empty());
    const Json source = created["metadata"]["sources"][0];
    EXPECT_EQ(source["type"], "CONTACT");
    EXPECT_FALSE(source["etag"].get<std::string>().empty());
    // updateTime is an RFC 3339 UTC time with six fractional digits.
    EXPECT_TRUE(std::regex_match(source["updateTime"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)")));
    // With no memberships in the body, the new contact joins myContacts and is appended last to
    // its member list.
    EXPECT_EQ(created["memberships"][0]["contactGroupMembership"]["contactGroupResourceName"],
              kMyContactsGroup);
    EXPECT_EQ(created["emailAddresses"][0]["value"], "nia@example.com");
    EXPECT_EQ(google_.people().members(kMyContactsGroup).back(), name);
    EXPECT_EQ(google_.people().group(kMyContactsGroup)->memberIds.size(), before + 1);
    EXPECT_EQ(google_.people().person(name)->at("names")[0]["familyName"], "Okafor");
}

// A membership given in the body is kept, and personFields on the create narrows the answer to the
// masked fields.
TEST_F(PeopleContactsTest, CreateHonoursMembershipsAndTheReadMaskAndRefusesBadPeople) {
    const std::string work = google_.people().addGroup("Work");
    nlohmann::ordered_json body = contact("Omar");
    body["memberships"] = {{{"contactGroupMembership", {{"contactGroupResourceName", work}}}}};
    const Reply reply = api().post("/v1/people:createContact?personFields=names", body);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_THAT(keysOf(reply.json()), UnorderedElementsAre("resourceName", "etag", "names"));
    EXPECT_THAT(google_.people().members("Work"), ElementsAre(reply.json()["resourceName"]));

    // Each refused body breaks a different rule: more than one names entry, a member Person does
    // not have, and a list field sent as an object.
    nlohmann::ordered_json twoNames = contact("A");
    twoNames["names"].push_back({{"givenName", "B"}});
    const std::pair<std::string, nlohmann::ordered_json> refused[] = {
        {"two names", twoNames},
        {"unknown member", {{"nickname", "x"}}},
        {"not a list", {{"emailAddresses", {{"value", "x@example.com"}}}}},
    };
    for (const auto& [what, person] : refused) {
        EXPECT_EQ(api().post("/v1/people:createContact", person).status, 400) << what;
    }
    // A body that is not valid JSON is a 400 as well.
    EXPECT_EQ(api().postText("/v1/people:createContact", "{", "application/json").status, 400);
}

// Each update test starts from Ann Smith with an email, a phone and a biography stored directly,
// and keeps her resource name and current etag for the requests.
class PeopleUpdateTest : public PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        nlohmann::ordered_json person = contact("Ann", "Smith");
        person["emailAddresses"] = {{{"value", "ann@example.com"}, {"type", "work"}}};
        person["phoneNumbers"] = {{{"value", "+1 555-0100"}, {"type", "mobile"}}};
        person["biographies"] = {{{"value", "Met in 2019."}}};
        ann_ = google_.people().add(person, {});
        // The etag is read from the store so requests can send the current value without a prior
        // read.
        etag_ = google_.people().person(ann_)->at("etag");
    }
    // Sends only updatePersonFields, so the answer is not narrowed by a personFields mask.
    Reply update(const std::string& mask, const nlohmann::json& body) {
        return patch("/v1/" + ann_ + ":updateContact?updatePersonFields=" + mask, body);
    }

    std::string ann_;
    std::string etag_;
};

TEST_F(PeopleUpdateTest, OnlyTheMaskedFieldsAreReplacedAndTheEtagMoves) {
    const Json body = {{"etag", etag_},
                       {"names", {{{"givenName", "Anna"}}}},
                       {"emailAddresses", {{{"value", "anna@example.org"}, {"type", "home"}}}},
                       {"phoneNumbers", {{{"value", "+1 555-0199"}}}}};
    // The body also carries names and phoneNumbers, which are outside the mask and must be
    // ignored; biographies is masked but absent, so it is cleared.
    const Reply reply = update("emailAddresses,biographies", body);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json answer = reply.json();
    EXPECT_NE(answer["etag"], etag_);
    // The stored person is copied out so it can be compared against the answer.
    const Json stored = *google_.people().person(ann_);
    EXPECT_EQ(stored["etag"], answer["etag"]);
    EXPECT_EQ(stored["names"][0]["givenName"], "Ann");                    // not in the mask
    EXPECT_EQ(stored["phoneNumbers"][0]["value"], "+1 555-0100");         // not in the mask
    EXPECT_EQ(stored["emailAddresses"][0]["value"], "anna@example.org");  // replaced
    // The masked list is replaced, not merged: one email before, one after.
    EXPECT_EQ(stored["emailAddresses"].size(), 1u);
    EXPECT_FALSE(stored.contains("biographies"));  // masked, absent from the body: cleared
    // Without personFields the answer holds every field.
    EXPECT_TRUE(answer.contains("phoneNumbers"));
    EXPECT_TRUE(answer.contains("memberships"));
}

// A client writes back the person it read, derived members and all: Google
// derives them again from what changed.
TEST_F(PeopleUpdateTest, APersonReadAndWrittenBackHasItsDerivedMembersRedone) {
    // The read includes metadata and derived members such as formattedType; the ASSERT confirms
    // those stale derived values are present before the plain fields are edited.
    Json person = getPerson(ann_, "names,emailAddresses,phoneNumbers,metadata").json();
    ASSERT_EQ(person["emailAddresses"][0]["formattedType"], "Work");
    person["names"][0]["givenName"] = "Anna";
    person["emailAddresses"][0]["type"] = "home";
    person["phoneNumbers"][0]["value"] = "+44 20 7946 0958";
    const Reply reply = update("names,emailAddresses,phoneNumbers", person);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json written = reply.json();
    EXPECT_EQ(written["names"][0]["displayName"], "Anna Smith");
    EXPECT_EQ(written["names"][0]["unstructuredName"], "Anna Smith");
    EXPECT_EQ(written["emailAddresses"][0]["formattedType"], "Home");
    // The canonical form keeps the plus sign and drops the spaces: "+44 20 7946 0958" becomes
    // "+442079460958".
    EXPECT_EQ(written["phoneNumbers"][0]["canonicalForm"], "+442079460958");
    EXPECT_EQ(written["names"][0]["metadata"]["source"]["type"], "CONTACT");
}

TEST_F(PeopleUpdateTest, AStaleOrMissingEtagIsRefusedAndNothingChanges) {
    const Json names = {{"names", {{{"givenName", "Anna"}}}}};
    Json stale = names;
    // Any tag other than the current etag counts as stale.
    stale["etag"] = "%EgUBAi43PRoEAQIFByIMRXhhbXBsZQ";
    expectError(update("names", stale), 400, "FAILED_PRECONDITION",
                "Request person.etag is different than the current person.etag. Clear local "
                "cache and get the latest person.");
    // The envelope's errors list carries the camel-case reason alongside the upper-case status.
    EXPECT_EQ(update("names", stale).json()["error"]["errors"][0]["reason"], "failedPrecondition");
    // A body with no etag anywhere is INVALID_ARGUMENT, not FAILED_PRECONDITION.
    expectError(update("names", names), 400, "INVALID_ARGUMENT",
                "Request must set person.etag or person.metadata.sources.etag for the source "
                "that is being updated.");
    // Neither refused update touched the stored name or the etag.
    EXPECT_EQ(google_.people().person(ann_)->at("names")[0]["givenName"], "Ann");
    EXPECT_EQ(google_.people().person(ann_)->at("etag"), etag_);

    // The etag of the contact source, as a person read with metadata carries it, also serves.
    const Json read = getPerson(ann_, "names,metadata").json();
    // This body has no top-level etag, only the metadata whose contact source carries one.
    Json bySource = names;
    bySource["metadata"] = read["metadata"];
    EXPECT_EQ(update("names", bySource).status, 200);
    // The first update moved the etag: a second one with the same tag is stale.
    EXPECT_EQ(update("names", bySource).json()["error"]["status"], "FAILED_PRECONDITION");
}

// A missing, invalid or unknown-target update is refused without moving the etag.
TEST_F(PeopleUpdateTest, TheUpdateMaskIsRequiredAndChecked) {
    const Json body = {{"etag", etag_}, {"names", {{{"givenName", "Anna"}}}}};
    const auto invalid = [](const std::string& path) {
        return "Invalid updatePersonFields mask path: \"" + path +
               "\". Valid paths are documented at " + kUpdateDocs + ".";
    };
    expectError(patch("/v1/" + ann_ + ":updateContact", body), 400, "INVALID_ARGUMENT",
                std::string("updatePersonFields mask is required. Please specify one or more "
                            "valid paths. Valid paths are documented at ") +
                    kUpdateDocs + ".");
    // Each path is paired with the valid "names" to show that one bad path refuses the whole mask;
    // skills and photos are readable but not writable.
    for (const char* path : {"skills", "braggingRights", "residences", "photos", "metadata"}) {
        expectError(update(std::string("names,") + path, body), 400, "INVALID_ARGUMENT",
                    invalid(path));
    }
    // A personFields mask on the update is checked as well, with the message used by people.get.
    expectError(
        patch("/v1/" + ann_ + ":updateContact?updatePersonFields=names&personFields=x", body), 400,
        "INVALID_ARGUMENT",
        std::string("Invalid personFields mask path: \"x\". Valid paths are documented "
                    "at ") +
            kGetDocs + ".");
    expectError(patch("/v1/people/c404:updateContact?updatePersonFields=names", body), 404,
                "NOT_FOUND", "Requested entity was not found.");
    EXPECT_EQ(google_.people().person(ann_)->at("etag"), etag_);
}

// Updating memberships replaces the whole group set: naming only Family takes Ann out of
// myContacts.
TEST_F(PeopleUpdateTest, UpdatingMembershipsReplacesTheGroups) {
    const std::string family = google_.people().addGroup("Family");
    const Json membership = {{"contactGroupMembership", {{"contactGroupResourceName", family}}}};
    const Reply reply = update("memberships", {{"etag", etag_}, {"memberships", {membership}}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_THAT(google_.people().members("Family"), ElementsAre(ann_));
    EXPECT_THAT(google_.people().members(kMyContactsGroup), IsEmpty());
    // The fresh etag from the first update is used, so the final 400 comes from the empty
    // membership list and not from a stale etag.
    const std::string etag = reply.json()["etag"];
    EXPECT_EQ(update("memberships", {{"etag", etag}, {"memberships", Json::array()}}).status, 400);
}

// Ann is added to the Work group by its name; deletion must remove her from it as well as from the
// store.
TEST_F(PeopleContactsTest, DeletingAnswersEmptyAndForgetsTheContact) {
    const std::string work = google_.people().addGroup("Work");
    const std::string ann = add("Ann", "", {"Work"});
    const Reply reply = api().del("/v1/" + ann + ":deleteContact");
    EXPECT_EQ(reply.status, 200);
    // A successful delete answers an empty JSON object.
    EXPECT_EQ(reply.json(), Json::object());
    EXPECT_EQ(getPerson(ann, "names").status, 404);
    EXPECT_THAT(google_.people().members(work), IsEmpty());
    EXPECT_EQ(google_.people().personCount(), 0u);
    // Deleting the same contact again is a 404.
    expectError(api().del("/v1/" + ann + ":deleteContact"), 404, "NOT_FOUND",
                "Requested entity was not found.");
}

}  // namespace
}  // namespace brisvane::fake::test
