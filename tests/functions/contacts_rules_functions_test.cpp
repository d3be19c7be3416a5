// A new person saved while another service's folder is current, the one
// gender Google keeps, and addresses and organizations without a type —
// through the host, checked against the emulator's address book.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/fake_google/demo_people.h"
#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using Json = nlohmann::ordered_json;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

constexpr const char* kCreate = "people.people.createContact";
constexpr const char* kMaria = "people/c7000000000001000003";

class ContactRulesTest : public SignedInFunctionTest {
protected:
    void SetUp() override {
        SignedInFunctionTest::SetUp();
        fake::loadDemoPeople(google_.people());
    }

    std::vector<std::string> methodsSent() {
        std::vector<std::string> methods;
        for (const auto& request : google_.requests()) methods.push_back(request.methodId);
        return methods;
    }

    std::string field(const std::string& name, const std::optional<std::string>& type = {}) {
        if (!type) return callWith("ZORV_GetFieldValue", {name});
        return callWith("ZORV_GetFieldValue", {name, *type});
    }
};

// --- a new person with no contact group current, in both editions ---

class NewPersonOutsideAGroupTest : public ContactRulesTest,
                                   public ::testing::WithParamInterface<const EditionCase*> {
protected:
    const EditionCase& edition() const override { return *GetParam(); }
};

// Whatever else is current, the person is created and joins no group.
TEST_P(NewPersonOutsideAGroupTest, IsCreatedWithoutAMembershipChange) {
    const std::string errands = google_.tasks().addList("Errands");
    const std::string work = google_.calendar().addCalendar("Work", "UTC");
    struct Case {
        const char* current;
        std::vector<std::string> open;  // the function and its arguments
    };
    const Case cases[] = {
        {"a calendar of the list", {"ZORV_GetFirstFolder", "calendar"}},
        {"a calendar opened by ID", {"ZORV_OpenFolder", work, "calendar"}},
        {"a task list", {"ZORV_OpenFolder", errands, "task"}},
        {"a label", {"ZORV_OpenFolder", "INBOX", "mail"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        ASSERT_NE(callWith(c.open[0], {c.open.begin() + 1, c.open.end()}), "!!ERROR!!")
            << errorText();
        ASSERT_EQ(call("ZORV_NewRecord", {"contact"}), "0") << errorText();
        ASSERT_EQ(callWith("ZORV_SetFieldValue", {"givenname", std::string("Quinn ") + c.current}),
                  "0");
        const size_t people = google_.people().personCount();
        google_.clearRequests();

        const std::string id = call("ZORV_SaveRecord");
        ASSERT_THAT(id, StartsWith("people/")) << errorText();
        EXPECT_EQ(errorCode(), "0");
        EXPECT_THAT(methodsSent(), ElementsAre(kCreate));
        EXPECT_EQ(google_.people().personCount(), people + 1);
        EXPECT_EQ((*google_.people().person(id))["names"][0]["givenName"],
                  std::string("Quinn ") + c.current);
        EXPECT_EQ(field("givenname"), std::string("Quinn ") + c.current);
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, NewPersonOutsideAGroupTest,
                         ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

// --- gender ---

// Google holds one gender: a new one replaces it, so the update is accepted.
TEST_F(ContactRulesTest, AGenderReplacesTheOneHeld) {
    ASSERT_EQ(callWith("ZORV_OpenRecord", {kMaria, "contact"}), "0");
    ASSERT_EQ(field("gender"), "female");
    ASSERT_EQ(call("ZORV_SetFieldValue", {"gender", "nonbinary"}), "0");
    ASSERT_EQ(call("ZORV_SetFieldValue", {"gender", "male"}), "0");
    EXPECT_EQ(call("ZORV_SaveRecord"), kMaria) << errorText();
    const Json genders = (*google_.people().person(kMaria))["genders"];
    ASSERT_EQ(genders.size(), 1u) << genders.dump();
    EXPECT_EQ(genders[0]["value"], "male");
    EXPECT_EQ(field("gender"), "male");
}

// --- addresses and organizations without a type ---

// A person whose first address and only organization have no type: they are
// the work ones, asked for as "work" in any case and by no other type, none
// included.
TEST_F(ContactRulesTest, AnUntypedAddressOrOrganizationIsTheWorkOne) {
    const std::string id = google_.people().add(Json::parse(R"({
        "names": [{"givenName": "Rewi"}],
        "addresses": [{"streetAddress": "1 Quay St", "city": "Auckland"},
                      {"type": "home", "streetAddress": "2 Home Rd", "city": "Napier"}],
        "organizations": [{"name": "Harbour Works", "title": "Engineer"}]
    })"));
    ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "contact"}), "0") << errorText();
    struct Read {
        const char* name;
        std::optional<std::string> type;
        const char* value;
    };
    const Read reads[] = {
        {"addressstreet", std::nullopt, ""},    {"addressstreet", "", ""},
        {"addressstreet", "work", "1 Quay St"}, {"addresscity", "WORK", "Auckland"},
        {"addressstreet", "home", "2 Home Rd"}, {"addressstreet", "other", ""},
        {"organizationname", std::nullopt, ""}, {"organizationname", "Work", "Harbour Works"},
        {"organizationtitle", "home", ""},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(std::string(r.name) + " as " + r.type.value_or("<none>"));
        EXPECT_EQ(field(r.name, r.type), r.value);
        EXPECT_EQ(errorCode(), "0");
    }

    // Written with no type, a part goes to a new address of no type; the
    // work address keeps its city.
    ASSERT_EQ(call("ZORV_SetFieldValue", {"addresscity", "Hamilton"}), "0");
    EXPECT_EQ(call("ZORV_SaveRecord"), id) << errorText();
    const Json addresses = (*google_.people().person(id))["addresses"];
    ASSERT_EQ(addresses.size(), 3u) << addresses.dump();
    EXPECT_EQ(addresses[0]["city"], "Auckland");
    EXPECT_FALSE(addresses[0].contains("type"));
    EXPECT_EQ(addresses[2]["city"], "Hamilton");
    EXPECT_FALSE(addresses[2].contains("type"));
    EXPECT_EQ(field("addresscity", "work"), "Auckland");
}

}  // namespace
}  // namespace brisvane::testing
