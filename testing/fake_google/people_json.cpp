/*
 * Turns stored contacts and groups into the JSON the People API returns, and normalizes the
 * contact JSON a client writes. Reads go personJson → completedList → completedEntry. That path
 * adds per-entry metadata with a CONTACT source reference, marks one entry primary and adds
 * formattedType and formattedProtocol. Writes go through completeWrittenFields, which strips
 * output-only members, keeps a client's sourcePrimary flag as the internal "sourcePrimaryMark",
 * and derives display names, formatted addresses and canonical phone numbers. The mark written at
 * store time is what primaryIndex and completedEntry read back at answer time.
 */
#include "testing/fake_google/people_json.h"

#include <algorithm>
#include <cctype>

#include "testing/fake_google/mime_codec.h"

namespace brisvane::fake {
namespace {

using Json = nlohmann::ordered_json;

// Fields whose entries carry a `type` that Google spells out as formattedType.
constexpr const char* kTypedFields[] = {
    "addresses",     "calendarUrls", "emailAddresses", "events",       "externalIds", "imClients",
    "organizations", "phoneNumbers", "relations",      "sipAddresses", "urls"};

// The standard type values of those fields; any other type is the user's own
// text and comes back as written.
constexpr const char* kStandardTypes[] = {
    "home",           "work",        "other",           "mobile",     "homeFax",
    "workFax",        "otherFax",    "pager",           "workMobile", "workPager",
    "main",           "googleVoice", "anniversary",     "spouse",     "child",
    "mother",         "father",      "parent",          "brother",    "sister",
    "friend",         "relative",    "domesticPartner", "manager",    "assistant",
    "referredBy",     "partner",     "homePage",        "blog",       "profile",
    "appInstallPage", "ftp",         "reservations",    "school",     "freeBusy",
    "availability",   "account",     "customer",        "network",    "organization"};

// Protocols that are shown in capitals instead of being split into words by camelToWords.
constexpr const char* kAcronymProtocols[] = {"aim", "msn", "qq", "icq"};

// A linear search; each C string compares by content because value is a string_view.
template <size_t N>
bool isOneOf(std::string_view value, const char* const (&set)[N]) {
    return std::find(std::begin(set), std::end(set), value) != std::end(set);
}

// "homeFax" -> "Home Fax"
std::string camelToWords(std::string_view text) {
    // The first letter is capitalized, and each later uppercase letter starts a new word; nothing
    // else changes, so "googleVoice" becomes "Google Voice".
    std::string words;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 0) {
            words += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        } else if (std::isupper(static_cast<unsigned char>(c))) {
            words += ' ';
            words += c;
        } else {
            words += c;
        }
    }
    return words;
}

std::string formattedType(const std::string& type) {
    // Only standard types are reworded; a custom type such as "gym buddy" comes back exactly as
    // stored.
    return isOneOf(type, kStandardTypes) ? camelToWords(type) : type;
}

std::string formattedProtocol(const std::string& protocol) {
    // "icq" becomes "ICQ", while any other protocol is split into words, so "googleTalk" becomes
    // "Google Talk".
    if (isOneOf(protocol, kAcronymProtocols)) {
        std::string upper = protocol;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
    }
    return camelToWords(protocol);
}

Json sourceReference(const StoredPerson& person) {
    // Every entry and membership refers to the same CONTACT source, identified by the person's
    // sourceId.
    return Json{{"type", "CONTACT"}, {"id", person.sourceId}};
}

// Google marks one entry of each list primary: the one its source marks, else the first.
size_t primaryIndex(const Json& list) {
    // Without a marked object entry this falls back to index 0; if that entry is not an object,
    // completedList skips it and no entry comes out primary.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].is_object() && list[i].value("sourcePrimaryMark", false)) return i;
    }
    return 0;
}

Json completedEntry(const Json& stored, const std::string& field, bool primary,
                    const StoredPerson& person) {
    // Metadata is set first so that it leads the entry in the ordered output, ahead of the stored
    // members.
    Json entry = Json::object();
    Json metadata = Json::object();
    if (primary) metadata["primary"] = true;
    // sourcePrimary appears only where the client set it, while primary is set on the chosen entry
    // even when nothing is marked.
    if (stored.value("sourcePrimaryMark", false)) metadata["sourcePrimary"] = true;
    metadata["source"] = sourceReference(person);
    entry["metadata"] = metadata;
    for (const auto& [key, value] : stored.items()) {
        // The internal mark is never emitted; every other stored member is copied unchanged.
        if (key != "sourcePrimaryMark") entry[key] = value;
    }
    // formattedType is added only for the typed fields and only when the type is a string.
    if (isOneOf(field, kTypedFields) && stored.contains("type") && stored["type"].is_string())
        entry["formattedType"] = formattedType(stored["type"].get<std::string>());
    if (field == "imClients" && stored.contains("protocol") && stored["protocol"].is_string()) {
        entry["formattedProtocol"] = formattedProtocol(stored["protocol"].get<std::string>());
    }
    return entry;
}

Json completedList(const Json& stored, const std::string& field, const StoredPerson& person) {
    Json list = Json::array();
    // Entries that are not objects are skipped, so the output list can be shorter than the stored
    // one.
    const size_t primary = primaryIndex(stored);
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i].is_object())
            list.push_back(completedEntry(stored[i], field, i == primary, person));
    }
    return list;
}

// One membership per group id, in the given order, each carrying both the bare id and its
// "contactGroups/" resource name.
Json membershipsJson(const StoredPerson& person, const std::vector<std::string>& groupIds) {
    Json list = Json::array();
    for (const std::string& id : groupIds) {
        list.push_back(Json{
            {"metadata", Json{{"source", sourceReference(person)}}},
            {"contactGroupMembership",
             Json{{"contactGroupId", id}, {"contactGroupResourceName", "contactGroups/" + id}}}});
    }
    return list;
}

Json personMetadata(const StoredPerson& person) {
    Json source = sourceReference(person);
    // The source etag is the person's etag with its first character replaced by "#"; updateContact
    // compares a source etag against this same derived form.
    source["etag"] = "#" + person.etag.substr(1);
    source["updateTime"] = person.updateTime;
    return Json{{"sources", Json::array({source})}, {"objectType", "PERSON"}};
}

// Empty parts are skipped, so separators never double: joined({"", "a", "", "b"}, ", ") is "a, b".
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

std::string text(const Json& entry, const char* key) {
    // A missing or non-string member reads as "", which joined then skips.
    return entry.contains(key) && entry[key].is_string() ? entry[key].get<std::string>() : "";
}

void completeName(Json& name) {
    // Example: givenName "Ann", middleName "B", familyName "Lee" and honorificSuffix "Jr" give
    // given "Ann B" and display "Ann B Lee Jr". lastFirst becomes "Lee, Ann B" and then "Lee, Ann
    // B, Jr".
    const std::string given = joined({text(name, "givenName"), text(name, "middleName")}, " ");
    const std::string display = joined({text(name, "honorificPrefix"), given,
                                        text(name, "familyName"), text(name, "honorificSuffix")},
                                       " ");
    // With no structured parts, a client's unstructuredName alone supplies displayName, and
    // displayNameLastFirst stays unset.
    if (display.empty()) {
        const std::string unstructured = text(name, "unstructuredName");
        if (!unstructured.empty()) name["displayName"] = unstructured;
        return;
    }
    const std::string family = text(name, "familyName");
    std::string lastFirst = family.empty() ? given : joined({family, given}, ", ");
    lastFirst = joined({lastFirst, text(name, "honorificSuffix")}, ", ");
    name["displayName"] = display;
    name["displayNameLastFirst"] = lastFirst;
    // A structured name overwrites any unstructuredName the client sent.
    name["unstructuredName"] = display;
}

void completeAddress(Json& address) {
    // A formattedValue the client provided is kept; only a missing or empty one is derived.
    if (!text(address, "formattedValue").empty()) return;
    // Example: city "Oslo", empty region and postalCode "0150" give the inner "0150" and cityLine
    // "Oslo, 0150". The address lines are then joined with newlines, and empty lines are skipped.
    const std::string cityLine =
        joined({text(address, "city"),
                joined({text(address, "region"), text(address, "postalCode")}, " ")},
               ", ");
    const std::string formatted =
        joined({text(address, "streetAddress"), text(address, "extendedAddress"),
                text(address, "poBox"), cityLine, text(address, "country")},
               "\n");
    if (!formatted.empty()) address["formattedValue"] = formatted;
}

void completePhone(Json& phone) {
    const std::string value = text(phone, "value");
    // Only numbers written with a leading "+" get a canonical form; all others are left without
    // one.
    if (value.empty() || value.front() != '+') return;
    std::string canonical = "+";
    // Every non-digit is dropped, so "+1 (555) 010-0199" becomes "+15550100199".
    for (char c : value) {
        if (std::isdigit(static_cast<unsigned char>(c))) canonical += c;
    }
    // A value with no digits after the "+" gets no canonicalForm.
    if (canonical.size() > 1) phone["canonicalForm"] = canonical;
}

// Output-only members a client may send back from a read; Google derives them anew.
void dropDerived(Json& entry, const std::string& field) {
    // Erasing absent keys has no effect, so this runs on every entry. It runs before the complete*
    // steps, so their freshly derived values are the ones that remain.
    for (const char* member : {"formattedType", "canonicalForm", "formattedProtocol"})
        entry.erase(member);
    if (field == "names") {
        entry.erase("displayName");
        entry.erase("displayNameLastFirst");
    }
}

// The output-only metadata goes; the one writable flag is kept under a mark of our own.
void keepSourcePrimary(Json& entry) {
    if (!entry.contains("metadata")) return;
    // The metadata is copied before the erase, since a reference into entry would not survive it.
    const Json metadata = entry["metadata"];
    entry.erase("metadata");
    if (metadata.is_object() && metadata.value("sourcePrimary", false))
        entry["sourcePrimaryMark"] = true;
}

}  // namespace

// Built on the first call and returned by reference. personJson walks this list, so its order is
// the order of fields in every person answer.
const std::vector<std::string>& readablePersonFields() {
    static const std::vector<std::string> fields = {
        "addresses",    "ageRanges",     "biographies",    "birthdays",  "calendarUrls",
        "clientData",   "coverPhotos",   "emailAddresses", "events",     "externalIds",
        "genders",      "imClients",     "interests",      "locales",    "locations",
        "memberships",  "metadata",      "miscKeywords",   "names",      "nicknames",
        "occupations",  "organizations", "phoneNumbers",   "photos",     "relations",
        "sipAddresses", "skills",        "urls",           "userDefined"};
    return fields;
}

const std::vector<std::string>& updatablePersonFields() {
    // memberships is listed as updatable, but the service's writableFields leaves it out and
    // handles memberships as group ids instead.
    static const std::vector<std::string> fields = {
        "addresses",      "biographies",  "birthdays",   "calendarUrls",  "clientData",
        "emailAddresses", "events",       "externalIds", "genders",       "imClients",
        "interests",      "locales",      "locations",   "memberships",   "miscKeywords",
        "names",          "nicknames",    "occupations", "organizations", "phoneNumbers",
        "relations",      "sipAddresses", "urls",        "userDefined"};
    return fields;
}

const std::vector<std::string>& groupFieldNames() {
    static const std::vector<std::string> fields = {"clientData", "groupType", "memberCount",
                                                    "metadata", "name"};
    return fields;
}

bool isPersonMember(std::string_view name) {
    // The service uses this list to refuse unknown members of a written person; resourceName and
    // etag are accepted alongside the data fields.
    static constexpr const char* kMembers[] = {"addresses",
                                               "ageRange",
                                               "ageRanges",
                                               "biographies",
                                               "birthdays",
                                               "braggingRights",
                                               "calendarUrls",
                                               "clientData",
                                               "coverPhotos",
                                               "emailAddresses",
                                               "etag",
                                               "events",
                                               "externalIds",
                                               "fileAses",
                                               "genders",
                                               "imClients",
                                               "interests",
                                               "locales",
                                               "locations",
                                               "memberships",
                                               "metadata",
                                               "miscKeywords",
                                               "names",
                                               "nicknames",
                                               "occupations",
                                               "organizations",
                                               "phoneNumbers",
                                               "photos",
                                               "relations",
                                               "relationshipInterests",
                                               "relationshipStatuses",
                                               "residences",
                                               "resourceName",
                                               "sipAddresses",
                                               "skills",
                                               "taglines",
                                               "urls",
                                               "userDefined"};
    return isOneOf(name, kMembers);
}

std::variant<std::vector<std::string>, InvalidMaskPath> parseFieldMask(
    std::string_view text, const std::vector<std::string>& valid) {
    // Example: "names,emailAddresses,,names" gives ["names", "emailAddresses"]. Each piece goes
    // through trimWhitespace, empty pieces are skipped, and a repeated path is kept once at its
    // first position.
    std::vector<std::string> paths;
    while (true) {
        const size_t comma = text.find(',');
        const std::string path(trimWhitespace(text.substr(0, comma)));
        if (!path.empty()) {
            // The scan stops at the first path not in `valid`, even when later paths are also
            // invalid.
            if (std::find(valid.begin(), valid.end(), path) == valid.end())
                return InvalidMaskPath{path};
            if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
        }
        if (comma == std::string_view::npos) break;
        // Without a comma this was the last piece. With one, scanning continues after it, so a
        // trailing comma leaves a final empty piece that is skipped.
        text.remove_prefix(comma + 1);
    }
    return paths;
}

Json personJson(const StoredPerson& person, const std::vector<std::string>& groupIds,
                const std::vector<std::string>& fields) {
    Json json;
    // resourceName and etag are always present, whatever the mask asks for.
    json["resourceName"] = person.resourceName();
    json["etag"] = person.etag;
    const auto wanted = [&](const std::string& field) {
        return std::find(fields.begin(), fields.end(), field) != fields.end();
    };
    // metadata goes ahead of the other fields in the ordered output, and the loop below skips it
    // so it is not added a second time.
    if (wanted("metadata")) json["metadata"] = personMetadata(person);
    for (const std::string& field : readablePersonFields()) {
        if (!wanted(field) || field == "metadata") continue;
        if (field == "memberships") {
            // Memberships come from the group ids passed in, not from the stored fields, and are
            // left out when the person belongs to no group.
            if (!groupIds.empty()) json[field] = membershipsJson(person, groupIds);
            continue;
        }
        if (!person.fields.contains(field)) continue;
        Json list = completedList(person.fields[field], field, person);
        // A field whose stored list has no object entries is left out instead of being sent as [].
        if (!list.empty()) json[field] = std::move(list);
    }
    return json;
}

Json groupJson(const StoredGroup& group, const std::vector<std::string>& fields,
               size_t maxMembers) {
    const auto wanted = [&](const char* field) {
        return std::find(fields.begin(), fields.end(), field) != fields.end();
    };
    Json json;
    json["resourceName"] = group.resourceName();
    json["etag"] = group.etag;
    if (wanted("metadata")) json["metadata"] = Json{{"updateTime", group.updateTime}};
    if (wanted("groupType")) json["groupType"] = group.groupType;
    if (wanted("name")) {
        json["name"] = group.name;
        json["formattedName"] = group.formattedName;
    }
    // Member names appear only when maxMembers is positive, and then only the first maxMembers ids
    // in stored order.
    if (maxMembers > 0 && !group.memberIds.empty()) {
        Json names = Json::array();
        for (size_t i = 0; i < group.memberIds.size() && i < maxMembers; ++i)
            names.push_back("people/" + group.memberIds[i]);
        json["memberResourceNames"] = names;
    }
    // A group with no members gets no memberCount at all, even when the mask asks for it.
    if (wanted("memberCount") && !group.memberIds.empty())
        json["memberCount"] = group.memberIds.size();
    return json;
}

void completeWrittenFields(Json& fields) {
    // Entries are changed in place; fields that are not arrays and entries that are not objects
    // are left alone.
    for (auto& [field, list] : fields.items()) {
        if (!list.is_array()) continue;
        for (Json& entry : list) {
            if (!entry.is_object()) continue;
            // The order matters here. keepSourcePrimary must read metadata before it is removed,
            // and dropDerived must run before the complete* steps, or it would erase the values
            // they derive.
            keepSourcePrimary(entry);
            dropDerived(entry, field);
            if (field == "names") completeName(entry);
            if (field == "addresses") completeAddress(entry);
            if (field == "phoneNumbers") completePhone(entry);
        }
    }
}

}  // namespace brisvane::fake
