// The external functions and script steps one host has registered, and which
// host's registry the registration calls reach right now.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brisvane_host/host.hpp"
#include "fmx/fmplugin.h"

namespace brisvane::host::sdk {

struct RegisteredFunction {
    FunctionEntry entry;
    FMX_ExternalFunc handler = nullptr;
};

struct RegisteredStep {
    ScriptStepEntry entry;
    FMX_ExternalFunc handler = nullptr;
};

class Registry {
public:
    // Registering a plug-in identifier and ID again replaces the entry.
    void addFunction(RegisteredFunction function);
    void addStep(RegisteredStep step);
    // Removing an absent entry does nothing.
    void removeFunction(const std::string& pluginId, int16_t id);
    void removeStep(const std::string& pluginId, int16_t id);

    std::optional<RegisteredFunction> findFunction(std::string_view name) const;
    std::optional<RegisteredFunction> findFunction(int16_t id) const;
    std::optional<RegisteredStep> findStep(std::string_view name) const;

    std::vector<FunctionEntry> functionEntries() const;
    std::vector<ScriptStepEntry> stepEntries() const;

private:
    // Keyed by function ID first, so listings come in ascending ID.
    using Key = std::pair<int16_t, std::string>;
    std::map<Key, RegisteredFunction> functions_;
    std::map<Key, RegisteredStep> steps_;
};

// The registry of the host whose bundle is handling a message on this thread;
// registration calls reach it. Throws CallFailure outside any message.
Registry& currentRegistry();

// Makes `registry` current for the life of the scope.
class CurrentRegistryScope {
public:
    explicit CurrentRegistryScope(Registry& registry);
    ~CurrentRegistryScope();
    CurrentRegistryScope(const CurrentRegistryScope&) = delete;
    CurrentRegistryScope& operator=(const CurrentRegistryScope&) = delete;

private:
    Registry* previous_;
};

}  // namespace brisvane::host::sdk
