#include "editions/shared_strings.h"
#include "editions/strings_tables.h"

namespace brisvane::editions {
namespace {

// What only the desktop edition says; the rest of the table is shared.
constexpr StringEntry kDesktopEntries[] = {
    {"ZORV 128", "Brisvane"},
    {"ZORV 129",
     "Brisvane 1.0.1.3: Gmail, Google Calendar, Google Contacts and Google Tasks in FileMaker "
     "calculations and scripts."},
    // The plug-in identifier, then the option flags the host reads: none set.
    {"ZORV 131", "ZORV1nnnnnn"},
    {"ZORV 354",
     "Switches the trace log on or off (yes, true or 1 switches it on); the log is "
     "Desktop/QRVN/BRISVANE/LogFile.txt in the user's home folder."},
    {"ZORV 400",
     "Signs in to the user's Google account through the default web browser, or silently with "
     "the authorization kept in the keychain, and returns 0 on success."},
    {"ZORV 402",
     "Signs in without a browser from a session string made by ZORV_SaveSession and returns 0 "
     "on success."},
    {"ZORV 427",
     "Signs out of Google, removing the authorization kept in the keychain, and returns 0 on "
     "success."},
};

constexpr std::span<const StringEntry> kDesktopParts[] = {kDesktopEntries, kSharedDescriptions,
                                                          kFunctionPrototypes};

}  // namespace

constinit const plugin::StringsTable kDesktopStrings{"ZORVStrings", kDesktopParts};

}  // namespace brisvane::editions
