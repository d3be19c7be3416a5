// People's answers as the contacts adapter reads them: any JSON document
// taken by the conversion as a person, a contact group or a list of either;
// every person field read under every type and written back, every group
// property read. Nothing a document holds may crash a read or a write, and
// every text read is UTF-8.
#include "fuzz/fuzz_environment.h"
#include "fuzz/view_fuzzing.h"
#include "platform/rest/people.h"
#include "services/contacts/bv_contact.h"

using namespace brisvane;
namespace people = rest::people;

namespace {

// Each name is read under every type in kTypes and then written, in readAndWriteEveryField; the
// members of a connections list are read only with no type. Names are all lowercase, and the last
// entry matches none of the others, so every pass also meets a name the adapter does not know.
constexpr const char* kPersonFields[] = {"addresscity",
                                         "addresscountry",
                                         "addresscountrycode",
                                         "addressextended",
                                         "addressformatted",
                                         "addressformattedvalue",
                                         "addresspobox",
                                         "addresspostalcode",
                                         "addressregion",
                                         "addressstate",
                                         "addressstreet",
                                         "addresszip",
                                         "agerange",
                                         "ageranges",
                                         "biography",
                                         "birthday",
                                         "body",
                                         "bodytype",
                                         "braggingrights",
                                         "contactgroupmembership",
                                         "displayname",
                                         "displaynamelastfirst",
                                         "domainmembership",
                                         "emailaddress",
                                         "etag",
                                         "eventdate",
                                         "familyname",
                                         "gender",
                                         "givenname",
                                         "id",
                                         "imprimary",
                                         "improtocol",
                                         "improtocolformatted",
                                         "imusername",
                                         "interests",
                                         "locales",
                                         "middlename",
                                         "nickname",
                                         "occupation",
                                         "organizationdepartment",
                                         "organizationdomain",
                                         "organizationenddate",
                                         "organizationiscurrent",
                                         "organizationjobdescription",
                                         "organizationlocation",
                                         "organizationname",
                                         "organizationstartdate",
                                         "organizationsymbol",
                                         "organizationtitle",
                                         "phonenumber",
                                         "photourl",
                                         "prefix",
                                         "relation",
                                         "relationshipinterest",
                                         "relationshipstatus",
                                         "residences",
                                         "resourcename",
                                         "skill",
                                         "suffix",
                                         "tagline",
                                         "url",
                                         "userdefined",
                                         "no-such-field"};

// Each group, alone or from a list, has every one of these names read through getFolderProperty.
// As with the person fields, the last entry matches none of the others.
constexpr const char* kGroupProperties[] = {"etag",
                                            "id",
                                            "resourcename",
                                            "formattedname",
                                            "grouptype",
                                            "membercount",
                                            "memberresourcenames",
                                            "metadatadeleted",
                                            "deleted",
                                            "metadataupdatetime",
                                            "updated",
                                            "name",
                                            "no-such-property"};

// offlineAdapter keeps one static adapter for each adapter type, so BVContact::init runs on the
// first call only and every later input reuses that instance. Anything the adapter keeps therefore
// carries over from one input to the next.
BVContact& adapter() {
    return fuzz::offlineAdapter<BVContact>([] { return BVContact::init(); });
}

// Any property text that comes back must be UTF-8, and an absent one passes. The result of
// memberResourceNames is dropped: the call is there only so that the accessor runs on whatever
// shape the group's JSON has.
void readGroup(const people::ContactGroup& group) {
    for (const char* name : kGroupProperties)
        fuzz::requireText(adapter().getFolderProperty(group, name));
    group.memberResourceNames();
}

}  // namespace

// libFuzzer calls this once, before the first input. Fixing the locale and zone here makes any
// text that depends on them come out the same on every run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFixedLocaleAndZone();
    return 0;
}

// The same JSON is tried as each of five views in turn, and each conversion that refuses it is
// skipped, so one input can pass through several branches. A lone person gets the full read and
// write under every type, while the members of a list are only read with no type.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<rest::Json> json = fuzz::parsedAnswer(data, size);
    // Input that is not JSON reaches no view and ends the run at once.
    if (!json) return 0;
    if (const auto person = fuzz::convertedAs<people::Person>(*json))
        fuzz::readAndWriteEveryField(adapter(), *person, kPersonFields);
    if (const auto group = fuzz::convertedAs<people::ContactGroup>(*json)) readGroup(*group);
    if (const auto groups = fuzz::convertedAs<people::ListContactGroupsResponse>(*json)) {
        for (const auto& group : groups->contactGroups()) readGroup(group);
    }
    if (const auto connections = fuzz::convertedAs<people::ListConnectionsResponse>(*json)) {
        for (const auto& person : connections->connections())
            fuzz::readEveryField(adapter(), person, kPersonFields);
    }
    if (const auto batch = fuzz::convertedAs<people::GetPeopleResponse>(*json)) {
        // The person of each batch response is fetched and dropped, only to check that the
        // accessor survives any response shape.
        for (const auto& response : batch->responses()) response.person();
    }
    return 0;
}
