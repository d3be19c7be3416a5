// A started emulator with a client for its People routes and small contacts.
#pragma once

#include <string>
#include <vector>

#include "tests/fake_google/gmail_fixture.h"

namespace brisvane::fake::test {

// Relative route for listing the signed-in user's connections.
inline const std::string kConnections = "/v1/people/me/connections";
inline const std::string kGroups = "/v1/contactGroups";
// The system group that new contacts join unless the body names memberships.
inline const std::string kMyContactsGroup = "contactGroups/myContacts";

// Builds a body with one names entry; an empty family name is left out rather than stored as "".
inline nlohmann::ordered_json contact(const std::string& given, const std::string& family = "") {
    nlohmann::ordered_json name = {{"givenName", given}};
    if (!family.empty()) name["familyName"] = family;
    return {{"names", {name}}};
}

class PeopleTest : public GmailTest {
protected:
    // updateContact is the one People method sent with PATCH.
    Reply patch(const std::string& target, const nlohmann::json& body) {
        // Each call opens its own client to the emulator's local port with the demo bearer token.
        httplib::Client client("127.0.0.1", google_.port());
        client.set_bearer_token_auth(kDemoAccessToken);
        const httplib::Result result = client.Patch(target, body.dump(), "application/json");
        Reply reply;
        // The transport error is always recorded; status, body and headers are filled only when an
        // answer arrived.
        reply.error = result.error();
        if (result) {
            reply.status = result->status;
            reply.body = result->body;
            reply.headers = result->headers;
        }
        return reply;
    }

    // Adds straight to the store, bypassing HTTP; groups are given by name and the new resource
    // name is returned.
    std::string add(const std::string& given, const std::string& family = "",
                    const std::vector<std::string>& groups = {}) {
        return google_.people().add(contact(given, family), groups);
    }

    // people.get with the mask given.
    Reply getPerson(const std::string& resourceName, const std::string& personFields) {
        // The resource name goes into the path as is, slash included, and the mask is appended
        // without encoding.
        return api().get("/v1/" + resourceName + "?personFields=" + personFields);
    }
};

}  // namespace brisvane::fake::test
