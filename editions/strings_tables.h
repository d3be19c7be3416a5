// The strings table of each bundle. Each is compiled into its own bundle only.
#pragma once

#include "plugin/strings_table.h"

namespace brisvane::editions {

extern const plugin::StringsTable kDesktopStrings;  // "ZORVStrings"
extern const plugin::StringsTable kServerStrings;   // "ZORVStringsServer"

}  // namespace brisvane::editions
