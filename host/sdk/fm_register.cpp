// Registration calls: they reach the registry of the host whose bundle is
// handling a message right now, and fail outside any message.
#include "host/sdk/call_guard.h"
#include "host/sdk/objects.h"
#include "host/sdk/registry.h"
#include "platform/text/utf.h"

using brisvane::host::FunctionEntry;
using brisvane::host::ScriptStepEntry;
using brisvane::host::sdk::currentRegistry;
using brisvane::host::sdk::guarded;
using brisvane::host::sdk::RegisteredFunction;
using brisvane::host::sdk::RegisteredStep;
using brisvane::host::sdk::require;

namespace {

// A null text throws CallFailure, which the calling guard reports as code 2.
std::string utf8Of(const FMX_TextObj* text) {
    return brisvane::text::utf16ToUtf8(require(text)->units);
}

// Lets the plain and Ex registrations share one path; only description may be null.
struct FunctionTexts {
    const FMX_TextObj* name;
    const FMX_TextObj* prototype;
    const FMX_TextObj* description;  // null when registered without one
};

// Every text, the plug-in ID and the handler are read inside the call that builds the registry
// argument. A missing one therefore throws before addFunction runs, and nothing is registered.
int16_t registerFunction(const FMX_QuadCharObj* pluginId, int16_t functionId, FunctionTexts texts,
                         int16_t minArgs, int16_t maxArgs, uint32_t flags,
                         FMX_ExternalFunc handler) {
    FunctionEntry entry;
    entry.id = functionId;
    entry.name = utf8Of(texts.name);
    entry.prototype = utf8Of(texts.prototype);
    // Without a description, the entry's description stays as constructed.
    if (texts.description) entry.description = utf8Of(texts.description);
    entry.minArgs = minArgs;
    entry.maxArgs = maxArgs;
    entry.flags = flags;
    entry.pluginId = require(pluginId)->code;
    currentRegistry().addFunction(RegisteredFunction{std::move(entry), require(handler)});
    return 0;
}

}  // namespace

extern "C" {

int16_t FM_ExprEnv_RegisterExternalFunction(const FMX_QuadCharObj* pluginId, int16_t functionId,
                                            const FMX_TextObj* name, const FMX_TextObj* prototype,
                                            int16_t minArgs, int16_t maxArgs,
                                            uint32_t compatibleFlags, FMX_ExternalFunc handler,
                                            FMX_ErrorRec* err) {
    // The plain form registers with no description.
    return guarded<int16_t>(err, FMX_ERR_GENERAL, [&] {
        return registerFunction(pluginId, functionId, {name, prototype, nullptr}, minArgs, maxArgs,
                                compatibleFlags, handler);
    });
}

int16_t FM_ExprEnv_RegisterExternalFunctionEx(const FMX_QuadCharObj* pluginId, int16_t functionId,
                                              const FMX_TextObj* name, const FMX_TextObj* prototype,
                                              const FMX_TextObj* description, int16_t minArgs,
                                              int16_t maxArgs, uint32_t compatibleFlags,
                                              FMX_ExternalFunc handler, FMX_ErrorRec* err) {
    // Unlike the plain form, the Ex form requires its description: a null one fails the call
    // instead of registering without one.
    return guarded<int16_t>(err, FMX_ERR_GENERAL, [&] {
        return registerFunction(pluginId, functionId, {name, prototype, require(description)},
                                minArgs, maxArgs, compatibleFlags, handler);
    });
}

int16_t FM_ExprEnv_RegisterScriptStep(const FMX_QuadCharObj* pluginId, int16_t functionId,
                                      const FMX_TextObj* name, const FMX_TextObj* definition,
                                      const FMX_TextObj* description, uint32_t compatibleFlags,
                                      FMX_ExternalFunc handler, FMX_ErrorRec* err) {
    // Script steps take the same path as functions, but they store a definition in place of a
    // prototype and argument counts, and every one of their texts is required.
    return guarded<int16_t>(err, FMX_ERR_GENERAL, [&] {
        ScriptStepEntry entry;
        entry.id = functionId;
        entry.name = utf8Of(name);
        entry.definition = utf8Of(definition);
        entry.description = utf8Of(description);
        entry.flags = compatibleFlags;
        entry.pluginId = require(pluginId)->code;
        currentRegistry().addStep(RegisteredStep{std::move(entry), require(handler)});
        return int16_t{0};
    });
}

int16_t FM_ExprEnv_UnRegisterExternalFunction(const FMX_QuadCharObj* pluginId, int16_t functionId,
                                              FMX_ErrorRec* err) {
    return guarded<int16_t>(err, FMX_ERR_GENERAL, [&] {
        // Answers 0 whenever removeFunction returns normally. Only a thrown exception becomes
        // FMX_ERR_GENERAL, or the out-of-memory code for bad_alloc.
        currentRegistry().removeFunction(require(pluginId)->code, functionId);
        return int16_t{0};
    });
}

int16_t FM_ExprEnv_UnRegisterScriptStep(const FMX_QuadCharObj* pluginId, int16_t functionId,
                                        FMX_ErrorRec* err) {
    return guarded<int16_t>(err, FMX_ERR_GENERAL, [&] {
        // Same rule as for functions: only an exception from removeStep fails the call.
        currentRegistry().removeStep(require(pluginId)->code, functionId);
        return int16_t{0};
    });
}

}  // extern "C"
