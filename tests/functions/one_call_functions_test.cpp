// Sending a mail and creating an appointment, a contact or a task in one
// call, through the host as FileMaker calls it: what each request carries,
// what the emulator then holds, and how each answers a refusal, a wait that
// runs out, a missing sign-in and a wrong argument count.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "testing/fake_google/mime_message.h"
#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Json = nlohmann::ordered_json;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

constexpr const char* kSend = "gmail.users.messages.send";
constexpr const char* kEventInsert = "calendar.events.insert";
constexpr const char* kCreatePerson = "people.people.createContact";
constexpr const char* kTaskInsert = "tasks.tasks.insert";

// Fixture over the signed-in host that adds helpers to read back what the emulator recorded. Each
// helper looks only at the last request of a method, so a test checks a call just after making it.
class OneCallFunctionTest : public SignedInFunctionTest {
protected:
    // Passes the seven arguments in the order ZORV_SendMail takes them: to, cc, bcc, subject,
    // body, attachments, format. The subject is always "Greetings". The defaults leave every
    // optional argument empty and make the body "Hello.".
    std::string sendMail(const std::string& to, const std::string& cc = "",
                         const std::string& bcc = "", const std::string& attachments = "",
                         const std::string& format = "", const std::string& body = "Hello.") {
        return callWith("ZORV_SendMail", {to, cc, bcc, "Greetings", body, attachments, format});
    }

    // The mail text of the last send request, as Gmail received it.
    fake::MimePart lastSentMail() {
        // With no send recorded, it answers a default MimePart instead of parsing anything, so the
        // header checks fail instead of throwing.
        const auto sends = google_.requests(kSend);
        if (sends.empty()) return {};
        // The send body carries the whole message as web-safe Base64 in "raw". at() throws if that
        // member is absent, and a failed decode becomes an empty text to parse.
        const Json body = Json::parse(sends.back().body);
        return fake::parseMimeMessage(
            text::webSafeBase64Decode(body.at("raw").get<std::string>()).value_or(""));
    }

    // The JSON body of the last request of the method.
    Json lastBody(const char* methodId) {
        const auto sent = google_.requests(methodId);
        // With no request of the method yet, it answers JSON null, which equals none of the
        // expected bodies.
        if (sent.empty()) return nullptr;
        return Json::parse(sent.back().body);
    }

    // Writes the content under folder_/files/, creating any missing directories, and answers the
    // full path to pass as an attachment. Binary mode keeps "\n" unchanged on every platform.
    std::string writeFile(const std::string& relative, const std::string& content) {
        const std::filesystem::path path = folder_ + "/files/" + relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
};

TEST_F(OneCallFunctionTest, AddressListsAreJoinedAndTheFormatChoosesTheBody) {
    // A nullopt sentCc or sentBcc means the header must be absent. bodyType is the MIME type of
    // the part expected to hold "Hello.".
    struct Case {
        const char* name;
        std::string to, cc, bcc, format;
        std::string sentTo;
        std::optional<std::string> sentCc, sentBcc;
        const char* bodyType;
    };
    const Case cases[] = {
        {"two addresses", "ann@example.com;bob@example.com", "", "", "",
         "ann@example.com, bob@example.com", std::nullopt, std::nullopt, "text/plain"},
        {"a blank after the ;", "ann@example.com; bob@example.com",
         "carl@example.com;dee@example.com", "eve@example.com", "HtMl",
         "ann@example.com,  bob@example.com", "carl@example.com, dee@example.com",
         "eve@example.com", "text/html"},
        {"a lone ;", ";", "carl@example.com", "", "RICH TEXT", "", "carl@example.com", std::nullopt,
         "text/html"},
        {"another format", "ann@example.com", "", "", "markdown", "ann@example.com", std::nullopt,
         std::nullopt, "text/plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sendMail(c.to, c.cc, c.bcc, "", c.format), "0") << errorText();
        EXPECT_EQ(errorText(), kSuccessText);
        const fake::MimePart sent = lastSentMail();
        EXPECT_EQ(sent.header("To"), c.sentTo);
        EXPECT_EQ(sent.header("Cc"), c.sentCc);
        EXPECT_EQ(sent.header("Bcc"), c.sentBcc);
        EXPECT_EQ(sent.header("Subject"), "Greetings");
        // The body is searched one level deep. A multipart part's children are searched, and any
        // other part is checked itself, so both a flat layout and a nested alternative pass.
        bool bodyFound = false;
        for (const fake::MimePart& part : sent.parts) {
            for (const fake::MimePart& inner :
                 part.isMultipart() ? part.parts : std::vector{part}) {
                if (inner.mimeType == c.bodyType &&
                    inner.body.find("Hello.") != std::string::npos) {
                    bodyFound = true;
                }
            }
        }
        EXPECT_TRUE(bodyFound) << "no " << c.bodyType << " body";
    }
    // Requests are never cleared in this test, so four means each case sent exactly once.
    EXPECT_EQ(google_.requestCount(kSend), 4u);
}

// Each attachment path must name a readable file. One bad entry refuses the whole send before
// anything reaches Gmail.
TEST_F(OneCallFunctionTest, AttachmentsByPathAreAllAddedOrNothingIsSent) {
    const std::string report = writeFile("report.txt", "The report.");
    const std::string sheet = writeFile("sheet.csv", "a,b\n1,2\n");
    const std::string otherReport = writeFile("other/report.txt", "Another report.");
    const std::string missing = folder_ + "/files/missing.pdf";
    const std::string missingReport = folder_ + "/files/gone/report.txt";

    struct Case {
        const char* name;
        std::string attachments;
        std::vector<std::pair<std::string, std::string>> attached;  // name, content; empty: refused
    };
    // Attachments are named by the last component of their path. Two paths with one name are both
    // kept, and one path given twice is attached twice. A missing file refuses the send, even one
    // named like an earlier file, and so does the empty entry after a trailing ';'.
    const Case cases[] = {
        {"two files",
         report + ";" + sheet,
         {{"report.txt", "The report."}, {"sheet.csv", "a,b\n1,2\n"}}},
        {"two files of one name",
         report + ";" + otherReport,
         {{"report.txt", "The report."}, {"report.txt", "Another report."}}},
        {"one file twice",
         report + ";" + report,
         {{"report.txt", "The report."}, {"report.txt", "The report."}}},
        {"a missing file", report + ";" + missing, {}},
        {"a missing file named as one before it", report + ";" + missingReport, {}},
        {"a trailing ;", report + ";", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so the zero count below sees only this case's attempt.
        google_.clearRequests();
        const std::string answer = sendMail("ann@example.com", "", "", c.attachments);
        if (c.attached.empty()) {
            EXPECT_EQ(answer, "!!ERROR!!");
            // Only the prefix is fixed, since the Extended part after -400 is not checked.
            EXPECT_THAT(errorText(),
                        StartsWith("Message: Exception sending email.\r\nCode: -400\r\n"
                                   "Extended: "));
            EXPECT_EQ(google_.requestCount(kSend), 0u);
            continue;
        }
        ASSERT_EQ(answer, "0") << errorText();
        std::vector<std::pair<std::string, std::string>> attached;
        // Only parts with a filename count as attachments, so the body part is skipped. The
        // vectors are compared in order, so attachments keep the order in which the argument lists
        // them.
        for (const fake::MimePart& part : lastSentMail().parts) {
            if (!part.filename.empty()) attached.emplace_back(part.filename, part.body);
        }
        EXPECT_EQ(attached, c.attached);
    }
}

TEST_F(OneCallFunctionTest, AnAppointmentIsCreatedWithOrWithoutItsReminder) {
    struct Case {
        const char* reminder;
        bool asked;
    };
    // Any spelling of yes, true, on, y or 1, in any case, asks for a reminder. Everything else
    // asks for none, including empty and "maybe", and then the body has no reminders member at
    // all.
    const Case cases[] = {{"YES", true}, {"true", true}, {"On", true},
                          {"y", true},   {"1", true},    {"false", false},
                          {"no", false}, {"", false},    {"maybe", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reminder);
        const std::string id = callWith("ZORV_CreateAppointment",
                                        {"03/05/2024 10:00 AM", "03/05/2024 11:30 AM", "Review",
                                         "Quarterly numbers", "Room 4", c.reminder});
        ASSERT_NE(id, "!!ERROR!!") << errorText();
        ASSERT_NE(id, "");
        EXPECT_EQ(errorText(), kSuccessText);

        const Json sent = lastBody(kEventInsert);
        // A typed "03/05/2024 10:00 AM" is sent as "2024-03-05T10:00:00Z". The whole object is
        // compared, so no timeZone member may accompany the dateTime.
        EXPECT_EQ(sent["start"], Json({{"dateTime", "2024-03-05T10:00:00Z"}}));
        EXPECT_EQ(sent["end"], Json({{"dateTime", "2024-03-05T11:30:00Z"}}));
        EXPECT_EQ(sent.contains("reminders"), c.asked);
        if (c.asked) {
            EXPECT_EQ(sent["reminders"],
                      Json::parse(
                          R"({"useDefault":false,"overrides":[{"method":"popup","minutes":15}]})"));
        }
        // Checks what the emulator stored for the returned id, not only what was sent.
        const auto held = google_.calendar().event("primary", id);
        ASSERT_TRUE(held);
        EXPECT_EQ((*held)["summary"], "Review");
        EXPECT_EQ((*held)["description"], "Quarterly numbers");
        EXPECT_EQ((*held)["location"], "Room 4");
    }
    // The create asks for no notifications: the last insert carries no sendNotifications
    // parameter.
    EXPECT_EQ(google_.requests(kEventInsert).back().queryValue("sendNotifications"), std::nullopt);
}

// Where SetFieldValue makes a day alone an all-day date, an appointment is
// always timed: the day becomes its midnight.
TEST_F(OneCallFunctionTest, AnAppointmentOfADayAloneIsTimedFromMidnight) {
    // With no time typed, the start and end fall on midnight UTC of each day, giving a one-day
    // span from 03/05 to 03/06.
    const std::string id =
        callWith("ZORV_CreateAppointment", {"03/05/2024", "03/06/2024", "Away", "", "", "no"});
    ASSERT_NE(id, "!!ERROR!!") << errorText();
    const Json sent = lastBody(kEventInsert);
    EXPECT_EQ(sent["start"], Json({{"dateTime", "2024-03-05T00:00:00Z"}}));
    EXPECT_EQ(sent["end"], Json({{"dateTime", "2024-03-06T00:00:00Z"}}));
}

// White space around a date argument, any Unicode counts so (a no-break
// space, as a pasted date has, an ideographic space), is no part of it.
TEST_F(OneCallFunctionTest, WhiteSpaceAroundADateArgumentIsNoPartOfIt) {
    // Both characters take several bytes in UTF-8 (two and three), so they must be trimmed as
    // whole characters, not byte by byte.
    const std::string noBreak = "\u00a0", ideographic = "\u3000";
    const std::string id = callWith("ZORV_CreateAppointment",
                                    {noBreak + "03/05/2024 10:00 AM",
                                     "03/05/2024 11:00 AM" + ideographic, "Call", "", "", "no"});
    ASSERT_NE(id, "!!ERROR!!") << errorText();
    const Json sent = lastBody(kEventInsert);
    EXPECT_EQ(sent["start"], Json({{"dateTime", "2024-03-05T10:00:00Z"}}));
    EXPECT_EQ(sent["end"], Json({{"dateTime", "2024-03-05T11:00:00Z"}}));

    // A trailing tab is trimmed too, and the task keeps the bare date as its due.
    const std::string task = callWith("ZORV_CreateTask", {noBreak + "03/05/2024\t", "Post", ""});
    ASSERT_NE(task, "!!ERROR!!") << errorText();
    EXPECT_EQ(google_.tasks().task("@default", task)->due, "2024-03-05");
}

TEST_F(OneCallFunctionTest, AContactTakesThePhoneBeforeTheEmailAddress) {
    const std::string full =
        callWith("ZORV_CreateContact", {"Ann", "Smith", "Acme", "+1 555 0100", "ann@acme.example",
                                        "https://acme.example", "1 Main St\nSpringfield"});
    ASSERT_THAT(full, StartsWith("people/")) << errorText();
    // ordered_json compares members in order. So the body must list names, organizations,
    // emailAddresses, phoneNumbers, urls, addresses, each entry typed "work" and the address kept
    // with its newline.
    const Json sent = lastBody(kCreatePerson);
    EXPECT_EQ(sent, Json::parse(R"({
        "names": [{"givenName": "Ann", "familyName": "Smith"}],
        "organizations": [{"name": "Acme", "type": "work"}],
        "emailAddresses": [{"value": "ann@acme.example", "type": "work"}],
        "phoneNumbers": [{"value": "+1 555 0100", "type": "work"}],
        "urls": [{"value": "https://acme.example", "type": "work"}],
        "addresses": [{"formattedValue": "1 Main St\nSpringfield", "type": "work"}]})"));
    // The create is sent with no personFields query parameter.
    EXPECT_TRUE(google_.requests(kCreatePerson).back().queryValues("personFields").empty());
    const auto held = google_.people().person(full);
    ASSERT_TRUE(held);
    EXPECT_EQ((*held)["phoneNumbers"][0]["value"], "+1 555 0100");
    EXPECT_EQ((*held)["emailAddresses"][0]["value"], "ann@acme.example");

    // Empty fields are left out entirely. An empty family name leaves only givenName in names.
    const std::string firstOnly = callWith("ZORV_CreateContact", {"Bo", "", "", "", "", "", ""});
    ASSERT_THAT(firstOnly, StartsWith("people/")) << errorText();
    EXPECT_EQ(lastBody(kCreatePerson), Json::parse(R"({"names": [{"givenName": "Bo"}]})"));
}

TEST_F(OneCallFunctionTest, ATaskIsCreatedInTheDefaultList) {
    const std::string id =
        callWith("ZORV_CreateTask", {"03/05/2024", "Water plants", "Balcony too"});
    ASSERT_NE(id, "!!ERROR!!") << errorText();
    // A new task is always sent as needsAction.
    EXPECT_EQ(lastBody(kTaskInsert)["status"], "needsAction");
    // The default list's id may appear percent-encoded or raw in the path, and either passes.
    EXPECT_THAT(google_.requests(kTaskInsert).back().rawPath,
                AnyOf(HasSubstr("/lists/%40default/tasks"), HasSubstr("/lists/@default/tasks")));
    const auto held = google_.tasks().task("@default", id);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->title, "Water plants");
    EXPECT_EQ(held->notes, "Balcony too");
    EXPECT_EQ(held->due, "2024-03-05");
}

// A date argument no pattern reads is refused before anything is sent, and
// the refusal names the argument; an empty one keeps its own refusal.
class OneCallDateTest : public OneCallFunctionTest,
                        public ::testing::WithParamInterface<const EditionCase*> {
protected:
    // Takes the edition from the suite parameter, so each case runs against both editions.
    const EditionCase& edition() const override { return *GetParam(); }
};

// ISO dates, two-digit years and words all fail to parse. With "later" and "much later", the
// refusal names Start Date, since the start is read first. With "later" and an empty end, the
// empty-end refusal comes instead, so emptiness is checked before any date is read.
TEST_P(OneCallDateTest, ADateArgumentNoPatternReadsSendsNothing) {
    const std::string invalid =
        "Message: Invalid date time format specified.\r\nCode: -4\r\nExtended: ";
    struct Case {
        const char* function;
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {"ZORV_CreateTask", {"2025-07-18", "Pay rent", ""}, invalid + "Due Date"},
        {"ZORV_CreateTask", {"07-18-25", "Pay rent", ""}, invalid + "Due Date"},
        {"ZORV_CreateTask", {"someday", "Pay rent", ""}, invalid + "Due Date"},
        // White space alone is no empty argument: it is read, and reads as no date.
        {"ZORV_CreateTask", {" \u00a0", "Pay rent", ""}, invalid + "Due Date"},
        {"ZORV_CreateAppointment",
         {"next Tuesday", "03/05/2024 11:30 AM", "Review", "", "", "no"},
         invalid + "Start Date"},
        {"ZORV_CreateAppointment",
         {"2025-07-18T10:00:00Z", "03/05/2024 11:30 AM", "Review", "", "", "no"},
         invalid + "Start Date"},
        {"ZORV_CreateAppointment",
         {"03/05/2024 10:00 AM", "03/05/24 11:30 AM", "Review", "", "", "no"},
         invalid + "End Date"},
        {"ZORV_CreateAppointment",
         {"later", "much later", "Review", "", "", "no"},
         invalid + "Start Date"},
        {"ZORV_CreateAppointment",
         {"later", "", "Review", "", "", "no"},
         "Message: End date cannot be empty.\r\nCode: -4\r\nExtended: CreateEvent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function + (" " + c.args[0] + " " + c.args[1]));
        EXPECT_EQ(callWith(c.function, c.args), "!!ERROR!!");
        EXPECT_EQ(errorText(), c.error);
    }
    // Across all the cases, no create reached the emulator.
    EXPECT_EQ(google_.requestCount(kEventInsert), 0u);
    EXPECT_EQ(google_.requestCount(kTaskInsert), 0u);
}

// Names each instantiation after the edition's name field.
INSTANTIATE_TEST_SUITE_P(Editions, OneCallDateTest, ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

// Registered again in a zone east and a zone west of UTC.
class OneCallTaskDueTest : public OneCallFunctionTest {};

// The time is dropped without any zone shift. "11:30 PM" and "12:15 AM" on 03-05 both give
// 2024-03-05 at midnight UTC, so the typed day holds east and west of UTC. Dashes are read like
// slashes.
TEST_F(OneCallTaskDueTest, TheDueDateIsTheDateTyped) {
    for (const char* typed : {"03/05/2024", "03-05-2024 11:30 PM", "03-05-2024 12:15 AM"}) {
        SCOPED_TRACE(typed);
        const std::string id = callWith("ZORV_CreateTask", {typed, "Pay rent", ""});
        ASSERT_NE(id, "!!ERROR!!") << errorText();
        EXPECT_EQ(lastBody(kTaskInsert)["due"], "2024-03-05T00:00:00.000Z");
        EXPECT_EQ(google_.tasks().task("@default", id)->due, "2024-03-05");
    }
}

// What each create puts on the wire, whole: the body's text as sent, its
// members in order, and every query parameter.
TEST_F(OneCallFunctionTest, EachCreateSendsItsWholeBody) {
    struct Case {
        const char* name;
        const char* function;
        std::vector<std::string> args;
        const char* methodId;
        const char* body;
    };
    // Bodies are compared as exact text. Members come in the order start, end, summary,
    // description, location, reminders; quotes are escaped, and empty texts are left out. A
    // reminder of "0" adds nothing. A task's due carries milliseconds and Z, and its status comes
    // last.
    const Case cases[] = {
        {"an appointment with every text and a reminder",
         "ZORV_CreateAppointment",
         {"03/05/2024 10:00 AM", "03/05/2024 11:30 AM", "Review", "Quarterly \"Q1\"", "Room 4",
          "1"},
         kEventInsert,
         R"({"start":{"dateTime":"2024-03-05T10:00:00Z"},)"
         R"("end":{"dateTime":"2024-03-05T11:30:00Z"},"summary":"Review",)"
         R"("description":"Quarterly \"Q1\"","location":"Room 4",)"
         R"("reminders":{"useDefault":false,"overrides":[{"method":"popup","minutes":15}]}})"},
        {"an appointment with empty texts",
         "ZORV_CreateAppointment",
         {"03/05/2024 10:00 AM", "03/05/2024 11:30 AM", "", "", "", "0"},
         kEventInsert,
         R"({"start":{"dateTime":"2024-03-05T10:00:00Z"},)"
         R"("end":{"dateTime":"2024-03-05T11:30:00Z"}})"},
        {"a contact with a family name and an address",
         "ZORV_CreateContact",
         {"Ann", "Smith", "", "", "ann@acme.example", "", "1 Main St\nSpringfield"},
         kCreatePerson,
         R"({"names":[{"givenName":"Ann","familyName":"Smith"}],)"
         R"("emailAddresses":[{"value":"ann@acme.example","type":"work"}],)"
         R"("addresses":[{"formattedValue":"1 Main St\nSpringfield","type":"work"}]})"},
        {"a task with its texts",
         "ZORV_CreateTask",
         {"03/05/2024", "Pay rent", "By the 5th"},
         kTaskInsert,
         R"({"due":"2024-03-05T00:00:00.000Z","title":"Pay rent","notes":"By the 5th",)"
         R"("status":"needsAction"})"},
        {"a task with empty texts",
         "ZORV_CreateTask",
         {"03/05/2024", "", ""},
         kTaskInsert,
         R"({"due":"2024-03-05T00:00:00.000Z","status":"needsAction"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        google_.clearRequests();
        ASSERT_NE(callWith(c.function, c.args), "!!ERROR!!") << errorText();
        const auto sent = google_.requests(c.methodId);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].body, c.body);
        // The query must be exactly prettyPrint=false, with no other parameter.
        EXPECT_EQ(sent[0].query, (fake::NameValueList{{"prettyPrint", "false"}}));
    }
}

// label is the Extended text that a failing call puts in its record.
struct OneCall {
    const char* function;
    std::vector<std::string> args;
    const char* methodId;
    const char* label;
};

// One valid call per function, shared by the tests below. Their order matters, since
// unansweredAnswers is indexed alongside.
const OneCall kOneCalls[] = {
    {"ZORV_SendMail", {"ann@example.com", "", "", "Hi", "Hello.", "", ""}, kSend, "SendMail"},
    {"ZORV_CreateAppointment",
     {"03/05/2024 10:00 AM", "03/05/2024 11:00 AM", "Review", "", "", "1"},
     kEventInsert,
     "CreateEvent"},
    {"ZORV_CreateContact", {"Ann", "", "", "", "", "", ""}, kCreatePerson, "CreateContact"},
    {"ZORV_CreateTask", {"03/05/2024", "Pay rent", ""}, kTaskInsert, "CreateTask"},
};

TEST_F(OneCallFunctionTest, AnEmptyRequiredArgumentSendsNothing) {
    struct Case {
        const char* function;
        std::vector<std::string> args;
        const char* error;
    };
    // Each refusal ends with the function's label. The appointment's empty start is reported even
    // though its end is empty too.
    const Case cases[] = {
        {"ZORV_SendMail",
         {"", "bob@example.com", "", "Hi", "Hello.", "", ""},
         "Message: To email address cannot be blank or empty.\r\nCode: -4\r\nExtended: SendMail"},
        {"ZORV_CreateAppointment",
         {"", "", "Review", "", "", "1"},
         "Message: Start date cannot be empty.\r\nCode: -4\r\nExtended: CreateEvent"},
        {"ZORV_CreateAppointment",
         {"03/05/2024 10:00 AM", "", "Review", "", "", "1"},
         "Message: End date cannot be empty.\r\nCode: -4\r\nExtended: CreateEvent"},
        {"ZORV_CreateContact",
         {"", "Smith", "Acme", "", "", "", ""},
         "Message: Names cannot be blank.\r\nCode: -4\r\nExtended: CreateContact"},
        {"ZORV_CreateTask",
         {"", "Pay rent", ""},
         "Message: Due date cannot be blank or empty.\r\nCode: -4\r\nExtended: CreateTask"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(callWith(c.function, c.args), "!!ERROR!!");
        EXPECT_EQ(errorText(), c.error);
    }
    // Checked over every method, not just the ones called, so none of the refused calls sent
    // anything.
    for (const OneCall& c : kOneCalls) EXPECT_EQ(google_.requestCount(c.methodId), 0u);
}

TEST_F(OneCallFunctionTest, NotSignedInWinsOverAnEmptyRequiredArgument) {
    // Signs out first, so every call below meets both a missing sign-in and an empty required
    // argument.
    ASSERT_EQ(call("ZORV_Disconnect"), "0");
    for (const OneCall& c : kOneCalls) {
        SCOPED_TRACE(c.function);
        std::vector<std::string> args = c.args;
        // Empties the first argument, which the previous test shows is refused on its own. The
        // sign-in refusal (-16001) comes instead, so sign-in is checked first.
        args[0] = "";
        EXPECT_EQ(callWith(c.function, args), "!!ERROR!!");
        EXPECT_EQ(errorText(), std::string("Message: System not authenticated. Please authenticate "
                                           "to Google before proceeding.\r\nCode: -16001\r\n"
                                           "Extended: ") +
                                   c.label);
        EXPECT_EQ(google_.requestCount(c.methodId), 0u);
    }
}

TEST_F(OneCallFunctionTest, AWrongArgumentCountSendsNothingAndKeepsTheLastError) {
    // Leaves a known record in place, to compare against after the wrong counts.
    ASSERT_EQ(callWith("ZORV_CreateTask", {"", "x", ""}), "!!ERROR!!");
    const std::string previous = errorText();
    for (const OneCall& c : kOneCalls) {
        SCOPED_TRACE(c.function);
        // Each call is tried with one argument fewer and with one more. Both are refused without
        // writing a new record or sending anything.
        std::vector<std::string> fewer(c.args.begin(), c.args.end() - 1);
        std::vector<std::string> more = c.args;
        more.push_back("extra");
        EXPECT_EQ(callWith(c.function, fewer), "!!ERROR!!");
        EXPECT_EQ(callWith(c.function, more), "!!ERROR!!");
        EXPECT_EQ(google_.requestCount(c.methodId), 0u);
        EXPECT_EQ(errorText(), previous);
    }
}

TEST_F(OneCallFunctionTest, ARefusalIsReportedAndAnUnansweredCallAnswersItsEmptyValue) {
    // Indexed like kOneCalls. An unanswered SendMail answers "!!ERROR!!", while each unanswered
    // create answers an empty id.
    const char* unansweredAnswers[] = {"!!ERROR!!", "", "", ""};
    for (size_t i = 0; i < std::size(kOneCalls); ++i) {
        const OneCall& c = kOneCalls[i];
        SCOPED_TRACE(c.function);
        // The fault's status text becomes the Message and its status the Code.
        google_.injectFault(c.methodId, fake::Fault::httpStatus(403, "Insufficient Permission"));
        EXPECT_EQ(callWith(c.function, c.args), "!!ERROR!!");
        EXPECT_THAT(errorText(), StartsWith("Message: Insufficient Permission\r\nCode: 403"));

        // The item may have been made all the same: the answer stays empty,
        // the record says the wait ran out.
        google_.injectFault(c.methodId, fake::Fault::unanswered());
        EXPECT_EQ(callWith(c.function, c.args), unansweredAnswers[i]);
        EXPECT_EQ(errorText(), "Message: The request timed out.\r\nCode: -1001\r\nExtended: " +
                                   std::string(c.label));
        // Neither is sent again: a create may not be repeated.
        EXPECT_EQ(google_.requestCount(c.methodId), 2u);
    }
    // Confirms that every injected fault was consumed by a call.
    EXPECT_TRUE(google_.allFaultsHit());
}

TEST_F(OneCallFunctionTest, TheCursorStaysWhereItWas) {
    // Opens the default task list and then a record in it. Each one-call function below must leave
    // both where they were.
    ASSERT_EQ(call("ZORV_OpenFolder", {"@default", "task"}), "0") << errorText();
    const std::string first = callWith("ZORV_CreateTask", {"03/05/2024", "First", ""});
    ASSERT_EQ(call("ZORV_OpenRecord", {first.c_str(), "task"}), "0") << errorText();
    for (const OneCall& c : kOneCalls) {
        // This includes another ZORV_CreateTask into the very list that is open.
        ASSERT_NE(callWith(c.function, c.args), "!!ERROR!!") << c.function << errorText();
    }
    // The opened record and folder are unchanged after all four calls.
    EXPECT_EQ(call("ZORV_GetFieldValue", {"title"}), "First");
    EXPECT_EQ(call("ZORV_GetFolderProperty", {"id"}), google_.tasks().defaultListId());
}

}  // namespace
}  // namespace brisvane::testing
