// The errors the cursor, field and filter functions report themselves, as
// FileMaker reads them back with ZORV_GetLastError: each code with its
// message and the label of the operation that set it; argument counts the
// handlers refuse; and the trace a new record writes while logging is on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

// gtest takes ownership of the environment. The pointer is kept only so that the registration runs
// during static initialisation, before the tests.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

using Call = std::vector<std::string>;

// Builds the text that errorText is expected to return. Message and Code are always present;
// Extended appears only for a non-empty label. For example ("No folder currently opened.", -16007,
// "NewFolder") gives "Message: No folder currently opened.\r\nCode: -16007\r\nExtended:
// NewFolder", while "" ends the record after the code.
std::string errorRecord(const std::string& message, int code, const std::string& extended) {
    std::string text = "Message: " + message + "\r\nCode: " + std::to_string(code);
    if (!extended.empty()) text += "\r\nExtended: " + extended;
    return text;
}

class CursorErrorsTest : public SignedInFunctionTest {
protected:
    // Splits a Call into its front, the function name, and the rest, its arguments, so that each
    // case can be written as one list.
    std::string run(const Call& call) {
        return callWith(call.front(), {call.begin() + 1, call.end()});
    }
};

TEST_F(CursorErrorsTest, BeforeSignInEveryOperationNamesItself) {
    // Every operation is refused with -16001 and its own label, and the emulator receives no
    // request at all.
    reinitialise();  // a new engine, no session loaded
    const std::string notSignedIn =
        "System not authenticated. Please authenticate with Google before proceeding.";
    struct Case {
        Call call;
        const char* label;
    };
    // Each row is one function with valid-looking arguments and the label its error record must
    // carry.
    const Case cases[] = {
        {{"ZORV_GetFirstFolder", "mail"}, "GetFirstFolder"},
        {{"ZORV_GetNextFolder"}, "GetNextFolder"},
        {{"ZORV_OpenFolder", "INBOX", "mail"}, "OpenFolder"},
        {{"ZORV_GetRecordCount"}, "GetRecordCount"},
        {{"ZORV_GetFolderProperty", "name"}, "GetFolderProperty"},
        {{"ZORV_ClearDeletedRecords"}, "ClearDeletedRecords"},
        {{"ZORV_NewFolder", "Archive"}, "NewFolder"},
        {{"ZORV_GetAllRecords", "mail"}, "GetAllRecords"},
        {{"ZORV_GetFirstRecord"}, "GetFirstRecord"},
        {{"ZORV_GetNextRecord"}, "GetNextRecord"},
        {{"ZORV_OpenRecord", "m1", "mail"}, "OpenRecord"},
        {{"ZORV_NewRecord", "task"}, "NewRecord"},
        {{"ZORV_DeleteRecord", "m1", "no"}, "DeleteRecord"},
        {{"ZORV_SaveRecord"}, "SaveRecord"},
        {{"ZORV_SetFieldValue", "subject", "Hi"}, "SetFieldValue"},
        {{"ZORV_GetFieldValue", "subject"}, "GetFieldValue"},
        {{"ZORV_FilterByField", "from", "ann"}, "FilterByField"},
        {{"ZORV_FilterByLastModified", "12/31/2024"}, "FilterByLastModified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(run(c.call), "!!ERROR!!");
        EXPECT_EQ(errorText(), errorRecord(notSignedIn, -16001, c.label));
    }
    EXPECT_THAT(google_.requests(), ::testing::IsEmpty());
}

TEST_F(CursorErrorsTest, EachCheckSetsItsCodeAndLabel) {
    // The message gives OpenRecord a real ID, so the "drive" and empty-type refusals come from the
    // type, not from an unknown ID.
    const std::string id = google_.gmail().addMessage(mailOn(3, "Hello"), {"INBOX"});
    const Call openInbox{"ZORV_OpenFolder", "INBOX", "mail"};
    struct Case {
        std::vector<Call> before;
        Call call;
        std::string answer;
        std::string error;
    };
    const std::string noFolder = "No folder currently opened.";
    const std::string noRecord = "No record currently opened.";
    const std::string badFolderType = "Invalid folder type specified.";
    const std::string badRecordType = "Invalid record type specified.";
    const std::string cannotFilter = "Cannot apply filter for this folder type.";
    // before holds the setup steps whose answers are ignored, call is the function under test, and
    // answer and error are what it must return and leave behind.
    const Case cases[] = {
        // -16003: nothing opened, or a type no adapter serves.
        {{},
         {"ZORV_OpenFolder", "Label_404", "mail"},
         "!!ERROR!!",
         errorRecord("Invalid folder ID specified.", -16003, "OpenFolder")},
        {{},
         {"ZORV_OpenFolder", "INBOX", "drive"},
         "!!ERROR!!",
         errorRecord("Invalid folder ID specified.", -16003, "OpenFolder")},
        {{},
         {"ZORV_OpenRecord", id, "drive"},
         "!!ERROR!!",
         errorRecord("Invalid record ID specified.", -16003, "OpenRecord")},
        // -16004: a type that is empty, or not one a list takes.
        {{},
         {"ZORV_OpenFolder", "INBOX", ""},
         "!!ERROR!!",
         errorRecord("Folder type cannot be empty or blank.", -16004, "OpenFolder")},
        {{},
         {"ZORV_OpenRecord", id, ""},
         "!!ERROR!!",
         errorRecord("Record type cannot be empty or blank.", -16004, "OpenRecord")},
        {{},
         {"ZORV_GetAllRecords", ""},
         "!!ERROR!!",
         errorRecord("Record type cannot be empty or blank.", -16004, "GetAllRecords")},
        {{},
         {"ZORV_GetAllRecords", "drive"},
         "!!ERROR!!",
         errorRecord("Record type cannot be empty or blank.", -16004, "GetAllRecords")},
        // -16007: nothing current yet.
        {{},
         {"ZORV_GetNextFolder"},
         "!!ERROR!!",
         errorRecord("No folders acquired or GetFirstFolder not called.", -16007, "GetNextFolder")},
        {{}, {"ZORV_GetRecordCount"}, "!!ERROR!!", errorRecord(noFolder, -16007, "GetRecordCount")},
        {{},
         {"ZORV_GetFolderProperty", "name"},
         "!!ERROR!!",
         errorRecord(noFolder, -16007, "GetFolderProperty")},
        {{},
         {"ZORV_ClearDeletedRecords"},
         "!!ERROR!!",
         errorRecord(noFolder, -16007, "ClearDeletedRecords")},
        {{},
         {"ZORV_NewFolder", "Archive"},
         "!!ERROR!!",
         errorRecord(noFolder, -16007, "NewFolder")},
        {{}, {"ZORV_GetFirstRecord"}, "!!ERROR!!", errorRecord(noFolder, -16007, "GetFirstRecord")},
        {{}, {"ZORV_NewRecord"}, "!!ERROR!!", errorRecord(noFolder, -16007, "NewRecord")},
        {{openInbox},
         {"ZORV_SaveRecord"},
         "!!ERROR!!",
         errorRecord(noRecord, -16007, "SaveRecord")},
        {{openInbox},
         {"ZORV_SetFieldValue", "subject", "Hi"},
         "!!ERROR!!",
         errorRecord(noRecord, -16007, "SetFieldValue")},
        {{openInbox},
         {"ZORV_GetFieldValue", "subject"},
         "!!ERROR!!",
         errorRecord(noRecord, -16007, "GetFieldValue")},
        // -16011: a folder or record type the operation does not serve.
        {{},
         {"ZORV_GetFirstFolder", "event"},
         "!!ERROR!!",
         errorRecord("Invalid folder type specified", -16011, "GetFirstFolder")},
        {{},
         {"ZORV_GetFirstFolder", ""},
         "!!ERROR!!",
         errorRecord("Invalid folder type specified", -16011, "GetFirstFolder")},
        {{}, {"ZORV_GetNextRecord"}, "!!ERROR!!", errorRecord(badFolderType, -16011, "")},
        {{openInbox},
         {"ZORV_NewRecord", "Drive"},
         "!!ERROR!!",
         errorRecord(badRecordType, -16011, "drive")},
        // After a refused "drive" record, a record current before stays so
        // under that type; with none current the operation finds no record.
        {{openInbox, {"ZORV_NewRecord", "drive"}},
         {"ZORV_SaveRecord"},
         "!!ERROR!!",
         errorRecord(noRecord, -16007, "SaveRecord")},
        {{openInbox, {"ZORV_NewRecord", "drive"}},
         {"ZORV_GetFieldValue", "subject"},
         "!!ERROR!!",
         errorRecord(noRecord, -16007, "GetFieldValue")},
        {{openInbox, {"ZORV_NewRecord", "drive"}},
         {"ZORV_SetFieldValue", "subject", "Hi"},
         "!!ERROR!!",
         errorRecord(noRecord, -16007, "SetFieldValue")},
        {{openInbox, {"ZORV_GetFirstRecord"}, {"ZORV_NewRecord", "drive"}},
         {"ZORV_SaveRecord"},
         "!!ERROR!!",
         errorRecord(badRecordType, -16011, "drive")},
        {{openInbox, {"ZORV_GetFirstRecord"}, {"ZORV_NewRecord", "drive"}},
         {"ZORV_GetFieldValue", "subject"},
         "!!ERROR!!",
         errorRecord(badRecordType, -16011, "drive")},
        {{openInbox, {"ZORV_GetFirstRecord"}, {"ZORV_NewRecord", "drive"}},
         {"ZORV_SetFieldValue", "subject", "Hi"},
         "!!ERROR!!",
         errorRecord(badRecordType, -16011, "drive")},
        // -4 and 0: filters.
        {{openInbox},
         {"ZORV_FilterByLastModified", "yesterday"},
         "!!ERROR!!",
         errorRecord("Invalid timestamp provided. Please verify the format of the timestamp.", -4,
                     "FilterByLastModified")},
        {{},
         {"ZORV_FilterByField", "from", "ann"},
         "!!ERROR!!",
         errorRecord(cannotFilter, 0, "FilterByField")},
        {{},
         {"ZORV_FilterByLastModified", "12/31/2024"},
         "!!ERROR!!",
         errorRecord(cannotFilter, 0, "FilterByLastModified")},
    };
    for (const Case& c : cases) {
        // The trace names the function and its first argument, e.g. "ZORV_OpenFolder(Label_404)",
        // since several cases share a function.
        SCOPED_TRACE(c.call.front() + "(" + (c.call.size() > 1 ? c.call[1] : "") + ")");
        // Each case starts from a new engine with the demo session loaded. The current folder, the
        // current record and a refused record type therefore cannot carry over from an earlier
        // case.
        reinitialise();
        ASSERT_EQ(loadSession(demoSession()), "0");
        // The setup answers are not checked. Some steps, like NewRecord("drive"), are meant to
        // fail.
        for (const Call& step : c.before) run(step);
        EXPECT_EQ(run(c.call), c.answer);
        EXPECT_EQ(errorText(), c.error);
    }
}

class ArgumentCounts : public CursorErrorsTest,
                       public ::testing::WithParamInterface<const EditionCase*> {
protected:
    // Each instantiation runs the fixture against the edition it is given as its parameter.
    const EditionCase& edition() const override { return *GetParam(); }
};

// ZORV_DeleteRecord and ZORV_SetFieldValue are registered with a minimum of
// one argument, so the host passes one on: the call fails, and the record
// names the argument missing. A count outside the registration never reaches
// an operation and leaves the record as it was. Nothing is sent either way.
TEST_P(ArgumentCounts, OneArgumentNamesTheMissingOneOtherCountsLeaveTheRecordAlone) {
    // A real message ID, so that a DeleteRecord with its arguments complete would have something
    // to act on.
    const std::string id = google_.gmail().addMessage(mailOn(3, "Hello"), {"INBOX"});
    // GetNextFolder without GetFirstFolder is refused with -16007. This puts a known record in
    // place, and before keeps its text.
    ASSERT_EQ(call("ZORV_GetNextFolder"), "!!ERROR!!");  // a record to keep or replace
    const std::string before = errorText();
    google_.clearRequests();
    struct Case {
        Call call;
        std::string error;  // the record afterwards
    };
    const Case cases[] = {
        {{"ZORV_DeleteRecord", id},
         errorRecord("No permanent parameter specified.", -16008, "DeleteRecord")},
        {{"ZORV_SetFieldValue", "subject"},
         errorRecord("No fieldData parameter specified.", -16008, "SetFieldValue")},
        {{"ZORV_DeleteRecord"}, before},
        {{"ZORV_DeleteRecord", id, "no", "more"}, before},
        {{"ZORV_SetFieldValue"}, before},
        {{"ZORV_SetFieldValue", "subject", "Hi", "text", "more"}, before},
    };
    for (const Case& c : cases) {
        // The trace shows the function and its argument count, the call's size less the name.
        SCOPED_TRACE(c.call.front() + " with " + std::to_string(c.call.size() - 1));
        // The known record is restored before every case. A case that must leave the record alone
        // is then checked against before, not against what an earlier case left.
        ASSERT_EQ(call("ZORV_GetNextFolder"), "!!ERROR!!");
        EXPECT_EQ(run(c.call), "!!ERROR!!");
        EXPECT_EQ(errorText(), c.error);
    }
    // No case, whether refused by the host or by the operation, may send any request.
    EXPECT_THAT(google_.requests(), ::testing::IsEmpty());
}

// Runs the argument-count test once per edition, naming each run after EditionCase::name.
INSTANTIATE_TEST_SUITE_P(Editions, ArgumentCounts, ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

// The trace log's lines of one traced function, without time stamps and
// indentation.
std::vector<std::string> tracedLines(const std::string& path, const std::string& function) {
    // A log line is a "dd-dd-dd dd:dd:dd" stamp, one or more tabs of indentation, then the text
    // kept in group 1. Lines that do not match are skipped.
    static const std::regex line(R"(\d\d-\d\d-\d\d \d\d:\d\d:\d\d\t+(.*))");
    std::vector<std::string> texts;
    bool inside = false;
    for (const std::string& text : fileLines(path)) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        // inside is set before the push and cleared after it, so both the ENTER and EXIT lines are
        // kept. Every block for the function in the file is collected, one after another.
        if (m[1] == "FUNCTION ENTER: " + function) inside = true;
        if (inside) texts.push_back(m[1]);
        if (m[1] == "FUNCTION EXIT: " + function) inside = false;
    }
    return texts;
}

// Each case shows that newRecord's checks stop at the first failure. Without a session the trace
// ends after the authentication check, and with no folder after it as well. With a folder open,
// the module is set, and creating the record reports the refused type.
TEST_F(CursorErrorsTest, NewRecordWritesItsTraceWhileLoggingIsOn) {
    const std::string logPath =
        std::string(std::getenv("HOME")) + "/Desktop/QRVN/BRISVANE/LogFile.txt";
    struct Case {
        const char* what;
        std::vector<Call> before;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"not signed in",
         {},
         {"FUNCTION ENTER: newRecord", "Checking if plugin is authenticated",
          "Returning Plugin is not authenticated.", "FUNCTION EXIT: newRecord"}},
        {"no folder",
         {{"ZORV_LoadSession", demoSession()}},
         {"FUNCTION ENTER: newRecord", "Checking if plugin is authenticated",
          "Returning No folder currently opened.", "FUNCTION EXIT: newRecord"}},
        {"refused module",
         {{"ZORV_LoadSession", demoSession()}, {"ZORV_OpenFolder", "INBOX", "mail"}},
         {"FUNCTION ENTER: newRecord", "Checking if plugin is authenticated",
          "Checking if module had been specified", "Module specified, setting type",
          "Creating new record", "Error!", "Invalid record type specified.",
          "FUNCTION EXIT: newRecord"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reinitialise();
        // The log is removed first. Otherwise tracedLines would also collect the newRecord blocks
        // written by earlier cases.
        std::filesystem::remove(logPath);
        for (const Call& step : c.before) run(step);
        // Logging is on only around the NewRecord call and is switched off right after. The final
        // check then runs with logging off.
        ASSERT_EQ(call("ZORV_LogSet", {"1"}), "0");
        EXPECT_EQ(call("ZORV_NewRecord", {"drive"}), "!!ERROR!!");
        ASSERT_EQ(call("ZORV_LogSet", {"0"}), "0");
        EXPECT_EQ(tracedLines(logPath, "newRecord"), c.lines);
    }

    // Logging off: nothing is written.
    std::filesystem::remove(logPath);
    call("ZORV_NewRecord", {"drive"});
    // After logging is turned off and the file is deleted, a NewRecord must not create the log
    // file again.
    EXPECT_FALSE(std::filesystem::exists(logPath));
}

}  // namespace
}  // namespace brisvane::testing
