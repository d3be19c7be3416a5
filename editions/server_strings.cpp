/*
 * Builds the server bundle's strings table, registered as ZORVStringsServer, from three parts in
 * order: the server's own entries, then the shared descriptions, then the shared function
 * prototypes. The server entries cover the bundle's name and description, its identifier string,
 * and the logging, sign-in and sign-out descriptions that read differently on a server. The
 * logging description splices in the platform's log folder at compile time.
 */
#include "editions/server_log_folder.h"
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
     "Switches the trace log on or off (yes, true or 1 switches it on); the log "
     "is " BRISVANE_SERVER_LOG_FOLDER "/LogFile.txt."},
    {"ZORV 400",
     "Refused on the server, which has no browser to sign in with: returns !!ERROR!!; sign in "
     "with ZORV_LoadSession instead."},
    {"ZORV 402",
     "Signs in from a session string made by ZORV_SaveSession, the one way to sign in on the "
     "server, which then renews the access token by itself; returns 0 on success."},
    {"ZORV 427",
     "Signs out: forgets the session loaded by ZORV_LoadSession and its access token, so no "
     "request is sent until another is loaded, and returns 0."},
};

constexpr std::span<const StringEntry> kServerParts[] = {kServerEntries, kSharedDescriptions,
                                                         kFunctionPrototypes};

}  // namespace

// constinit makes the table constant-initialised, so it is already complete before the host makes
// its first call.
constinit const plugin::StringsTable kServerStrings{"ZORVStringsServer", kServerParts};

}  // namespace brisvane::editions
