/*
 * Defines the process-wide globals, all empty at load. currentEdition and engine check them before
 * dereferencing, so a call that comes too early raises instead of reading null.
 */
#include "plugin/plugin_state.h"

#include <stdexcept>

namespace brisvane::plugin {

FMX_ExternCallPtr gFMX_ExternCallPtr = nullptr;
std::shared_ptr<BVFuncs> m_objFuncs;
std::unique_ptr<PluginLogger> m_pl;
Bundle gBundle;

const editions::Edition& currentEdition() {
    if (!gBundle.edition) throw std::logic_error("the host has sent no message yet");
    return *gBundle.edition;
}

BVFuncs& engine() {
    if (!m_objFuncs) throw std::logic_error("the plug-in has not been initialised");
    return *m_objFuncs;
}

}  // namespace brisvane::plugin
