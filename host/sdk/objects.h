// The host's side of the opaque objects of the plug-in interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brisvane_host/host.hpp"
#include "fmx/fmplugin.h"

struct FMX_TextObj {
    std::u16string units;
};

struct FMX_LocaleObj {
    int32_t type = FMX_LOCALE_SYSTEM;
};

struct FMX_QuadCharObj {
    std::string code;  // four characters
};

struct FMX_FixPtObj {
    long double value = 0;
};

// Container data as the plug-in sees it: every stream, the file-name stream
// included, in the order it was added.
struct FMX_BinaryDataObj {
    std::vector<std::pair<brisvane::host::StreamType, std::vector<uint8_t>>> streams;
};

// A result: what the function set, and the result's own locale.
struct FMX_DataObj {
    FMX_LocaleObj locale;
    brisvane::host::Result result;
};

namespace brisvane::host::sdk {

// One argument, ready in each form the plug-in may ask for.
struct ArgumentForms {
    FMX_TextObj text;
    FMX_FixPtObj number;
    FMX_BinaryDataObj binary;
};

}  // namespace brisvane::host::sdk

struct FMX_DataVectObj {
    std::vector<brisvane::host::sdk::ArgumentForms> items;
};

struct FMX_ExprEnvObj {};

namespace brisvane::host::sdk {

inline const StreamType kFileNameStream = "FNAM";

FMX_BinaryDataObj toBinaryData(const Container& container);
Container toContainer(const FMX_BinaryDataObj& binary);

// The argument vector a call hands to a handler.
FMX_DataVectObj makeArguments(const std::vector<Value>& args);

}  // namespace brisvane::host::sdk
