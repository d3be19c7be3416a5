// What the contacts adapter's suites share: a BVContact whose service is the
// real People service object aimed at an in-process emulator, with a token
// the emulator accepts; small people; and checks of the error record.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/client.h"
#include "platform/rest/authorizer.h"
#include "platform/rest/service.h"
#include "platform/runloop/wait.h"
#include "services/contacts/bv_contact.h"
#include "testing/fake_google/demo_tokens.h"
#include "testing/fake_google/fake_google_gtest.h"
#include "tests/support/adapter_checks.h"

namespace brisvane::testing {

using Json = nlohmann::ordered_json;
using Person = BVContact::Person;
using ContactGroup = BVContact::ContactGroup;

inline constexpr char kNoService[] =
    "Google service handler is invalid or system not authenticated.";
inline constexpr char kGroupGet[] = "people.contactGroups.get";
inline constexpr char kGroupList[] = "people.contactGroups.list";
inline constexpr char kBatchGet[] = "people.people.getBatchGet";
inline constexpr char kPersonGet[] = "people.people.get";
inline constexpr char kCreate[] = "people.people.createContact";
inline constexpr char kUpdate[] = "people.people.updateContact";
inline constexpr char kDelete[] = "people.people.deleteContact";
inline constexpr char kModify[] = "people.contactGroups.members.modify";
inline constexpr char kConnections[] = "people.people.connections.list";

// A contact with a name and, when given, a work e-mail address.
inline Json contactNamed(const std::string& given, const std::string& family = "",
                         const std::string& workMail = "") {
    Json name = {{"givenName", given}};
    if (!family.empty()) name["familyName"] = family;
    Json person = {{"names", Json::array({name})}};
    if (!workMail.empty())
        person["emailAddresses"] = Json::array({{{"value", workMail}, {"type", "work"}}});
    return person;
}

template <class View>
std::vector<std::string> resourceNamesOf(const std::vector<View>& views) {
    std::vector<std::string> names;
    for (const View& view : views) names.push_back(view.resourceName().value_or("<none>"));
    return names;
}

class ContactsTest : public fake::FakeGoogleTest {
protected:
    void SetUp() override {
        FakeGoogleTest::SetUp();
        // The service object is made as sign-in makes it, from the endpoints
        // of the environment.
        setenv("BRISVANE_GOOGLE_API_ROOT", google_.root().c_str(), 1);
        service_ = rest::makePeopleService();
        service_->setAuthorizer(demoTokenAuthorizer());
        contacts_->setService(service_);
    }

    void TearDown() override {
        fake::expectFaithfulRun(google_);
        google_.stop();
        // A request left behind by a time-out ends now that the emulator is gone.
        auto& client = http::Client::forCurrentThread();
        runloop::waitUntil([&] { return client.activeCount() == 0; }, 200);
    }

    const BVError& error() const { return *contacts_->lastError(); }

    // The group as the service lists it (with its member count).
    ContactGroup listedGroup(const std::string& resourceNameOrName) {
        const auto groups = contacts_->getFolderList();
        const auto wanted = google_.people().group(resourceNameOrName);
        if (groups && wanted) {
            for (const ContactGroup& group : *groups) {
                if (group.resourceName() == wanted->resourceName()) return group;
            }
        }
        ADD_FAILURE() << "no group " << resourceNameOrName;
        return ContactGroup();
    }

    std::shared_ptr<rest::Service> service_;
    std::shared_ptr<BVContact> contacts_ = BVContact::init();
};

}  // namespace brisvane::testing
