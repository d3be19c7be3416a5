// The work of a bundle's entry point: every host message arrives here with
// the bundle's edition and the strings tables compiled into it.
#pragma once

#include <span>

#include "common/edition.h"
#include "fmx/fmplugin.h"
#include "plugin/strings_table.h"

namespace brisvane::plugin {

// Initialise (0), shut down (4) and get string (7); any other message is
// ignored. Nothing raised inside reaches the host: an initialise that fails
// answers -1 and leaves no function registered.
void externCallProc(FMX_ExternCallPtr pb, const editions::Edition& edition,
                    std::span<const StringsTable* const> tables) noexcept;

// Creates a new engine in place of the old one and ends the trace log.
void PluginInit();
// Ends the trace log; the engine stays.
void PluginShutdown();

}  // namespace brisvane::plugin
