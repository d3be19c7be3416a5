// People API v1 over the in-memory address book: contact groups (list, get,
// create, members.modify) and contacts (connections.list, get, getBatchGet,
// createContact, updateContact, deleteContact).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "testing/fake_google/people_store.h"
#include "testing/fake_google/route_table.h"
#include "testing/fake_google/service_context.h"

namespace brisvane::fake {

class PeopleService {
public:
    PeopleService(AddressBook& book, ServiceContext context);
    void addRoutes(RouteTable& routes);

private:
    ServiceResponse listGroups(const ServiceRequest& request);
    ServiceResponse getGroup(const ServiceRequest& request);
    ServiceResponse createGroup(const ServiceRequest& request);
    ServiceResponse modifyMembers(const ServiceRequest& request);
    ServiceResponse listConnections(const ServiceRequest& request);
    ServiceResponse getPerson(const ServiceRequest& request);
    ServiceResponse getPeople(const ServiceRequest& request);
    ServiceResponse createContact(const ServiceRequest& request);
    ServiceResponse updateContact(const ServiceRequest& request);
    ServiceResponse deleteContact(const ServiceRequest& request);

    // Runs a handler under the lock.
    RouteHandler locked(ServiceResponse (PeopleService::*handler)(const ServiceRequest&));
    // A 400 answer, recorded as a violation, for parameters the emulator cannot honour.
    std::optional<ServiceResponse> unsupported(const ServiceRequest& request, const char* methodId,
                                               std::initializer_list<const char*> names);
    nlohmann::ordered_json personAnswer(const StoredPerson& person,
                                        const std::vector<std::string>& fields) const;
    std::variant<std::vector<std::string>, ServiceResponse> membershipGroups(
        const nlohmann::ordered_json& person) const;

    AddressBook& book_;
    ServiceContext context_;
};

}  // namespace brisvane::fake
