// The families of a person's fields that are parts of one entry: the name,
// IM clients, organizations and addresses. The type text picks the entry;
// each family has its own rule for an entry without a type.
#include <algorithm>
#include <utility>

#include "common/answers.h"
#include "platform/text/objc.h"
#include "services/contacts/bv_contact.h"
#include "services/contacts/contact_texts.h"
#include "services/contacts/person_fields.h"

namespace brisvane {

namespace {

namespace people = rest::people;
using rest::JsonObject;

// A family getter's refusal is worded without a full stop.
constexpr char kInvalidPart[] = "Invalid field name specified";
// An address or organization without a type is the work one.
constexpr std::string_view kWork = "work";

using PartMap = std::pair<std::string_view, std::string_view>;

// Keys are lower case because memberFor lowers the field name before comparing. Values are the
// members of a Name entry, so "prefix" writes honorificPrefix.
constexpr PartMap kNameParts[] = {
    {"displayname", "displayName"}, {"displaynamelastfirst", "displayNameLastFirst"},
    {"familyname", "familyName"},   {"givenname", "givenName"},
    {"prefix", "honorificPrefix"},  {"suffix", "honorificSuffix"},
    {"middlename", "middleName"},
};

// "imprimary" is not listed here: it lives in the client's metadata, and setIMClients and
// getIMClients check for it on their own.
constexpr PartMap kImParts[] = {
    {"improtocolformatted", "formattedProtocol"},
    {"improtocol", "protocol"},
    {"imusername", "username"},
};

// Only plain text members are listed here. Dates and "organizationiscurrent" are not stored as
// strings, so they are kept apart.
constexpr PartMap kOrganizationParts[] = {
    {"organizationdepartment", "department"},
    {"organizationdomain", "domain"},
    {"organizationjobdescription", "jobDescription"},
    {"organizationlocation", "location"},
    {"organizationname", "name"},
    {"organizationsymbol", "symbol"},
    {"organizationtitle", "title"},
};

// These members hold a Date object. On write the value is parsed first, and on read it is rendered
// through numericDateText.
constexpr PartMap kOrganizationDates[] = {
    {"organizationstartdate", "startDate"},
    {"organizationenddate", "endDate"},
};

// Two pairs of names share a member. addressstate and addressregion both map to region, and
// addresszip and addresspostalcode both map to postalCode, so writing either name replaces the
// other's value.
constexpr PartMap kAddressParts[] = {
    {"addressstreet", "streetAddress"},
    {"addressextended", "extendedAddress"},
    {"addresscity", "city"},
    {"addressstate", "region"},
    {"addressregion", "region"},
    {"addresszip", "postalCode"},
    {"addresspostalcode", "postalCode"},
    {"addresscountry", "country"},
    {"addresscountrycode", "countryCode"},
    {"addresspobox", "poBox"},
};

// Does a linear scan over the table after lowering the field once, so matching ignores case:
// "GivenName" becomes "givenname", which gives "givenName". An unknown name gives nullopt, which
// each caller turns into an invalid-field error.
template <size_t N>
std::optional<std::string_view> memberFor(const PartMap (&parts)[N], const std::string& field) {
    const std::string lower = text::lowercase(field);
    for (const auto& [name, member] : parts) {
        if (name == lower) return member;
    }
    return std::nullopt;
}

// Only the field is lowered, so lowerName must already be lower case or it never matches.
bool isField(const std::string& field, std::string_view lowerName) {
    return text::lowercase(field) == lowerName;
}

// The entry's raw "type" goes through typeArgument, so a type that typeArgument maps to nothing
// counts as no type in isOfTypeOrWork.
std::optional<std::string> presentType(const JsonObject& entry) {
    return contacts::typeArgument(entry.stringValue("type"));
}

// IM clients and organizations are written to the first entry of the type;
// an entry without a type takes any.
template <class Entry>
typename std::vector<Entry>::iterator entryToWrite(std::vector<Entry>& list,
                                                   const std::optional<std::string>& type) {
    // The first match wins. An untyped entry matches any asked type, and takeEntry keeps a found
    // entry's type, so writing "home" over an earlier untyped entry leaves that entry untyped.
    return std::find_if(list.begin(), list.end(), [&](const Entry& entry) {
        const auto entryType = entry.stringValue("type");
        return !entryType || contacts::sameType(entryType, type);
    });
}

// The chosen entry, taken out of its place to be written and put at the end:
// a new one of that type when there is none.
template <class Entry>
Entry takeEntry(std::vector<Entry>& list, typename std::vector<Entry>::iterator found,
                const std::optional<std::string>& type) {
    // A new entry gets the asked type only when one was given; with no type it stays untyped.
    if (found == list.end()) {
        Entry entry;
        if (type) entry.setType(*type);
        return entry;
    }
    // The entry is copied before erase, because erase invalidates found. Each write therefore
    // moves the written entry to the end, and the back-to-front getters below see the latest write
    // first.
    Entry entry = found->template copy<Entry>();
    list.erase(found);
    return entry;
}

// An address or organization without a type is the work one: asked for
// with no type, it does not match.
bool isOfTypeOrWork(const JsonObject& entry, const std::optional<std::string>& type) {
    const auto entryType = presentType(entry);
    // An untyped entry matches only an asked "work", in any case: type "Work" gives true, and no
    // asked type gives false.
    if (!entryType) return type && text::caseInsensitiveEquals(*type, kWork);
    return contacts::sameType(entryType, type);
}

std::string withPrefix(std::string_view prefix, const std::optional<std::string>& part) {
    // Only an unset part adds nothing. A part set to "" still adds the prefix, so an empty region
    // gives ", ".
    return part ? std::string(prefix) + *part : "";
}

// Street, the extended address on its own line, then "city, region postcode";
// a part never set adds nothing.
std::string formattedAddress(const people::Address& address) {
    // For street "1 Main St", extended unset, city "Springfield", region "IL" and postcode
    // "62704", the result is "1 Main St\nSpringfield, IL 62704". The newline after the street is
    // always added, even when the street is unset.
    const auto extended = address.extendedAddress();
    return address.streetAddress().value_or("") +
           (extended && !extended->empty() ? "\n" + *extended : "") + "\n" +
           address.city().value_or("") + withPrefix(", ", address.region()) +
           withPrefix(" ", address.postalCode());
}

}  // namespace

void contacts::setNamePart(std::vector<people::Name>& names, std::string_view member,
                           const std::string& value) {
    // Names keep a single entry. An empty list gets a blank Name first, and only the front entry
    // is ever written; the type argument is ignored.
    if (names.empty()) names.emplace_back();
    names.front().setValue(member, value);
}

// On an unknown part it returns false before touching the list, and writeFamily stores the list
// only on true.
bool BVContact::setName(std::vector<rest::people::Name>& list, const std::string& field,
                        const std::string& value, const std::optional<std::string>&) {
    const auto member = memberFor(kNameParts, field);
    if (!member) {
        lastError()->setErrorWithText(std::string(adapter_errors::kInvalidFieldNameMessage),
                                      adapter_errors::kInvalidFieldName, field);
        return false;
    }
    contacts::setNamePart(list, *member, value);
    return true;
}

std::optional<std::string> BVContact::getName(
    const std::optional<std::vector<rest::people::Name>>& list, const std::string& fieldName,
    const std::optional<std::string>&) {
    // An absent or empty list returns "" before the name is checked, so an unknown name then reads
    // as "" rather than an error.
    if (!list || list->empty()) return "";
    const auto member = memberFor(kNameParts, fieldName);
    if (!member) {
        lastError()->setErrorWithText(kInvalidPart, adapter_errors::kInvalidFieldName, fieldName);
        return answers::error();
    }
    return list->front().stringValue(*member).value_or("");
}

bool BVContact::setIMClients(std::vector<rest::people::ImClient>& list, const std::string& field,
                             const std::string& value, const std::optional<std::string>& type) {
    const auto member = memberFor(kImParts, field);
    // A field is accepted when it is either a listed part or the primary flag.
    const bool primary = isField(field, "imprimary");
    if (!member && !primary) {
        lastError()->setErrorWithText(std::string(adapter_errors::kInvalidFieldNameMessage),
                                      adapter_errors::kInvalidFieldName, field);
        return false;
    }
    // Takes the entry before changing it. Every check is already done here, because takeEntry
    // erases the found entry from the list.
    people::ImClient client = takeEntry(list, entryToWrite(list, type), type);
    if (primary) {
        // The primary flag is parsed with text::boolValue, unlike organizationiscurrent, which
        // tests for "true".
        client.ensureMetadata().setPrimary(text::boolValue(value));
    } else {
        client.setValue(*member, value);
    }
    // The written client goes last, whether it was taken from the list or newly made.
    list.push_back(std::move(client));
    return true;
}

// The last client of exactly that type; one without a type matches none.
std::optional<std::string> BVContact::getIMClients(
    const std::optional<std::vector<rest::people::ImClient>>& list, const std::string& fieldName,
    const std::optional<std::string>& fieldType) {
    // An empty list falls through to the not-found case below and also gives "".
    if (!list) return "";
    const auto found = std::find_if(list->rbegin(), list->rend(), [&](const people::ImClient& c) {
        // Both types must be present. With no asked type, and for any untyped client, nothing
        // matches, even though the setter writes untyped entries for any type.
        return c.type() && fieldType && contacts::sameType(c.type(), fieldType);
    });
    // When no client matches, "" comes back before the name is checked, so an unknown name reads
    // as "" here too.
    if (found == list->rend()) return "";
    if (isField(fieldName, "imprimary")) {
        const auto metadata = found->metadata();
        // Missing metadata or a missing primary value reads as "false".
        return metadata && metadata->primary().value_or(false) ? "true" : "false";
    }
    const auto member = memberFor(kImParts, fieldName);
    if (!member) {
        lastError()->setErrorWithText(kInvalidPart, adapter_errors::kInvalidFieldName, fieldName);
        return answers::error();
    }
    return found->stringValue(*member).value_or("");
}

bool BVContact::setOrganization(std::vector<rest::people::Organization>& list,
                                const std::string& field, const std::string& value,
                                const std::optional<std::string>& type) {
    const auto member = memberFor(kOrganizationParts, field);
    const auto dateMember = memberFor(kOrganizationDates, field);
    const bool current = isField(field, "organizationiscurrent");
    // Only a name that is none of the three kinds is refused.
    if (!member && !dateMember && !current) {
        lastError()->setErrorWithText(std::string(adapter_errors::kInvalidFieldNameMessage),
                                      adapter_errors::kInvalidFieldName, field);
        return false;
    }
    std::optional<people::Date> date;
    if (dateMember) {
        // The date is parsed before takeEntry, so a text no pattern reads leaves the list exactly
        // as it was.
        date = contacts::parsedDate(value);
        if (!date) {
            lastError()->setErrorWithText(std::string(adapter_errors::kInvalidDateMessage),
                                          adapter_errors::kInvalidDate, field);
            return false;
        }
    }
    people::Organization organization = takeEntry(list, entryToWrite(list, type), type);
    if (current) {
        // Any value other than "true", in any case, stores false.
        organization.setValue("current", text::caseInsensitiveEquals(value, "true"));
    } else if (date) {
        organization.setValue(*dateMember, date->json());
    } else {
        organization.setValue(*member, value);
    }
    list.push_back(std::move(organization));
    return true;
}

// The last organization of the type; one without a type is the work one.
std::optional<std::string> BVContact::getOrganization(
    const std::optional<std::vector<rest::people::Organization>>& list,
    const std::string& fieldName, const std::optional<std::string>& fieldType) {
    if (!list) return "";
    const auto found =
        std::find_if(list->rbegin(), list->rend(),
                     [&](const people::Organization& o) { return isOfTypeOrWork(o, fieldType); });
    if (found == list->rend()) return "";
    if (isField(fieldName, "organizationiscurrent"))
        return found->current().value_or(false) ? "true" : "false";
    if (const auto dateMember = memberFor(kOrganizationDates, fieldName)) {
        const auto date = found->objectValue<people::Date>(*dateMember);
        // A missing or unreadable date object reads as "".
        return date ? contacts::numericDateText(*date) : "";
    }
    const auto member = memberFor(kOrganizationParts, fieldName);
    if (!member) {
        lastError()->setErrorWithText(kInvalidPart, adapter_errors::kInvalidFieldName, fieldName);
        return answers::error();
    }
    return found->stringValue(*member).value_or("");
}

bool BVContact::setAddress(std::vector<rest::people::Address>& list, const std::string& field,
                           const std::string& value, const std::optional<std::string>& type) {
    const auto member = memberFor(kAddressParts, field);
    if (!member) {
        lastError()->setErrorWithText(std::string(adapter_errors::kInvalidFieldNameMessage),
                                      adapter_errors::kInvalidFieldName, field);
        return false;
    }
    // Unlike entryToWrite, an untyped address is taken only for "work". With type "home" and only
    // an untyped entry, a new "home" entry is appended instead.
    const auto found = std::find_if(list.begin(), list.end(), [&](const people::Address& a) {
        return isOfTypeOrWork(a, type);
    });
    people::Address address = takeEntry(list, found, type);
    address.setValue(*member, value);
    // The formatted value is rebuilt after every part, from all the parts the entry holds at that
    // point.
    address.setFormattedValue(formattedAddress(address));
    list.push_back(std::move(address));
    return true;
}

std::optional<std::string> BVContact::getAddress(
    const std::optional<std::vector<rest::people::Address>>& list, const std::string& fieldName,
    const std::optional<std::string>& fieldType) {
    if (!list) return "";
    // Searches from the front, unlike the IM and organization getters. With a "work" entry and an
    // untyped one, the earlier of the two is read, not the latest written.
    const auto found = std::find_if(list->begin(), list->end(), [&](const people::Address& a) {
        return isOfTypeOrWork(a, fieldType);
    });
    if (found == list->end()) return "";
    const auto member = memberFor(kAddressParts, fieldName);
    if (!member) {
        lastError()->setErrorWithText(kInvalidPart, adapter_errors::kInvalidFieldName, fieldName);
        return answers::error();
    }
    // A part that is absent from the matched address reads as "".
    return found->stringValue(*member).value_or("");
}

}  // namespace brisvane
