// Every person field by name: written and read back, the type that picks an
// entry, the rules for empty values, and the names that are refused.
#include "tests/contacts/contacts_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;

using ContactFieldsTest = ContactsTest;

using Type = std::optional<std::string>;

// The texts of one member of each entry of a person's list.
std::vector<std::string> listed(const Person& person, const char* list, const char* member) {
    std::vector<std::string> texts;
    for (const Json& entry : person.json().value(list, Json::array()))
        texts.push_back(entry.value(member, "<none>"));
    return texts;
}

// One row writes name, value and type on a fresh person, then reads readAs under readType;
// expected is the read text, which can differ from what was written: dates are reformatted,
// booleans normalised, and addressstate/addressregion and addresszip/addresspostalcode read each
// other.
struct RoundTrip {
    const char* name;
    const char* value;
    Type type;
    const char* readAs;  // the name it is read under
    // Its case can differ from the written type ("work" written, "WORK" read), so the rows also
    // check that types match regardless of case.
    Type readType;
    // Shows that output formats differ by field: "12/31/1980" reads "12-31-1980" with any time
    // dropped, while "03/01/2019" as a start date reads "3/1/2019" unpadded; "  +0yes" is primary
    // "true" but "yes" is not a current organization.
    const char* expected;
};

// Each field written once on a new person, then read back.
const RoundTrip kRoundTrips[] = {
    {"etag", "\"e1\"", {}, "ETag", {}, "\"e1\""},
    {"body", "Met at the fair.", "TEXT_PLAIN", "body", {}, "Met at the fair."},
    {"body", "Met at the fair.", "TEXT_PLAIN", "bodytype", {}, "TEXT_PLAIN"},
    {"Biography", "A short life.", {}, "body", {}, "A short life."},
    {"birthday", "12/31/1980", {}, "birthday", {}, "12-31-1980"},
    {"birthday", "12-31-1980 11:30 PM", {}, "birthday", {}, "12-31-1980"},
    {"occupation", "Pilot", {}, "occupation", {}, "Pilot"},
    {"gender", "female", {}, "gender", {}, "female"},
    {"interests", "chess", {}, "interests", {}, "chess"},
    {"locales", "en-GB", {}, "locales", {}, "en-GB"},
    {"EmailAddress", "ann@work.example", "work", "emailaddress", "WORK", "ann@work.example"},
    {"phonenumber", "+1 415-555-0132", "mobile", "phonenumber", "Mobile", "+1 415-555-0132"},
    {"url", "https://ann.example", "blog", "url", "blog", "https://ann.example"},
    {"eventdate", "06/19/2010", "anniversary", "eventdate", "anniversary", "06-19-2010"},
    {"nickname", "Annie", {}, "nickname", "default", "Annie"},
    {"relation", "Luis García", "spouse", "relation", "spouse", "Luis García"},
    {"userdefined", "42", "Shoe size", "userdefined", "shoe size", "42"},
    {"displayname", "Ann Smith", {}, "displayname", {}, "Ann Smith"},
    {"displaynamelastfirst", "Smith, Ann", {}, "displaynamelastfirst", {}, "Smith, Ann"},
    {"familyname", "Smith", {}, "familyname", {}, "Smith"},
    {"GivenName", "Ann", {}, "givenname", {}, "Ann"},
    {"prefix", "Dr.", {}, "prefix", {}, "Dr."},
    {"suffix", "Jr.", {}, "suffix", {}, "Jr."},
    {"middlename", "Elena", {}, "middlename", {}, "Elena"},
    {"improtocol", "xmpp", "home", "improtocol", "HOME", "xmpp"},
    {"improtocolformatted", "XMPP", "home", "improtocolformatted", "home", "XMPP"},
    {"imusername", "ann@jabber.example", "home", "imusername", "home", "ann@jabber.example"},
    {"imprimary", "  +0yes", "home", "imprimary", "home", "true"},
    {"imprimary", "no", "home", "imprimary", "home", "false"},
    {"organizationname", "Northwind", "work", "organizationname", "Work", "Northwind"},
    {"organizationiscurrent", "TRUE", "work", "organizationiscurrent", "work", "true"},
    {"organizationiscurrent", "yes", "work", "organizationiscurrent", "work", "false"},
    {"organizationdepartment", "Operations", "work", "organizationdepartment", "work",
     "Operations"},
    {"organizationdomain", "northwind.example", "work", "organizationdomain", "work",
     "northwind.example"},
    {"organizationjobdescription", "Ships things", "work", "organizationjobdescription", "work",
     "Ships things"},
    {"organizationlocation", "Pier 3", "work", "organizationlocation", "work", "Pier 3"},
    {"organizationsymbol", "NWT", "work", "organizationsymbol", "work", "NWT"},
    {"organizationtitle", "Head of Logistics", "work", "organizationtitle", "work",
     "Head of Logistics"},
    {"organizationstartdate", "03/01/2019", "work", "organizationstartdate", "work", "3/1/2019"},
    {"organizationenddate", "02-28-2021", "work", "organizationenddate", "work", "2/28/2021"},
    {"addressstreet", "1452 Valencia Street", "home", "addressstreet", "Home",
     "1452 Valencia Street"},
    {"addressextended", "Apt 3", "home", "addressextended", "home", "Apt 3"},
    {"addresscity", "San Francisco", "home", "addresscity", "home", "San Francisco"},
    {"addressstate", "CA", "home", "addressregion", "home", "CA"},
    {"addressregion", "CA", "home", "addressstate", "home", "CA"},
    {"addresszip", "94110", "home", "addresspostalcode", "home", "94110"},
    {"addresspostalcode", "94110", "home", "addresszip", "home", "94110"},
    {"addresscountry", "United States", "home", "addresscountry", "home", "United States"},
    {"addresscountrycode", "US", "home", "addresscountrycode", "home", "US"},
    {"addresspobox", "PO Box 88", "home", "addresspobox", "home", "PO Box 88"},
};

// Each row gets its own empty Person, so no row can see a list left behind by an earlier one.
TEST_F(ContactFieldsTest, EveryFieldReadsBackWhatWasWritten) {
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.readAs);
        Person person;
        // The name is matched regardless of case, as "EmailAddress" and "GivenName" show, and
        // success must leave the error record clear.
        EXPECT_TRUE(contacts_->setFieldData(person, c.name, c.value, c.type));
        expectClear(error());
        EXPECT_EQ(contacts_->getFieldData(person, c.readAs, c.readType), c.expected);
        expectClear(error());
    }
    // Reads and writes work only on the Person's JSON, so the whole table must send no request to
    // the emulator.
    EXPECT_TRUE(google_.requests().empty());
}

// The demo's full person, as the service answers it.
Person maria() {
    // The untyped entries are placed on purpose: the first nickname, first phone, second address,
    // first organization and first IM client carry no type, and the tests below use them to show
    // how each family matches untyped entries.
    return Person(Json{
        {"resourceName", "people/c7000000000001000003"},
        {"etag", "%EgMBAgM="},
        {"names", {{{"givenName", "María"}, {"familyName", "García"}}}},
        {"nicknames", {{{"value", "Mari"}}, {{"value", "La Jefa"}, {"type", "work"}}}},
        {"emailAddresses",
         {{{"value", "maria.garcia@example.com"}, {"type", "home"}},
          {{"value", "m.garcia@northwind.example"}, {"type", "work"}}}},
        {"phoneNumbers",
         {{{"value", "+1 415-555-0100"}}, {{"value", "(415) 555-0198"}, {"type", "home"}}}},
        {"addresses",
         {{{"type", "home"}, {"city", "San Francisco"}},
          {{"city", "Oakland"}, {"streetAddress", "200 Harbor Drive"}}}},
        {"organizations",
         {{{"name", "Northwind Traders"}, {"current", true}},
          {{"type", "home"}, {"name", "Home office"}},
          {{"type", "home"},
           {"name", "Garden club"},
           {"startDate", {{"year", 2012}, {"month", 9}}}}}},
        {"imClients",
         {{{"username", "untyped"}},
          {{"username", "maria.g"}, {"type", "home"}, {"metadata", {{"primary", true}}}},
          {{"username", "mg2"}, {"type", "Work"}}}},
        {"events",
         {{{"type", "anniversary"}, {"date", {{"year", 2010}, {"month", 6}, {"day", 19}}}}}},
        {"memberships",
         {{{"contactGroupMembership", {{"contactGroupId", "myContacts"}}}},
          {{"domainMembership", {{"inViewerDomain", true}}}},
          {{"contactGroupMembership", {{"contactGroupId", "2f6a19c49e3779b1"}}}}}},
    });
}

TEST_F(ContactFieldsTest, TheTypePicksTheEntryRead) {
    // Const because reads never change the person.
    const Person person = maria();
    struct Case {
        const char* name;
        Type type;
        // "" means the list was searched and held no match; nullopt is kept for the few fields
        // that have no value at all.
        std::optional<std::string> expected;
    };
    // Worked case: organizationstartdate/home takes the last home organization, Garden club, whose
    // date has year 2012 and month 9 but no day, so it reads "9/0/2012", where a birthday would
    // count the missing day as 1; nickname/work reads the untyped "Mari" because it comes first,
    // not the "work" one.
    const Case cases[] = {
        {"emailaddress", "work", "m.garcia@northwind.example"},
        {"emailaddress", "HOME", "maria.garcia@example.com"},
        {"emailaddress", "other", ""},
        // An entry without a type answers for any type.
        {"phonenumber", "mobile", "+1 415-555-0100"},
        {"nickname", "DEFAULT", "Mari"},
        {"nickname", "work", "Mari"},
        {"eventdate", "anniversary", "06-19-2010"},
        {"eventdate", "birthday", ""},
        // Addresses: an untyped one is the work address.
        {"addresscity", "work", "Oakland"},
        {"addressstreet", "Work", "200 Harbor Drive"},
        {"addresscity", "home", "San Francisco"},
        {"addresscity", "other", ""},
        // Organizations: the last of the type; an untyped one is the work one.
        {"organizationname", "home", "Garden club"},
        {"organizationname", "work", "Northwind Traders"},
        {"organizationiscurrent", "work", "true"},
        {"organizationstartdate", "home", "9/0/2012"},
        {"organizationenddate", "home", ""},
        // IM clients: the last of exactly that type; an untyped one never.
        {"imusername", "work", "mg2"},
        {"imprimary", "home", "true"},
        {"imprimary", "work", "false"},
        {"imusername", "other", ""},
        {"imusername", {}, ""},
        // Memberships, in list order.
        {"contactgroupmembership", {}, "myContacts\n2f6a19c49e3779b1"},
        {"domainmembership", {}, "true"},
        {"Id", {}, "people/c7000000000001000003"},
        {"resourcename", {}, "people/c7000000000001000003"},
        {"etag", {}, "%EgMBAgM="},
        // Lists the person does not hold.
        {"skill", {}, ""},
        {"body", {}, ""},
        {"userdefined", "anything", ""},
    };
    for (const Case& c : cases) {
        // value_or labels the untyped cases in the failure trace.
        SCOPED_TRACE(std::string(c.name) + "/" + c.type.value_or("<none>"));
        EXPECT_EQ(contacts_->getFieldData(person, c.name, c.type), c.expected);
        expectClear(error());
    }
}

// A birthday may lack its year (or any part): the part counts as 1.
TEST_F(ContactFieldsTest, BirthdaysShowEveryPartTheyHold) {
    struct Case {
        Json date;
        const char* expected;
    };
    // Trace: month 3 and day 14 with no year gives year 1, printed with four digits, so
    // "03-14-0001"; an empty date gives "01-01-0001".
    const Case cases[] = {
        {{{"year", 1984}, {"month", 7}, {"day", 12}}, "07-12-1984"},
        {{{"month", 3}, {"day", 14}}, "03-14-0001"},
        {{{"year", 2000}}, "01-01-2000"},
        {Json::object(), "01-01-0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case is a person whose only list is one birthday entry holding the date.
        const Person person(Json{{"birthdays", {{{"date", c.date}}}}});
        EXPECT_EQ(contacts_->getFieldData(person, "birthday", std::nullopt), c.expected);
    }
    // A birthday entry without a date reads "".
    const Person undated(Json{{"birthdays", {{{"text", "in spring"}}}}});
    // Here the list exists but its entry has only text, and that also reads "".
    EXPECT_EQ(contacts_->getFieldData(undated, "birthday", std::nullopt), "");
    EXPECT_EQ(contacts_->getFieldData(Person(), "birthday", std::nullopt), "");
}

// Absent etag and resource name read as nullopt, while absent name parts and memberships read "",
// so callers can tell the two apart.
TEST_F(ContactFieldsTest, AbsentEtagAndResourceNameHaveNoValue) {
    const Person person;
    EXPECT_EQ(contacts_->getFieldData(person, "etag", std::nullopt), std::nullopt);
    EXPECT_EQ(contacts_->getFieldData(person, "id", std::nullopt), std::nullopt);
    EXPECT_EQ(contacts_->getFieldData(person, "givenname", std::nullopt), "");
    EXPECT_EQ(contacts_->getFieldData(person, "contactgroupmembership", std::nullopt), "");
    EXPECT_EQ(contacts_->getFieldData(person, "domainmembership", std::nullopt), "");
}

TEST_F(ContactFieldsTest, ATypedWriteReplacesTheEntryOfItsTypeAndGoesLast) {
    Person person = maria();
    // Name and type both match regardless of case: the old "work" entry is removed and the new one
    // is appended with the type as spelled, so the list becomes home, then Work.
    EXPECT_TRUE(contacts_->setFieldData(person, "EMAILADDRESS", "new@work.example", "Work"));
    EXPECT_THAT(listed(person, "emailAddresses", "type"), ElementsAre("home", "Work"));
    EXPECT_THAT(listed(person, "emailAddresses", "value"),
                ElementsAre("maria.garcia@example.com", "new@work.example"));

    // An untyped entry gives way to any type.
    EXPECT_TRUE(contacts_->setFieldData(person, "phonenumber", "+1 000", "mobile"));
    EXPECT_THAT(listed(person, "phoneNumbers", "value"), ElementsAre("(415) 555-0198", "+1 000"));

    // User-defined fields are keyed by the type.
    EXPECT_TRUE(contacts_->setFieldData(person, "userdefined", "42", "Shoe size"));
    EXPECT_TRUE(contacts_->setFieldData(person, "userdefined", "M", "Shirt"));
    EXPECT_TRUE(contacts_->setFieldData(person, "userdefined", "43", "shoe SIZE"));
    EXPECT_THAT(listed(person, "userDefined", "key"), ElementsAre("Shirt", "shoe SIZE"));
    // A third spelling of the key still finds the value written last.
    EXPECT_EQ(contacts_->getFieldData(person, "userdefined", "Shoe Size"), "43");
}

TEST_F(ContactFieldsTest, EmptyValuesRemoveWholeListsAndLeaveOthers) {
    Person person = maria();
    // These three calls create birthday, biography and interest lists so the snapshot below holds
    // something for each loop to remove.
    contacts_->setFieldData(person, "birthday", "07/12/1984", std::nullopt);
    contacts_->setFieldData(person, "body", "Bio", std::nullopt);
    contacts_->setFieldData(person, "interests", "chess", std::nullopt);
    const Json before = person.json();

    // Writing "" or no value under any of these names, with type work, returns true yet leaves the
    // JSON equal to the snapshot, even though Maria has a work e-mail address.
    for (const char* name : {"emailaddress", "phonenumber", "url", "eventdate", "nickname",
                             "relation", "userdefined", "occupation", "interests", "locales"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(contacts_->setFieldData(person, name, "", "work"));
        EXPECT_TRUE(contacts_->setFieldData(person, name, std::nullopt, "work"));
        EXPECT_EQ(person.json(), before);
    }
    // Birthday and body are handled differently: an empty write succeeds and removes the value,
    // checked both by reading and, below, by the lists being gone.
    for (const char* name : {"birthday", "body"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(contacts_->setFieldData(person, name, "", std::nullopt));
        EXPECT_EQ(contacts_->getFieldData(person, name, std::nullopt), "");
    }
    EXPECT_FALSE(person.has("birthdays"));
    EXPECT_FALSE(person.has("biographies"));
    // etag and the parts of a family take "" as a value.
    EXPECT_TRUE(contacts_->setFieldData(person, "etag", "", std::nullopt));
    EXPECT_EQ(person.etag(), "");
    EXPECT_TRUE(contacts_->setFieldData(person, "givenname", "", std::nullopt));
    // The given name is written into the first names entry.
    EXPECT_EQ(person.names().front().givenName(), "");
}

TEST_F(ContactFieldsTest, ReplaceOneKeepsTheLastValueAppendKeepsEvery) {
    Person person;
    // The second occupation write replaces the first, leaving only "Sailor".
    contacts_->setFieldData(person, "occupation", "Pilot", std::nullopt);
    contacts_->setFieldData(person, "occupation", "Sailor", std::nullopt);
    // Interests append, so both stay in write order.
    contacts_->setFieldData(person, "interests", "chess", std::nullopt);
    contacts_->setFieldData(person, "interests", "go", std::nullopt);
    EXPECT_THAT(listed(person, "occupations", "value"), ElementsAre("Sailor"));
    EXPECT_THAT(listed(person, "interests", "value"), ElementsAre("chess", "go"));
    // A read of interests returns the first entry, not the one written last.
    EXPECT_EQ(contacts_->getFieldData(person, "interests", std::nullopt), "chess");
}

TEST_F(ContactFieldsTest, AddressPartsRebuildTheFormattedValue) {
    struct Case {
        const char* what;
        // Parts are written in order, each with type "home", so they all land in one address
        // entry.
        std::vector<std::pair<const char*, const char*>> parts;
        const char* formatted;
    };
    // Traces: street alone gives "1 Main St\n" with an empty second line; city alone gives
    // "\nOslo"; street with city, state and zip gives "1 Main St\nSpringfield, IL 62701"; an empty
    // extended address adds no line.
    const Case cases[] = {
        {"street only", {{"addressstreet", "1 Main St"}}, "1 Main St\n"},
        {"street and city line",
         {{"addressstreet", "1 Main St"},
          {"addresscity", "Springfield"},
          {"addressstate", "IL"},
          {"addresszip", "62701"}},
         "1 Main St\nSpringfield, IL 62701"},
        {"with an extended address",
         {{"addressstreet", "1 Main St"}, {"addressextended", "Suite 5"}, {"addresscity", "Oslo"}},
         "1 Main St\nSuite 5\nOslo"},
        {"an empty extended address adds no line",
         {{"addressstreet", "1 Main St"}, {"addressextended", ""}, {"addresscity", "Oslo"}},
         "1 Main St\nOslo"},
        {"country, code and box are not part of it",
         {{"addresscity", "Oslo"},
          {"addresscountry", "Norway"},
          {"addresscountrycode", "NO"},
          {"addresspobox", "Box 1"}},
         "\nOslo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Person person;
        for (const auto& [name, value] : c.parts)
            ASSERT_TRUE(contacts_->setFieldData(person, name, value, "home"));
        // ASSERT stops the case before indexing [0] when the parts did not share one entry.
        ASSERT_EQ(person.json()["addresses"].size(), 1u);
        EXPECT_EQ(person.json()["addresses"][0]["type"], "home");
        EXPECT_EQ(person.json()["addresses"][0]["formattedValue"], c.formatted);
    }
}

TEST_F(ContactFieldsTest, FamilyWritesMoveTheirEntryToTheEnd) {
    Person person = maria();
    // The untyped address counts as the work one.
    contacts_->setFieldData(person, "addresscity", "Berkeley", "work");
    EXPECT_THAT(listed(person, "addresses", "city"), ElementsAre("San Francisco", "Berkeley"));
    // The home entry is rewritten and moved after Berkeley.
    contacts_->setFieldData(person, "addresscity", "Daly City", "home");
    EXPECT_THAT(listed(person, "addresses", "city"), ElementsAre("Berkeley", "Daly City"));
    // No vacation entry exists, so a new one is appended with that type.
    contacts_->setFieldData(person, "addresscity", "Paris", "vacation");
    EXPECT_THAT(listed(person, "addresses", "type"), ElementsAre("<none>", "home", "vacation"));

    // The first organization of the type, or an untyped one, is written.
    contacts_->setFieldData(person, "organizationtitle", "Owner", "home");
    EXPECT_THAT(listed(person, "organizations", "name"),
                ElementsAre("Home office", "Garden club", "Northwind Traders"));
    EXPECT_EQ(person.json()["organizations"][2]["title"], "Owner");

    // The untyped client comes first, so it takes the write ahead of maria.g: its username becomes
    // new.home and it moves last, still with no type; reads, by contrast, never use an untyped
    // client.
    contacts_->setFieldData(person, "imusername", "new.home", "HOME");
    EXPECT_THAT(listed(person, "imClients", "username"), ElementsAre("maria.g", "mg2", "new.home"));
    // The client written last still has no type, so it takes any.
    contacts_->setFieldData(person, "imprimary", "1", "chat");
    ASSERT_EQ(person.json()["imClients"].size(), 3u);
    // The exact entry shows that neither write added a type key.
    EXPECT_EQ(person.json()["imClients"][2],
              Json({{"username", "new.home"}, {"metadata", {{"primary", true}}}}));
}

TEST_F(ContactFieldsTest, DatesNoPatternReadsAreRefusedAndChangeNothing) {
    for (const char* name : {"birthday", "EventDate", "organizationstartdate"}) {
        SCOPED_TRACE(name);
        Person person = maria();
        const Json before = person.json();
        // Dotted day-first text matches no accepted pattern, so each name fails with code -4 and
        // the field name, and a fresh Maria per name shows nothing changed.
        EXPECT_FALSE(contacts_->setFieldData(person, name, "31.12.1980", "work"));
        expectError(error(), "Invalid date time format specified.", -4, name);
        EXPECT_EQ(person.json(), before);
    }
}

TEST_F(ContactFieldsTest, ReadOnlyAndUnknownNamesAreRefused) {
    Person person = maria();
    const Json before = person.json();
    struct Case {
        const char* name;
        const char* message;
        int32_t code;
    };
    // Two wordings share -16013: "This field is read-only." for ids and memberships, "Field is
    // read-only." for lists; bodytype reads but cannot be written, and "given name" shows that
    // names are matched only without regard to case, not spacing.
    const Case writes[] = {
        {"Id", "This field is read-only.", -16013},
        {"resourcename", "This field is read-only.", -16013},
        {"domainMembership", "This field is read-only.", -16013},
        {"contactgroupmembership", "This field is read-only.", -16013},
        // Lists no save stores: Google's update cannot name them, and a
        // create keeps no more than an update.
        {"ageRange", "Field is read-only.", -16013},
        {"ageranges", "Field is read-only.", -16013},
        {"braggingRights", "Field is read-only.", -16013},
        {"relationshipinterest", "Field is read-only.", -16013},
        {"relationshipstatus", "Field is read-only.", -16013},
        {"residences", "Field is read-only.", -16013},
        {"Skill", "Field is read-only.", -16013},
        {"tagline", "Field is read-only.", -16013},
        {"photoUrl", "Field is read-only.", -16013},
        {"bodytype", "Invalid field name specified.", -16014},
        {"addressformatted", "Invalid field name specified.", -16014},
        {"addressformattedvalue", "Invalid field name specified.", -16014},
        {"given name", "Invalid field name specified.", -16014},
    };
    for (const Case& c : writes) {
        SCOPED_TRACE(c.name);
        // A refused write must leave the JSON equal to the snapshot.
        EXPECT_FALSE(contacts_->setFieldData(person, c.name, "x", "home"));
        expectError(error(), c.message, c.code, c.name);
        EXPECT_EQ(person.json(), before);
    }
    // "biography" is refused on read even though "Biography" is accepted as a write name in
    // kRoundTrips.
    const Case reads[] = {
        {"biography", "Invalid field name specified.", -16014},
        {"nosuchfield", "Invalid field name specified.", -16014},
        // Refused by the address family, which words it without a full stop.
        {"AddressFormatted", "Invalid field name specified", -16014},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(c.name);
        // A failed read answers the text "!!ERROR!!", not nullopt.
        EXPECT_EQ(contacts_->getFieldData(person, c.name, "home"), "!!ERROR!!");
        expectError(error(), c.message, c.code, c.name);
    }
    // Without an address of the type there is nothing to refuse.
    EXPECT_EQ(contacts_->getFieldData(person, "addressformattedvalue", "other"), "");
    expectClear(error());
}

TEST_F(ContactFieldsTest, FieldsNeedAService) {
    // Without a service both directions fail with -16003 before touching the person.
    contacts_->setService(nullptr);
    Person person;
    EXPECT_FALSE(contacts_->setFieldData(person, "givenname", "Ann", std::nullopt));
    expectError(error(), kNoService, -16003);
    // The failed write left the person an empty object.
    EXPECT_EQ(person.json(), Json::object());
    EXPECT_EQ(contacts_->getFieldData(person, "givenname", std::nullopt), "!!ERROR!!");
    expectError(error(), kNoService, -16003);
}

}  // namespace
}  // namespace brisvane::testing
