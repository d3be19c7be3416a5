// Entry point of the desktop bundle, Brisvane.fmx64.
#include "common/edition.h"
#include "editions/strings_tables.h"
#include "plugin/entry.h"

extern "C" void FMExternCallProc(FMX_ExternCallPtr pb) {
    static constexpr const brisvane::plugin::StringsTable* kTables[] = {
        &brisvane::editions::kDesktopStrings};
    // Each host call is handed to the shared core together with the desktop edition and the one
    // strings table built for it.
    brisvane::plugin::externCallProc(pb, brisvane::editions::kDesktopEdition, kTables);
}
