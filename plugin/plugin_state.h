// The plug-in core's process-wide references.
#pragma once

#include <memory>
#include <span>

#include "common/edition.h"
#include "common/plugin_logger.h"
#include "engine/bv_funcs.h"
#include "fmx/fmplugin.h"
#include "plugin/strings_table.h"

namespace brisvane::plugin {

// The host's call block of the current message; replaced on every message.
extern FMX_ExternCallPtr gFMX_ExternCallPtr;
// The one engine: replaced at every initialise, kept through shut-down.
extern std::shared_ptr<BVFuncs> m_objFuncs;
// The trace log, or none while logging is off.
extern std::unique_ptr<PluginLogger> m_pl;

// Which bundle the host is talking to: its edition and the strings tables
// compiled into it. Set with the call block on every message.
struct Bundle {
    const editions::Edition* edition = nullptr;
    std::span<const StringsTable* const> tables;
};
extern Bundle gBundle;

// Both raise std::logic_error when the host has not initialised the plug-in.
const editions::Edition& currentEdition();
BVFuncs& engine();

}  // namespace brisvane::plugin
