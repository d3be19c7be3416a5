/*
 * Serves the emulator's People API routes over an AddressBook. Each route runs its handler under
 * the shared context mutex, validates masks, paging and the body, then reads or changes the book
 * and shapes the answer through people_json. The validation helpers return either the value or a
 * finished ServiceResponse, and each handler returns the first error it meets, so the order of
 * checks decides which error a request with several problems gets. Errors carry Google-style
 * bodies: 400 for bad input, 404 through notFound, 409 for a duplicate group name and 501 for
 * people/me. Unsupported query parameters are both refused and recorded as violations in the
 * context.
 */
#include "testing/fake_google/people_service.h"

#include <algorithm>
#include <charconv>

#include "testing/fake_google/mime_codec.h"
#include "testing/fake_google/people_json.h"

namespace brisvane::fake {
namespace {

using Json = nlohmann::ordered_json;

// Documentation references quoted inside the mask error messages built below.
constexpr const char* kGetDocs = "https://developers.google.com/people/api/rest/v1/people/get";
constexpr const char* kUpdateDocs =
    "https://developers.google.com/people/api/rest/v1/people/updateContact";
constexpr const char* kGroupDocs =
    "https://developers.google.com/people/api/rest/v1/contactGroups/get";
// Sent word for word as the message of a stale or missing etag answer in updateContact.
constexpr const char* kStaleEtag =
    "Request person.etag is different than the current person.etag. Clear local cache and get "
    "the latest person.";
constexpr const char* kMissingEtag =
    "Request must set person.etag or person.metadata.sources.etag for the source that is being "
    "updated.";
// These limits are enforced by getPeople and modifyMembers, whose messages spell out 200 and 1000,
// so the texts must change along with them.
constexpr size_t kMostBatchNames = 200;
constexpr size_t kMostMemberChanges = 1000;

// defaultSize applies when pageSize is absent or 0, and maxSize caps any request; pageSizeOf
// combines them with the test's paging.
struct ListLimits {
    size_t defaultSize;
    size_t maxSize;
};
constexpr ListLimits kConnectionLimits{100, 1000};
constexpr ListLimits kGroupLimits{30, 1000};

ServiceResponse peopleError(int httpStatus, const std::string& message, const char* status = "",
                            const char* reason = "") {
    Json body = googleErrorBody(httpStatus, message, reason);
    // An empty status leaves the error body without a status member.
    if (*status) body["error"]["status"] = status;
    // This passes a default ServiceRequest, not the caller's request.
    return jsonResponse(ServiceRequest{}, body, httpStatus);
}

ServiceResponse badRequest(const std::string& message) {
    return peopleError(400, message, "", "badRequest");
}

// The request's body as an object that keeps the order of its members, or Google's 400 answer.
std::variant<Json, ServiceResponse> orderedBody(const ServiceRequest& request) {
    // The third argument, false, turns invalid JSON into a discarded value instead of an
    // exception.
    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded()) return badRequest("Invalid JSON payload received. Unexpected token.");
    // Arrays, strings and numbers parse but are refused, because every body here must be an
    // object.
    if (!body.is_object()) return badRequest("Invalid JSON payload received. Expected an object.");
    return body;
}

std::string maskRequired(const char* parameter, const char* docs) {
    return std::string(parameter) +
           " mask is required. Please specify one or more valid paths. Valid paths are "
           "documented at " +
           docs + ".";
}

std::string invalidMaskPath(const char* parameter, const std::string& path, const char* docs) {
    return std::string("Invalid ") + parameter + " mask path: \"" + path +
           "\". Valid paths are documented at " + docs + ".";
}

// The paths of a mask parameter: its default when absent (none: the parameter is required).
std::variant<std::vector<std::string>, ServiceResponse> maskOf(
    const ServiceRequest& request, const char* parameter, const std::vector<std::string>& valid,
    const char* docs, const std::optional<std::vector<std::string>>& fallback) {
    // An absent parameter parses like an empty one, giving no paths, so both fall through to the
    // fallback or to the required-mask error.
    const std::string text = request.queryValue(parameter).value_or("");
    auto parsed = parseFieldMask(text, valid);
    // An unknown path is reported even when a fallback exists.
    if (const auto* invalid = std::get_if<InvalidMaskPath>(&parsed))
        return badRequest(invalidMaskPath(parameter, invalid->path, docs));
    std::vector<std::string>& paths = std::get<std::vector<std::string>>(parsed);
    if (!paths.empty()) return paths;
    if (fallback) return *fallback;
    return badRequest(maskRequired(parameter, docs));
}

std::variant<std::vector<std::string>, ServiceResponse> personFieldsOf(
    const ServiceRequest& request, bool required) {
    // When the mask is not required, an empty or absent personFields means every readable field.
    return maskOf(request, "personFields", readablePersonFields(), kGetDocs,
                  required ? std::nullopt : std::optional(readablePersonFields()));
}

std::variant<std::vector<std::string>, ServiceResponse> groupFieldsOf(
    const ServiceRequest& request, std::vector<std::string> fallback) {
    return maskOf(request, "groupFields", groupFieldNames(), kGroupDocs, std::move(fallback));
}

// A non-negative integer query parameter; `fallback` when absent.
std::variant<size_t, ServiceResponse> countParameter(const ServiceRequest& request,
                                                     const char* name, const char* fieldName,
                                                     size_t fallback) {
    const std::optional<std::string> text = request.queryValue(name);
    if (!text) return fallback;
    long long value = 0;
    // from_chars must consume the whole text, so "12abc" or an empty value fails. Values above
    // INT32_MAX are reported like a parse failure, while "-3" parses and is refused below.
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value > INT32_MAX) {
        return badRequest(std::string("Invalid value at '") + fieldName + "' (TYPE_INT32), \"" +
                          *text + "\"");
    }
    if (value < 0) return badRequest(std::string(fieldName) + " must not be negative.");
    return static_cast<size_t>(value);
}

// pageSize within the documented range, and within the emulator's page size when a test set one.
std::variant<size_t, ServiceResponse> pageSizeOf(const ServiceRequest& request, ListLimits limits,
                                                 const Paging& paging) {
    auto size = countParameter(request, "pageSize", "page_size", 0);
    if (auto* error = std::get_if<ServiceResponse>(&size)) return *error;
    const size_t asked = std::get<size_t>(size);
    // Example with kConnectionLimits and a paging default of 50 and maximum of 500: an absent
    // pageSize gives min(100, 50) = 50, and pageSize 2000 gives min(2000, 1000, 500) = 500.
    const size_t wanted = asked == 0 ? std::min(limits.defaultSize, paging.defaultPageSize) : asked;
    return std::min({wanted, limits.maxSize, paging.maxPageSize});
}

std::vector<std::string> stringList(const Json& body, const char* name) {
    std::vector<std::string> values;
    // A missing or non-array member gives an empty list, and non-string entries are skipped
    // without error.
    if (!body.contains(name) || !body[name].is_array()) return values;
    for (const Json& value : body[name]) {
        if (value.is_string()) values.push_back(value.get<std::string>());
    }
    return values;
}

std::optional<std::string> personIdOf(const std::string& resourceName) {
    // "people/" alone has no id. The rest is not checked further, so "people/a/b" yields "a/b".
    if (!resourceName.starts_with("people/") || resourceName.size() == 7) return std::nullopt;
    return resourceName.substr(7);
}

// Refuses members that are not Person's, lists where Person has lists, and more
// than one entry in a field that a contact holds once.
std::optional<ServiceResponse> invalidPerson(const Json& person) {
    for (const auto& [name, value] : person.items()) {
        if (!isPersonMember(name)) {
            return badRequest("Invalid JSON payload received. Unknown name \"" + name +
                              "\" at 'person': Cannot find field.");
        }
        // These four are the only members accepted without a list; every other Person member must
        // be a JSON array, even when empty.
        const bool scalar =
            name == "etag" || name == "resourceName" || name == "metadata" || name == "ageRange";
        if (!scalar && !value.is_array()) {
            return badRequest(
                "Invalid JSON payload received. Proto field is not repeating, cannot "
                "start list. Field \"" +
                name + "\" must be a list.");
        }
    }
    // This runs after the pass above, so each field here is already an array and size() counts its
    // entries.
    for (const char* singleton : {"biographies", "birthdays", "genders", "names"}) {
        if (person.contains(singleton) && person[singleton].size() > 1) {
            return badRequest(std::string("Invalid person: more than one ") + singleton +
                              " value given; the field is a singleton for contact sources.");
        }
    }
    return std::nullopt;
}

// The fields of a written person that a contact stores.
Json writableFields(const Json& person) {
    Json fields = Json::object();
    // memberships is updatable but excluded, because group membership goes through
    // membershipGroups. etag, metadata and resourceName are not updatable, so they are never
    // stored.
    for (const auto& [name, value] : person.items()) {
        const auto& updatable = updatablePersonFields();
        if (name != "memberships" &&
            std::find(updatable.begin(), updatable.end(), name) != updatable.end()) {
            fields[name] = value;
        }
    }
    return fields;
}

// The etag the request names for the contact: person.etag, else its CONTACT source's.
std::optional<std::pair<std::string, bool>> requestEtag(const Json& person) {
    // The bool tells which form was used: false for person.etag, which wins when both are present,
    // and true for a CONTACT source etag.
    if (person.contains("etag") && person["etag"].is_string())
        return std::pair{person["etag"].get<std::string>(), false};
    if (!person.contains("metadata") || !person["metadata"].is_object()) return std::nullopt;
    // value() returns a temporary when sources is absent, and binding it to a const reference
    // keeps it alive for the loop.
    const Json& sources = person["metadata"].value("sources", Json::array());
    for (const Json& source : sources) {
        if (source.is_object() && source.value("type", "") == "CONTACT" &&
            source.contains("etag") && source["etag"].is_string()) {
            return std::pair{source["etag"].get<std::string>(), true};
        }
    }
    return std::nullopt;
}

std::optional<std::string> sortKey(const StoredPerson& person, const char* part) {
    // Only the first name entry counts; a person with no names, or a first name lacking this part,
    // has no key.
    if (!person.fields.contains("names") || person.fields["names"].empty()) return std::nullopt;
    const Json& name = person.fields["names"][0];
    if (!name.contains(part) || !name[part].is_string()) return std::nullopt;
    std::string key = name[part].get<std::string>();
    // Lowercasing makes the order ignore the case of ASCII letters.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Orders the contacts as sortOrder asks; none for a value that is no SortOrder.
bool sortPeople(std::vector<StoredPerson>& people, const std::string& order) {
    // The caller's order is kept as is, and the descending order just reverses it.
    if (order == "LAST_MODIFIED_ASCENDING") return true;
    if (order == "LAST_MODIFIED_DESCENDING") {
        std::reverse(people.begin(), people.end());
        return true;
    }
    const char* part = order == "FIRST_NAME_ASCENDING"  ? "givenName"
                       : order == "LAST_NAME_ASCENDING" ? "familyName"
                                                        : nullptr;
    if (!part) return false;
    std::stable_sort(people.begin(), people.end(),
                     [part](const StoredPerson& a, const StoredPerson& b) {
                         const auto keyA = sortKey(a, part);
                         const auto keyB = sortKey(b, part);
                         // People with a key sort before those without. Two keyless people, or two
                         // equal keys, compare equal, and stable_sort keeps their incoming order.
                         if (!keyA || !keyB) return keyA.has_value() && !keyB;
                         return *keyA < *keyB;
                     });
    return true;
}

}  // namespace

PeopleService::PeopleService(AddressBook& book, ServiceContext context)
    : book_(book), context_(std::move(context)) {}

void PeopleService::addRoutes(RouteTable& routes) {
    const auto add = [&](const char* id, const char* method, const char* path,
                         ServiceResponse (PeopleService::*handler)(const ServiceRequest&)) {
        // Every route goes through locked, so no handler runs without holding the context mutex.
        routes.add(id, method, path, locked(handler));
    };
    // The flat forms of the documented {+resourceName} paths: a resource name
    // arrives with its "/" unescaped, as reserved expansion sends it.
    add("people.contactGroups.list", "GET", "/v1/contactGroups", &PeopleService::listGroups);
    add("people.contactGroups.get", "GET", "/v1/contactGroups/{contactGroupsId}",
        &PeopleService::getGroup);
    add("people.contactGroups.create", "POST", "/v1/contactGroups", &PeopleService::createGroup);
    add("people.contactGroups.members.modify", "POST",
        "/v1/contactGroups/{contactGroupsId}/members:modify", &PeopleService::modifyMembers);
    add("people.people.connections.list", "GET", "/v1/people/{peopleId}/connections",
        &PeopleService::listConnections);
    add("people.people.get", "GET", "/v1/people/{peopleId}", &PeopleService::getPerson);
    add("people.people.getBatchGet", "GET", "/v1/people:batchGet", &PeopleService::getPeople);
    add("people.people.createContact", "POST", "/v1/people:createContact",
        &PeopleService::createContact);
    add("people.people.updateContact", "PATCH", "/v1/people/{peopleId}:updateContact",
        &PeopleService::updateContact);
    add("people.people.deleteContact", "DELETE", "/v1/people/{peopleId}:deleteContact",
        &PeopleService::deleteContact);
}

RouteHandler PeopleService::locked(
    ServiceResponse (PeopleService::*handler)(const ServiceRequest&)) {
    // The lambda captures this, so the PeopleService must outlive the route table that holds it.
    return [this, handler](const ServiceRequest& request) {
        std::lock_guard lock(context_.mutex);
        return (this->*handler)(request);
    };
}

std::optional<ServiceResponse> PeopleService::unsupported(
    const ServiceRequest& request, const char* methodId, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const std::optional<std::string> value = request.queryValue(name);
        // requestSyncToken=false counts as absent. Only the first present name is recorded and
        // refused.
        if (!value || (std::string_view(name) == "requestSyncToken" && *value == "false")) continue;
        context_.recordViolation(std::string(methodId) + ": " + name +
                                 " is not supported by the emulator");
        return badRequest(std::string("Unsupported by the emulator: ") + name);
    }
    return std::nullopt;
}

Json PeopleService::personAnswer(const StoredPerson& person,
                                 const std::vector<std::string>& fields) const {
    // Group ids are read from the book on every answer instead of being kept on the stored person.
    return personJson(person, book_.groupIdsOf(person.id), fields);
}

// The groups a written person's memberships name; a 400 answer for a group that does not exist.
std::variant<std::vector<std::string>, ServiceResponse> PeopleService::membershipGroups(
    const Json& person) const {
    std::vector<std::string> ids;
    if (!person.contains("memberships") || !person["memberships"].is_array()) return ids;
    for (const Json& membership : person["memberships"]) {
        if (!membership.is_object() || !membership.contains("contactGroupMembership")) continue;
        const Json& group = membership["contactGroupMembership"];
        // A contactGroupResourceName of the form "contactGroups/<id>" overrides contactGroupId
        // when both are given; the prefix is 14 characters long.
        std::string id = group.value("contactGroupId", "");
        const std::string name = group.value("contactGroupResourceName", "");
        if (name.starts_with("contactGroups/")) id = name.substr(14);
        // The first unknown group refuses the whole request, and a group named twice is kept once.
        if (!book_.findGroup(id)) return badRequest("Contact group not found: " + id);
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return ids;
}

ServiceResponse PeopleService::listGroups(const ServiceRequest& request) {
    if (auto refused = unsupported(request, "people.contactGroups.list", {"syncToken"}))
        return *refused;
    // Without groupFields, list and get return these four fields; createGroup's default below
    // leaves out memberCount.
    auto fields = groupFieldsOf(request, {"metadata", "groupType", "memberCount", "name"});
    if (auto* error = std::get_if<ServiceResponse>(&fields)) return *error;
    auto size = pageSizeOf(request, kGroupLimits, context_.paging);
    if (auto* error = std::get_if<ServiceResponse>(&size)) return *error;
    // Checks run as fields, then pageSize, then page start, so a bad mask is reported before a bad
    // page size.
    auto offset = pageStart(request);
    if (auto* error = std::get_if<ServiceResponse>(&offset)) return *error;
    std::vector<Json> groups;
    for (const StoredGroup& group : book_.groups())
        groups.push_back(groupJson(group, std::get<std::vector<std::string>>(fields)));
    Json answer = Json::object();
    // The total is taken before addPage consumes the list, and it counts all groups, not just the
    // current page.
    const size_t total = groups.size();
    addPage(answer, "contactGroups", std::move(groups), std::get<size_t>(offset),
            std::get<size_t>(size));
    answer["totalItems"] = total;
    return jsonResponse(request, answer);
}

ServiceResponse PeopleService::getGroup(const ServiceRequest& request) {
    auto fields = groupFieldsOf(request, {"metadata", "groupType", "memberCount", "name"});
    if (auto* error = std::get_if<ServiceResponse>(&fields)) return *error;
    // An absent or 0 maxMembers means the answer has no memberResourceNames.
    auto maxMembers = countParameter(request, "maxMembers", "max_members", 0);
    if (auto* error = std::get_if<ServiceResponse>(&maxMembers)) return *error;
    const std::optional<StoredGroup> group = book_.findGroup(request.param("contactGroupsId"));
    if (!group) return notFound();
    return jsonResponse(request, groupJson(*group, std::get<std::vector<std::string>>(fields),
                                           std::get<size_t>(maxMembers)));
}

ServiceResponse PeopleService::createGroup(const ServiceRequest& request) {
    auto body = orderedBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    const Json& json = std::get<Json>(body);
    // A missing contactGroup becomes an empty object, and a non-object one reads as an empty name,
    // so both fail the name check.
    const Json group = json.value("contactGroup", Json::object());
    const std::string name = group.is_object() ? group.value("name", "") : "";
    if (trimWhitespace(name).empty()) return badRequest("contactGroup.name must not be empty.");
    // readGroupFields from the body is placed into a blank request's query, so groupFieldsOf
    // checks it with the same rules and messages as a groupFields parameter.
    ServiceRequest readMask;
    if (json.contains("readGroupFields") && json["readGroupFields"].is_string())
        readMask.query.emplace_back("groupFields", json["readGroupFields"].get<std::string>());
    auto fields = groupFieldsOf(readMask, {"metadata", "groupType", "name"});
    if (auto* error = std::get_if<ServiceResponse>(&fields)) return *error;
    const std::optional<StoredGroup> created = book_.createGroup(name);
    // createGroup returning none is answered as a duplicate name with 409.
    if (!created) return peopleError(409, "Contact group name already exists.", "ALREADY_EXISTS");
    return jsonResponse(request, groupJson(*created, std::get<std::vector<std::string>>(fields)));
}

ServiceResponse PeopleService::modifyMembers(const ServiceRequest& request) {
    auto body = orderedBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    const std::string groupId = request.param("contactGroupsId");
    const std::optional<StoredGroup> group = book_.findGroup(groupId);
    if (!group) return notFound();
    const std::vector<std::string> toAdd = stringList(std::get<Json>(body), "resourceNamesToAdd");
    const std::vector<std::string> toRemove =
        stringList(std::get<Json>(body), "resourceNamesToRemove");
    // This is checked before any change, so an oversized request changes nothing; a total of 1000
    // passes and 1001 is refused.
    if (toAdd.size() + toRemove.size() > kMostMemberChanges) {
        return badRequest(
            "The total number of resource names to add and remove must be less than or equal "
            "to 1000.");
    }
    // Among system groups only My Contacts and Starred accept additions; removals are attempted on
    // any group.
    if (!toAdd.empty() && group->isSystem() && group->id != kMyContacts && group->id != kStarred)
        return badRequest("Cannot add contacts to a deprecated system contact group.");
    Json notFoundNames = Json::array();
    Json lastGroupNames = Json::array();
    // Each name is applied on its own, and failures are collected per name while the rest still
    // run, so a partly failed request still answers 200.
    const auto apply = [&](const std::string& name, bool adding) {
        const std::optional<std::string> id = personIdOf(name);
        // A name not of the form "people/<id>" is reported as not found without touching the book.
        const MemberChange change = !id      ? MemberChange::PersonNotFound
                                    : adding ? book_.addMember(groupId, *id)
                                             : book_.removeMember(groupId, *id);
        if (change == MemberChange::PersonNotFound) notFoundNames.push_back(name);
        if (change == MemberChange::LastGroup) lastGroupNames.push_back(name);
    };
    // Additions run before removals, so a name in both lists is added first and then removal is
    // attempted.
    for (const std::string& name : toAdd) apply(name, true);
    for (const std::string& name : toRemove) apply(name, false);
    Json answer = Json::object();
    // Empty lists are left out, so a change that fully succeeds answers {}.
    if (!notFoundNames.empty()) answer["notFoundResourceNames"] = notFoundNames;
    if (!lastGroupNames.empty())
        answer["canNotRemoveLastContactGroupResourceNames"] = lastGroupNames;
    return jsonResponse(request, answer);
}

ServiceResponse PeopleService::listConnections(const ServiceRequest& request) {
    // Only "me" is accepted; the connections of any other person are refused.
    if (request.param("peopleId") != "me")
        return badRequest("Only people/me is valid as the resource name of connections.");
    // The personFields check comes before the unsupported-parameter check, so a missing mask is
    // reported first.
    auto fields = personFieldsOf(request, true);
    if (auto* error = std::get_if<ServiceResponse>(&fields)) return *error;
    if (auto refused = unsupported(request, "people.people.connections.list",
                                   {"syncToken", "requestSyncToken", "requestMask.includeField"})) {
        return *refused;
    }
    auto size = pageSizeOf(request, kConnectionLimits, context_.paging);
    if (auto* error = std::get_if<ServiceResponse>(&size)) return *error;
    auto offset = pageStart(request);
    if (auto* error = std::get_if<ServiceResponse>(&offset)) return *error;
    std::vector<StoredPerson> people = book_.peopleByModification();
    // An absent sortOrder keeps the order peopleByModification returned.
    const std::string order = request.queryValue("sortOrder").value_or("LAST_MODIFIED_ASCENDING");
    if (!sortPeople(people, order)) {
        return badRequest(
            "Invalid value at 'sort_order' "
            "(type.googleapis.com/google.social.people.v1.ListConnectionsRequest.SortOrder), \"" +
            order + "\"");
    }
    std::vector<Json> connections;
    for (const StoredPerson& person : people)
        connections.push_back(personAnswer(person, std::get<std::vector<std::string>>(fields)));
    Json answer = Json::object();
    const size_t total = connections.size();
    addPage(answer, "connections", std::move(connections), std::get<size_t>(offset),
            std::get<size_t>(size));
    // Both totals are left out when there are no connections.
    if (total > 0) {
        answer["totalPeople"] = total;
        answer["totalItems"] = total;
    }
    return jsonResponse(request, answer);
}

ServiceResponse PeopleService::getPerson(const ServiceRequest& request) {
    auto fields = personFieldsOf(request, true);
    if (auto* error = std::get_if<ServiceResponse>(&fields)) return *error;
    if (auto refused = unsupported(request, "people.people.get", {"requestMask.includeField"}))
        return *refused;
    const std::string& id = request.param("peopleId");
    // people/me is refused with 501 and logged as a violation instead of being looked up as an id.
    if (id == "me") {
        context_.recordViolation("people.people.get: the user's own profile is not served");
        return googleError(501, "The emulator does not serve people/me.", "notImplemented");
    }
    const std::optional<StoredPerson> person = book_.findPerson(id);
    if (!person) return notFound();
    return jsonResponse(request, personAnswer(*person, std::get<std::vector<std::string>>(fields)));
}

ServiceResponse PeopleService::getPeople(const ServiceRequest& request) {
    auto fields = personFieldsOf(request, true);
    if (auto* error = std::get_if<ServiceResponse>(&fields)) return *error;
    if (auto refused =
            unsupported(request, "people.people.getBatchGet", {"requestMask.includeField"}))
        return *refused;
    const std::vector<std::string> names = request.queryValues("resourceNames");
    // Duplicates are not merged: each requested name gets its own response, in request order.
    if (names.empty()) return badRequest("resourceNames must not be empty.");
    if (names.size() > kMostBatchNames) {
        return badRequest("Too many resource names: at most 200 may be requested, " +
                          std::to_string(names.size()) + " were given.");
    }
    Json responses = Json::array();
    for (const std::string& name : names) {
        Json response;
        const std::optional<std::string> id = personIdOf(name);
        // A malformed name and an unknown id both produce the same 404 entry, while the batch
        // itself still answers 200.
        const std::optional<StoredPerson> person = id ? book_.findPerson(*id) : std::nullopt;
        if (person) {
            response["httpStatusCode"] = 200;
            response["person"] = personAnswer(*person, std::get<std::vector<std::string>>(fields));
            response["requestedResourceName"] = name;
            response["status"] = Json::object();
        } else {
            response["httpStatusCode"] = 404;
            response["requestedResourceName"] = name;
            // Code 5 is the gRPC NOT_FOUND code, paired with the HTTP 404 above.
            response["status"] = Json{{"code", 5}, {"message", defaultErrorMessage(404)}};
        }
        responses.push_back(std::move(response));
    }
    return jsonResponse(request, Json{{"responses", responses}});
}

ServiceResponse PeopleService::createContact(const ServiceRequest& request) {
    // personFields is optional here; without it the answer carries every readable field.
    auto fields = personFieldsOf(request, false);
    if (auto* error = std::get_if<ServiceResponse>(&fields)) return *error;
    auto body = orderedBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    const Json& person = std::get<Json>(body);
    // The body is validated in full before groups are checked or anything is stored, so a refused
    // request leaves the book unchanged.
    if (auto invalid = invalidPerson(person)) return *invalid;
    auto groups = membershipGroups(person);
    if (auto* error = std::get_if<ServiceResponse>(&groups)) return *error;
    // writableFields drops etag, metadata, resourceName and memberships; the groups go in
    // separately as ids.
    const StoredPerson created =
        book_.createPerson(writableFields(person), std::get<std::vector<std::string>>(groups));
    return jsonResponse(request, personAnswer(created, std::get<std::vector<std::string>>(fields)));
}

ServiceResponse PeopleService::updateContact(const ServiceRequest& request) {
    // updatePersonFields has no fallback, so it must name at least one updatable path.
    auto mask =
        maskOf(request, "updatePersonFields", updatablePersonFields(), kUpdateDocs, std::nullopt);
    if (auto* error = std::get_if<ServiceResponse>(&mask)) return *error;
    auto fields = personFieldsOf(request, false);
    if (auto* error = std::get_if<ServiceResponse>(&fields)) return *error;
    auto body = orderedBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    const Json& person = std::get<Json>(body);
    if (auto invalid = invalidPerson(person)) return *invalid;
    // Not-found is checked after the masks and the body, so a bad body sent for a missing person
    // gets 400, not 404.
    const std::optional<StoredPerson> current = book_.findPerson(request.param("peopleId"));
    if (!current) return notFound();
    const auto etag = requestEtag(person);
    if (!etag) return badRequest(kMissingEtag);
    // Example: with a stored etag "xAB12", person.etag must equal "xAB12", while a CONTACT source
    // etag must equal "#AB12", the form personMetadata reports.
    const std::string expected = etag->second ? "#" + current->etag.substr(1) : current->etag;
    if (etag->first != expected) {
        return peopleError(400,
                           etag->second ? "Request person.metadata.sources.etag is different than "
                                          "the current person.metadata.sources.etag. Clear local "
                                          "cache and get the latest person."
                                        : kStaleEtag,
                           "FAILED_PRECONDITION", "failedPrecondition");
    }
    const std::vector<std::string>& names = std::get<std::vector<std::string>>(mask);
    std::optional<std::vector<std::string>> groupIds;
    // memberships is handled only when the mask names it, and it must then name at least one
    // group. Otherwise groupIds stays unset, and body memberships are not read by this handler.
    if (std::find(names.begin(), names.end(), "memberships") != names.end()) {
        auto groups = membershipGroups(person);
        if (auto* error = std::get_if<ServiceResponse>(&groups)) return *error;
        groupIds = std::get<std::vector<std::string>>(groups);
        if (groupIds->empty())
            return badRequest("Request must specify at least one contact group membership.");
    }
    const std::optional<StoredPerson> updated =
        book_.updatePerson(current->id, writableFields(person), names, groupIds);
    return jsonResponse(request,
                        personAnswer(*updated, std::get<std::vector<std::string>>(fields)));
}

ServiceResponse PeopleService::deleteContact(const ServiceRequest& request) {
    // Deleting an unknown id answers 404; success answers an empty object.
    if (!book_.deletePerson(request.param("peopleId"))) return notFound();
    return jsonResponse(request, Json::object());
}

}  // namespace brisvane::fake
