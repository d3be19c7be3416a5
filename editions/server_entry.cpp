// Entry point of the server bundle, BrisvaneServer.fmx64.
#include "common/edition.h"
#include "editions/strings_tables.h"
#include "plugin/entry.h"

// The server bundle's entry point: every call the host makes comes through here.
extern "C" void FMExternCallProc(FMX_ExternCallPtr pb) {
    static constexpr const brisvane::plugin::StringsTable* kTables[] = {
        &brisvane::editions::kServerStrings};
    // Each call goes to the shared handler, tagged as the server edition and given only the server
    // strings table.
    brisvane::plugin::externCallProc(pb, brisvane::editions::kServerEdition, kTables);
}
