#include "plugin/entry.h"

#include <cstdint>

#include "platform/http/client.h"
#include "platform/syslog/syslog.h"
#include "plugin/function_table.h"
#include "plugin/host_strings.h"
#include "plugin/plugin_state.h"

namespace brisvane::plugin {
namespace {

constexpr int16_t kLowestHostVersion = 50;
constexpr int16_t kHighestHostVersion = 255;

int64_t initialise(const FMX_CallBlock& pb) noexcept {
    if (pb.interfaceVersion < kLowestHostVersion || pb.interfaceVersion > kHighestHostVersion) {
        return FMX_INIT_REFUSED;
    }
    if (!currentEdition().acceptsHostKind(static_cast<uint8_t>(pb.param1))) return FMX_INIT_REFUSED;
    try {
        registerAllFunctions();
        PluginInit();
        return FMX_INIT_OK;
    } catch (...) {
        // A refused plug-in is unloaded: no handler of it may stay registered.
        unregisterAllFunctions();
        return FMX_INIT_REFUSED;
    }
}

void shutDown() noexcept {
    unregisterAllFunctions();
    try {
        PluginShutdown();
    } catch (...) {
    }
}

void getString(const FMX_CallBlock& pb) noexcept {
    auto* buffer = reinterpret_cast<uint16_t*>(static_cast<uintptr_t>(pb.result));
    try {
        Do_GetString(static_cast<uint8_t>(pb.param1), pb.param2, pb.param3, buffer);
    } catch (...) {
    }
}

}  // namespace

void externCallProc(FMX_ExternCallPtr pb, const editions::Edition& edition,
                    std::span<const StringsTable* const> tables) noexcept {
    gFMX_ExternCallPtr = pb;
    gBundle = Bundle{&edition, tables};
    if (!pb) return;
    switch (pb->message) {
        case FMX_MSG_INIT:
            pb->result = initialise(*pb);
            break;
        case FMX_MSG_SHUTDOWN:
            shutDown();
            break;
        case FMX_MSG_GET_STRING:
            getString(*pb);
            break;
        default:
            break;
    }
}

void PluginInit() {
    systemlog::syslogLine("About to init BVFuncs");
    m_objFuncs = BVFuncs::init();
    m_objFuncs->useRequestForm(currentEdition().requestForm);
    systemlog::syslogLine("Got to this point!");
    // A logger left on by an earlier initialise is ended, not leaked.
    m_pl.reset();
}

void PluginShutdown() {
    m_pl.reset();
    // A refresh or other request still in flight would otherwise outlive the
    // plug-in, holding its authorization and callbacks.
    http::Client::forCurrentThread().cancelAll();
}

}  // namespace brisvane::plugin
