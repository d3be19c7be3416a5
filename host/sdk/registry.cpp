/*
 * Keeps the external functions and script steps of one host in two maps keyed by (ID, plug-in
 * identifier), so adding the same pair again replaces the entry and listings come out in ascending
 * ID. Lookups by name walk the whole map and compare ASCII letters without case; the lookup by ID
 * takes whichever plug-in registered that ID first in key order. A thread-local pointer names the
 * registry that registration calls reach; CurrentRegistryScope sets it and puts the previous one
 * back when it ends, so scopes may nest.
 */
#include "host/sdk/registry.h"

#include <algorithm>

#include "host/sdk/call_guard.h"

namespace brisvane::host::sdk {
namespace {

thread_local Registry* tCurrent = nullptr;

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    // Only A to Z are folded; every other byte, non-ASCII letters included, must match exactly,
    // and texts of different lengths never match.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

template <typename Map>
auto findByName(const Map& map, std::string_view name) -> std::optional<typename Map::mapped_type> {
    for (const auto& [key, registered] : map) {
        // With the same name under two keys, the first in key order wins: the lower ID, then the
        // smaller plug-in identifier.
        if (sameNameIgnoringCase(registered.entry.name, name)) return registered;
    }
    return std::nullopt;
}

template <typename Map>
auto entriesOf(const Map& map) {
    std::vector<decltype(map.begin()->second.entry)> entries;
    for (const auto& [key, registered] : map) entries.push_back(registered.entry);
    return entries;
}

}  // namespace

void Registry::addFunction(RegisteredFunction function) {
    Key key{function.entry.id, function.entry.pluginId};
    functions_.insert_or_assign(std::move(key), std::move(function));
}

void Registry::addStep(RegisteredStep step) {
    Key key{step.entry.id, step.entry.pluginId};
    steps_.insert_or_assign(std::move(key), std::move(step));
}

void Registry::removeFunction(const std::string& pluginId, int16_t id) {
    functions_.erase(Key{id, pluginId});
}

void Registry::removeStep(const std::string& pluginId, int16_t id) {
    steps_.erase(Key{id, pluginId});
}

std::optional<RegisteredFunction> Registry::findFunction(std::string_view name) const {
    return findByName(functions_, name);
}

std::optional<RegisteredFunction> Registry::findFunction(int16_t id) const {
    // The empty string sorts before every other identifier, so this lands on the first entry with
    // this ID whatever its plug-in, or past it when the ID is absent.
    const auto found = functions_.lower_bound(Key{id, std::string()});
    // lower_bound may land on the next higher ID, so the ID is checked again.
    if (found == functions_.end() || found->first.first != id) return std::nullopt;
    return found->second;
}

std::optional<RegisteredStep> Registry::findStep(std::string_view name) const {
    return findByName(steps_, name);
}

std::vector<FunctionEntry> Registry::functionEntries() const {
    return entriesOf(functions_);
}

std::vector<ScriptStepEntry> Registry::stepEntries() const {
    return entriesOf(steps_);
}

Registry& currentRegistry() {
    // The pointer is null on a thread that is in no CurrentRegistryScope.
    if (!tCurrent) throw CallFailure("registration outside a host message");
    return *tCurrent;
}

// Saving the old pointer lets an inner scope hand the outer registry back when it ends.
CurrentRegistryScope::CurrentRegistryScope(Registry& registry) : previous_(tCurrent) {
    tCurrent = &registry;
}

CurrentRegistryScope::~CurrentRegistryScope() {
    tCurrent = previous_;
}

}  // namespace brisvane::host::sdk
