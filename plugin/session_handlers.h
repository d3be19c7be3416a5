// Handlers of the sign-in, session and account functions. Each reads its
// arguments by the shared conversion rules, calls one engine operation and
// answers its result text; every handler answers the host 0.
#pragma once

#include <cstdint>

#include "fmx/fmplugin.h"

namespace brisvane::plugin {

int16_t ZORV_Authenticate(int16_t functionId, const FMX_ExprEnvObj* env,
                          const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
int16_t ZORV_SaveSession(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                         FMX_DataObj* result) noexcept;
int16_t ZORV_LoadSession(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                         FMX_DataObj* result) noexcept;
int16_t ZORV_GetFirstAccount(int16_t functionId, const FMX_ExprEnvObj* env,
                             const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
int16_t ZORV_GetNextAccount(int16_t functionId, const FMX_ExprEnvObj* env,
                            const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
int16_t ZORV_OpenAccount(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                         FMX_DataObj* result) noexcept;
int16_t ZORV_Disconnect(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                        FMX_DataObj* result) noexcept;

}  // namespace brisvane::plugin
