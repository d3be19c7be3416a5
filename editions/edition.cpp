/*
 * Fixes the values that set the two bundles apart: the host kinds each serves, its strings table,
 * versions, log places and request form. The desktop edition keeps the default awaited form.
 */
#include "common/edition.h"

#include "editions/server_log_folder.h"
#include "fmx/fmplugin.h"

namespace brisvane::editions {

const Edition kDesktopEdition{
    .lowestHostKind = FMX_APP_DEVELOPER,
    .highestHostKind = FMX_APP_RUNTIME,
    .stringsTableName = "ZORVStrings",
    .shortVersion = "1.0.1.3",
    .longVersion = "Brisvane 1.0.1.3",
    .loggerName = "BRISVANE",
    .logSetPath = "~/Desktop/QRVN/BRISVANE/LogFile.txt",
    .defaultLogBase = "~/Desktop",
};

// The highest kind is 255, the top of uint8_t, so every kind from FMX_APP_SERVER up is accepted.
const Edition kServerEdition{
    .lowestHostKind = FMX_APP_SERVER,
    .highestHostKind = 255,
    .stringsTableName = "ZORVStringsServer",
    .shortVersion = "1.0.1.3",
    .longVersion = "Brisvane Server 1.0.1.3",
    .loggerName = "BRISVANE",
    .logSetPath = BRISVANE_SERVER_LOG_FOLDER "/LogFile.txt",
    .defaultLogBase = BRISVANE_SERVER_LOG_FOLDER,
    .requestForm = RequestForm::sessionBearer,
};

}  // namespace brisvane::editions
