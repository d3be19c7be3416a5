#include "editions/shared_strings.h"
#include "editions/strings_tables.h"

namespace brisvane::editions {
namespace {

// What only the server edition says; the rest of the table is shared.
constexpr StringEntry kServerEntries[] = {
    {"ZORV 128", "Brisvane Server"},
    {"ZORV 129",
     "Brisvane Server 1.0.1.3: Gmail, Google Calendar, Google Contacts and Google Tasks in "
     "FileMaker Server scripts, signed in with a session string."},
    // The plug-in identifier, then the option flags the host reads: none set.
    {"ZORV 131", "ZORV1nnnnnn"},
    {"ZORV 354",
     "Switches the trace log on or off (yes, true or 1 switches it on); the log is "
     "/Library/FileMaker Server/Logs/LogFile.txt."},
    {"ZORV 400",
     "Refused on the server, which has no browser to sign in with: returns !!ERROR!!; sign in "
     "with ZORV_LoadSession instead."},
    {"ZORV 402",
     "Signs in from a session string made by ZORV_SaveSession, the one way to sign in on the "
     "server, which then renews the access token by itself; returns 0 on success."},
    {"ZORV 406",
     "Starts a walk over the folders of a type (mail labels, calendar calendars, contact groups, "
     "task lists) and returns the first folder's ID, or END when there is none; the server sees "
     "only the first page of folders the service returns."},
    {"ZORV 409",
     "Returns the number of records in the current folder, or, with no folder open, the number "
     "that ZORV_GetAllRecords listed; the server counts only the first page of results the "
     "service returns."},
    {"ZORV 413",
     "Lists the records of the current folder, narrowed by the active filter, and returns the "
     "first record's ID, or END when there is none; the server lists only the first page of "
     "results the service returns."},
    {"ZORV 427",
     "Detaches the folder and record functions from the Google services and returns 0; the "
     "session loaded by ZORV_LoadSession stays in memory until another is loaded."},
    {"ZORV 436",
     "Lists every record of a type (mail, calendar or event, contact, task) without a folder, "
     "narrowed by the active filter, and returns the first record's ID, or END when there is "
     "none; the server lists only the first page of results the service returns."},
};

constexpr std::span<const StringEntry> kServerParts[] = {kServerEntries, kSharedDescriptions,
                                                         kFunctionPrototypes};

}  // namespace

constinit const plugin::StringsTable kServerStrings{"ZORVStringsServer", kServerParts};

}  // namespace brisvane::editions
