// Reading and writing the fields of a person by name. Writes change the
// person in memory only; a save sends them. A field is one of the person's
// lists, handled by how the list is kept: as a whole, one entry per type,
// grown at the end, or a family of parts (names, IM clients, organizations,
// addresses).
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
namespace fields = rest::people::fields;
using rest::Json;
using rest::JsonObject;

constexpr char kReadOnly[] = "This field is read-only.";
// A list that neither a create nor an update stores (Google keeps, on either,
// only the lists the update mask can name).
constexpr char kNotStored[] = "Field is read-only.";

enum class Kind {
    Etag,
    ResourceName,
    DomainMembership,
    GroupMembership,
    WholeList,   // one entry is the whole list
    Biography,   // a whole list, written under "body" or "biography"
    BodyType,    // read only, under that name
    Birthday,    // a whole list of one dated entry
    ReplaceOne,  // one entry replaces the list
    Append,      // one entry grows the list
    Typed,       // one entry per type
    TypedDate,   // one dated entry per type
    Nickname,    // one entry per type, untyped read as "default"
    NameFamily,
    ImFamily,
    OrganizationFamily,
    AddressFamily,
};

// A field name and where it lives: the list and, for entries, the member
// holding the value and the one holding the type.
struct Field {
    std::string_view name;
    Kind kind;
    std::string_view list = "";
    std::string_view member = "value";
    std::string_view typeMember = "type";
};

constexpr Field kFields[] = {
    {"etag", Kind::Etag},
    {"id", Kind::ResourceName},
    {"resourcename", Kind::ResourceName},
    {"domainmembership", Kind::DomainMembership},
    {"contactgroupmembership", Kind::GroupMembership},
    {"agerange", Kind::WholeList, fields::kAgeRanges, "ageRange"},
    {"ageranges", Kind::WholeList, fields::kAgeRanges, "ageRange"},
    {"body", Kind::Biography, fields::kBiographies},
    {"biography", Kind::Biography, fields::kBiographies},
    {"bodytype", Kind::BodyType, fields::kBiographies, "contentType"},
    {"birthday", Kind::Birthday, fields::kBirthdays, "date"},
    {"occupation", Kind::ReplaceOne, fields::kOccupations},
    {"braggingrights", Kind::Append, fields::kBraggingRights},
    {"gender", Kind::ReplaceOne, fields::kGenders},  // Google keeps one gender
    {"interests", Kind::Append, fields::kInterests},
    {"locales", Kind::Append, fields::kLocales},
    {"relationshipinterest", Kind::Append, fields::kRelationshipInterests},
    {"relationshipstatus", Kind::Append, fields::kRelationshipStatuses},
    {"residences", Kind::Append, fields::kResidences},
    {"skill", Kind::Append, fields::kSkills},
    {"tagline", Kind::Append, fields::kTaglines},
    {"photourl", Kind::Append, fields::kPhotos, "url"},
    {"emailaddress", Kind::Typed, fields::kEmailAddresses},
    {"phonenumber", Kind::Typed, fields::kPhoneNumbers},
    {"url", Kind::Typed, fields::kUrls},
    {"relation", Kind::Typed, fields::kRelations, "person"},
    {"userdefined", Kind::Typed, fields::kUserDefined, "value", "key"},
    {"eventdate", Kind::TypedDate, fields::kEvents, "date"},
    {"nickname", Kind::Nickname, fields::kNicknames},
    {"displayname", Kind::NameFamily},
    {"displaynamelastfirst", Kind::NameFamily},
    {"familyname", Kind::NameFamily},
    {"givenname", Kind::NameFamily},
    {"prefix", Kind::NameFamily},
    {"suffix", Kind::NameFamily},
    {"middlename", Kind::NameFamily},
    {"improtocolformatted", Kind::ImFamily},
    {"imprimary", Kind::ImFamily},
    {"improtocol", Kind::ImFamily},
    {"imusername", Kind::ImFamily},
    {"organizationiscurrent", Kind::OrganizationFamily},
    {"organizationdepartment", Kind::OrganizationFamily},
    {"organizationdomain", Kind::OrganizationFamily},
    {"organizationenddate", Kind::OrganizationFamily},
    {"organizationjobdescription", Kind::OrganizationFamily},
    {"organizationlocation", Kind::OrganizationFamily},
    {"organizationname", Kind::OrganizationFamily},
    {"organizationstartdate", Kind::OrganizationFamily},
    {"organizationsymbol", Kind::OrganizationFamily},
    {"organizationtitle", Kind::OrganizationFamily},
    {"addressstreet", Kind::AddressFamily},
    {"addressextended", Kind::AddressFamily},
    {"addresscity", Kind::AddressFamily},
    {"addressstate", Kind::AddressFamily},
    {"addressregion", Kind::AddressFamily},
    {"addresszip", Kind::AddressFamily},
    {"addresspostalcode", Kind::AddressFamily},
    {"addresscountry", Kind::AddressFamily},
    {"addresscountrycode", Kind::AddressFamily},
    {"addresspobox", Kind::AddressFamily},
    {"addressformatted", Kind::AddressFamily},
    {"addressformattedvalue", Kind::AddressFamily},
};

// Whether a save sends the list: the update names it in its mask.
bool savedList(std::string_view list) {
    std::string_view mask = BVContact::kPersonUpdateMask;
    while (!mask.empty()) {
        const size_t comma = mask.find(',');
        if (mask.substr(0, comma) == list) return true;
        if (comma == std::string_view::npos) break;
        mask.remove_prefix(comma + 1);
    }
    return false;
}

const Field* fieldNamed(const std::string& lowerName) {
    for (const Field& field : kFields) {
        if (field.name == lowerName) return &field;
    }
    return nullptr;
}

std::vector<JsonObject> entriesOf(const people::Person& person, std::string_view list) {
    return person.list<JsonObject>(list);
}

// The person's list, or none when the person holds none: what a family getter takes.
template <class Entry>
std::optional<std::vector<Entry>> heldList(const people::Person& person, std::string_view list) {
    if (!person.hasList(list)) return std::nullopt;
    return person.list<Entry>(list);
}

JsonObject entryWith(std::string_view member, Json value) {
    JsonObject entry;
    entry.setValue(member, std::move(value));
    return entry;
}

std::string memberText(const JsonObject& entry, std::string_view member) {
    return entry.stringValue(member).value_or("");
}

// The text of a member of the list's first entry; "" without one.
std::string firstEntryText(const people::Person& person, const Field& field) {
    const auto entries = entriesOf(person, field.list);
    return entries.empty() ? "" : memberText(entries.front(), field.member);
}

std::string dateMemberText(const JsonObject& entry, std::string_view member) {
    const auto date = entry.objectValue<people::Date>(member);
    return date ? contacts::dateText(*date) : "";
}

// Writing: the entry of that type (or one without a type) gives way to the
// new one, which goes to the end.
void putTypedEntry(people::Person& person, const Field& field, JsonObject entry) {
    auto entries = entriesOf(person, field.list);
    const auto type = entry.stringValue(field.typeMember);
    const auto replaced = std::find_if(entries.begin(), entries.end(), [&](const JsonObject& e) {
        const auto entryType = e.stringValue(field.typeMember);
        return !entryType || contacts::sameType(entryType, type);
    });
    if (replaced != entries.end()) entries.erase(replaced);
    entries.push_back(std::move(entry));
    person.setList(field.list, entries);
}

// Reading: the first entry of the type asked for, or without a type.
std::optional<JsonObject> typedEntry(const people::Person& person, const Field& field,
                                     const std::optional<std::string>& type) {
    for (const JsonObject& entry : entriesOf(person, field.list)) {
        const auto entryType = entry.stringValue(field.typeMember);
        if (!entryType || contacts::sameType(entryType, type)) return entry;
        const bool isDefault = type && text::caseInsensitiveEquals(*type, "default");
        if (field.kind == Kind::Nickname && entryType->empty() && isDefault) return entry;
    }
    return std::nullopt;
}

std::string typedText(const people::Person& person, const Field& field,
                      const std::optional<std::string>& type) {
    const auto entry = typedEntry(person, field, type);
    if (!entry) return "";
    if (field.kind == Kind::TypedDate) return dateMemberText(*entry, field.member);
    return memberText(*entry, field.member);
}

JsonObject typedEntryWith(const Field& field, Json value, const std::optional<std::string>& type) {
    JsonObject entry = entryWith(field.member, std::move(value));
    if (type) entry.setValue(field.typeMember, *type);
    return entry;
}

}  // namespace

// The typed fields' own writer above, for a list whose type member is "type".
void contacts::putTypedValue(people::Person& person, std::string_view list, std::string_view member,
                             const std::string& value, const std::optional<std::string>& type) {
    const Field field{"", Kind::Typed, list, member};
    putTypedEntry(person, field, typedEntryWith(field, value, type));
}

bool BVContact::setFieldData(Person& person, const std::string& name,
                             const std::optional<std::string>& value,
                             const std::optional<std::string>& type) {
    lastError()->clearError();
    if (!hasService()) return false;
    const Field* field = fieldNamed(text::lowercase(name));
    const std::string text = value.value_or("");
    const std::optional<std::string> entryType = contacts::typeArgument(type);
    if (!field || field->kind == Kind::BodyType) {
        lastError()->setErrorWithText(std::string(adapter_errors::kInvalidFieldNameMessage),
                                      adapter_errors::kInvalidFieldName, name);
        return false;
    }
    if (!field->list.empty() && !savedList(field->list)) {
        lastError()->setErrorWithText(kNotStored, adapter_errors::kReadOnlyField, name);
        return false;
    }
    switch (field->kind) {
        case Kind::Etag:
            person.setEtag(text);
            return true;
        case Kind::ResourceName:
        case Kind::DomainMembership:
        case Kind::GroupMembership:
            lastError()->setErrorWithText(kReadOnly, adapter_errors::kReadOnlyField, name);
            return false;
        case Kind::Biography:
            if (text.empty()) {
                person.removeValue(field->list);
            } else {
                JsonObject entry = entryWith(field->member, text);
                if (entryType) entry.setValue("contentType", *entryType);
                person.setList(field->list, std::vector{entry});
            }
            return true;
        case Kind::Birthday:
        case Kind::TypedDate:
            return setDateField(person, name, text, entryType);
        case Kind::ReplaceOne:
            if (!text.empty())
                person.setList(field->list, std::vector{entryWith(field->member, text)});
            return true;
        case Kind::Append:
            if (!text.empty()) {
                auto entries = entriesOf(person, field->list);
                entries.push_back(entryWith(field->member, text));
                person.setList(field->list, entries);
            }
            return true;
        case Kind::Typed:
        case Kind::Nickname:
            if (!text.empty())
                putTypedEntry(person, *field, typedEntryWith(*field, text, entryType));
            return true;
        case Kind::NameFamily:
            return writeFamily(person, fields::kNames, &BVContact::setName, name, text, entryType);
        case Kind::ImFamily:
            return writeFamily(person, fields::kImClients, &BVContact::setIMClients, name, text,
                               entryType);
        case Kind::OrganizationFamily:
            return writeFamily(person, fields::kOrganizations, &BVContact::setOrganization, name,
                               text, entryType);
        case Kind::AddressFamily:
            return writeFamily(person, fields::kAddresses, &BVContact::setAddress, name, text,
                               entryType);
        case Kind::WholeList:  // no save stores one: refused above
        case Kind::BodyType:
            break;
    }
    return false;
}

// A family setter works on a copy of the person's list, which is stored back
// only when the setter changed it.
template <class Entry>
bool BVContact::writeFamily(Person& person, std::string_view list, FamilySetter<Entry> setter,
                            const std::string& name, const std::string& value,
                            const std::optional<std::string>& type) {
    std::vector<Entry> entries = person.list<Entry>(list);
    if (!(this->*setter)(entries, name, value, type)) return false;
    person.setList(list, entries);
    return true;
}

// Birthdays and event dates. A text no date pattern reads is refused and
// leaves the person as it was.
bool BVContact::setDateField(Person& person, const std::string& name, const std::string& value,
                             const std::optional<std::string>& type) {
    const Field& field = *fieldNamed(text::lowercase(name));
    if (value.empty()) {
        if (field.kind == Kind::Birthday) person.removeValue(field.list);
        return true;
    }
    const auto date = contacts::parsedDate(value);
    if (!date) {
        lastError()->setErrorWithText(std::string(adapter_errors::kInvalidDateMessage),
                                      adapter_errors::kInvalidDate, name);
        return false;
    }
    if (field.kind == Kind::Birthday) {
        person.setList(field.list, std::vector{entryWith(field.member, date->json())});
    } else {
        putTypedEntry(person, field, typedEntryWith(field, date->json(), type));
    }
    return true;
}

std::optional<std::string> BVContact::getFieldData(const Person& person, const std::string& name,
                                                   const std::optional<std::string>& optType) {
    lastError()->clearError();
    if (!hasService()) return answers::error();
    const Field* field = fieldNamed(text::lowercase(name));
    const std::optional<std::string> type = contacts::typeArgument(optType);
    if (!field || field->name == "biography") {
        lastError()->setErrorWithText(std::string(adapter_errors::kInvalidFieldNameMessage),
                                      adapter_errors::kInvalidFieldName, name);
        return answers::error();
    }
    switch (field->kind) {
        case Kind::Etag:
            return person.etag();
        case Kind::ResourceName:
            return person.resourceName();
        case Kind::DomainMembership:
            for (const people::Membership& membership : person.memberships()) {
                if (const auto domain = membership.domainMembership())
                    return domain->inViewerDomain().value_or(false) ? "true" : "false";
            }
            return "";
        case Kind::GroupMembership: {
            std::vector<std::string> ids;
            for (const people::Membership& membership : person.memberships()) {
                const auto group = membership.contactGroupMembership();
                if (group && group->contactGroupId()) ids.push_back(*group->contactGroupId());
            }
            return contacts::joinedLines(ids);
        }
        case Kind::WholeList:
        case Kind::Biography:
        case Kind::BodyType:
        case Kind::ReplaceOne:
        case Kind::Append:
            return firstEntryText(person, *field);
        case Kind::Birthday: {
            const auto entries = entriesOf(person, field->list);
            return entries.empty() ? "" : dateMemberText(entries.front(), field->member);
        }
        case Kind::Typed:
        case Kind::TypedDate:
        case Kind::Nickname:
            return typedText(person, *field, type);
        case Kind::NameFamily:
            return getName(heldList<people::Name>(person, fields::kNames), name, type);
        case Kind::ImFamily:
            return getIMClients(heldList<people::ImClient>(person, fields::kImClients), name, type);
        case Kind::OrganizationFamily:
            return getOrganization(heldList<people::Organization>(person, fields::kOrganizations),
                                   name, type);
        case Kind::AddressFamily:
            return getAddress(heldList<people::Address>(person, fields::kAddresses), name, type);
    }
    return answers::error();
}

}  // namespace brisvane
