// Handlers of the folder and record cursor, field and filter functions. Each
// reads its arguments by the shared conversion rules, calls one engine
// operation and answers its result text; every handler answers the host 0.
#pragma once

#include <cstdint>

#include "fmx/fmplugin.h"

namespace brisvane::plugin {

// Takes exactly one folder-type argument and answers the engine's first folder, or "" when there
// is none. Each step is traced to the system log.
int16_t ZORV_GetFirstFolder(int16_t functionId, const FMX_ExprEnvObj* env,
                            const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
// Takes no arguments and answers the engine's next folder text, or "" when there is none.
int16_t ZORV_GetNextFolder(int16_t functionId, const FMX_ExprEnvObj* env,
                           const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
// Takes a folder id and a folder type and answers "0" on success, otherwise the error text.
int16_t ZORV_OpenFolder(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                        FMX_DataObj* result) noexcept;
// Takes no arguments and answers the record count as digits, or the error text when the count is
// negative.
int16_t ZORV_GetRecordCount(int16_t functionId, const FMX_ExprEnvObj* env,
                            const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
// Takes one property name and answers the property's text, or "" when there is none.
int16_t ZORV_GetFolderProperty(int16_t functionId, const FMX_ExprEnvObj* env,
                               const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
// Takes no arguments and answers "0" or the error text.
int16_t ZORV_ClearDeletedRecords(int16_t functionId, const FMX_ExprEnvObj* env,
                                 const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
// Takes one folder name and answers "0" or the error text.
int16_t ZORV_NewFolder(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                       FMX_DataObj* result) noexcept;
// Takes no arguments and answers the first record's text, or "".
int16_t ZORV_GetFirstRecord(int16_t functionId, const FMX_ExprEnvObj* env,
                            const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
// Takes no arguments and answers the next record's text, or "".
int16_t ZORV_GetNextRecord(int16_t functionId, const FMX_ExprEnvObj* env,
                           const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
// Takes a record id and a record type and answers "0" or the error text.
int16_t ZORV_OpenRecord(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                        FMX_DataObj* result) noexcept;
// Takes an optional module, may trace through the logger, and answers "0" or the error text.
int16_t ZORV_NewRecord(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                       FMX_DataObj* result) noexcept;
// Takes a record id and a yes/no permanent flag. A lone id records a missing-parameter error.
int16_t ZORV_DeleteRecord(int16_t functionId, const FMX_ExprEnvObj* env,
                          const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
// Takes an optional parameter and answers the engine's text, or "".
int16_t ZORV_SaveRecord(int16_t functionId, const FMX_ExprEnvObj* env, const FMX_DataVectObj* args,
                        FMX_DataObj* result) noexcept;
// Takes a field name and an optional field type and answers the value, or "".
int16_t ZORV_GetFieldValue(int16_t functionId, const FMX_ExprEnvObj* env,
                           const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
// Takes a field name, field data and an optional type. A lone name records a missing-parameter
// error.
int16_t ZORV_SetFieldValue(int16_t functionId, const FMX_ExprEnvObj* env,
                           const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
// Takes a field name, a value and an optional yes/no append flag, and answers "0" or the error
// text.
int16_t ZORV_FilterByField(int16_t functionId, const FMX_ExprEnvObj* env,
                           const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
// Takes one timestamp and answers "0" or the error text.
int16_t ZORV_FilterByLastModified(int16_t functionId, const FMX_ExprEnvObj* env,
                                  const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
// Takes one record type and answers the engine's text for all records, or "".
int16_t ZORV_GetAllRecords(int16_t functionId, const FMX_ExprEnvObj* env,
                           const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;

}  // namespace brisvane::plugin
