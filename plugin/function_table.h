// The plug-in's external functions: IDs, argument counts, handlers and the
// parameters of the script step each one also is, and their registration with
// the host. Names, prototypes and descriptions come from the strings table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fmx/fmplugin.h"

namespace brisvane::plugin {

struct StepParameter {
    enum class Kind { Calc, Bool, List };
    Kind kind = Kind::Calc;
    std::string_view label;
    std::string_view dataType = "Text";             // calc
    bool showInline = true;                         // calc
    std::string_view defaultValue;                  // bool and list
    std::string_view defaultAttribute = "default";  // bool
    std::span<const std::string_view> values;       // list choices
};

struct ExternalFunction {
    int16_t id;
    int16_t minArgs;
    int16_t maxArgs;
    FMX_ExternalFunc handler;
    std::span<const StepParameter> stepParameters;
};

inline constexpr char kPluginId[4] = {'Z', 'O', 'R', 'V'};
inline constexpr uint32_t kCompatibleFlags = 0xFF01;
// Shut-down unregisters every ID of this range, registered or not.
inline constexpr int16_t kFirstUnregisteredId = 148;
inline constexpr int16_t kLastUnregisteredId = 236;

// In registration order.
std::span<const ExternalFunction> functionTable();

// The script step's parameter definition of function `id` ("" for an ID the
// table lacks).
std::string xmlDefinition(int16_t id);
void GetXMLDefinition(int16_t id, FMX_TextObj* text);

// Registers one function (and, on hosts of version 57 and above, its script
// step) with the host of the current call block. Answers the host's answer.
int16_t RegisterFunction(const ExternalFunction& function);

// Registers every function in table order; raises what the host reports.
void registerAllFunctions();
// Unregisters the whole ID range. Each unregistration stands alone: one the
// host refuses does not keep the others from being tried.
void unregisterAllFunctions() noexcept;

}  // namespace brisvane::plugin
