// Handlers of the plug-in's own functions: version, last error and the trace
// log switches. Every handler has the host's external-function signature and
// answers the host 0; the result text tells success from failure.
#pragma once

#include <cstdint>

#include "fmx/fmplugin.h"

namespace brisvane::plugin {

int16_t ZORV_Version(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                     FMX_DataObj* result) noexcept;
int16_t ZORV_GetLastError(int16_t functionId, const FMX_ExprEnvObj* env,
                          const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
int16_t ZORV_LogSet(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                    FMX_DataObj* result) noexcept;
int16_t ZORV_LogClear(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                      FMX_DataObj* result) noexcept;

}  // namespace brisvane::plugin
