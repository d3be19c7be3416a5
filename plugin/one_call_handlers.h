// Handlers of the functions that send a mail or create an appointment, a
// contact or a task in one call. Each takes an exact argument count, reads
// every argument as text (the reminder flag as yes/no) and answers its
// engine operation's result; every handler answers the host 0.
#pragma once

#include <cstdint>

#include "fmx/fmplugin.h"

namespace brisvane::plugin {

int16_t ZORV_SendMail(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                      FMX_DataObj* result) noexcept;
int16_t ZORV_CreateAppointment(int16_t functionId, const FMX_ExprEnvObj* env,
                               const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
int16_t ZORV_CreateContact(int16_t functionId, const FMX_ExprEnvObj* env,
                           const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
int16_t ZORV_CreateTask(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                        FMX_DataObj* result) noexcept;

}  // namespace brisvane::plugin
