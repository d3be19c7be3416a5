// Handlers of the attachment functions: adding a file or container data to
// the mail being composed, counting, naming and saving the attachments of the
// message opened last (to a file or as container data), and the two
// contact-image functions, which do nothing. Every handler answers the host 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fmx/fmplugin.h"

namespace brisvane::plugin {

int16_t ZORV_AddAttachment(int16_t functionId, const FMX_ExprEnvObj* env,
                           const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
int16_t ZORV_GetAttachmentCount(int16_t functionId, const FMX_ExprEnvObj* env,
                                const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
int16_t ZORV_GetAttachmentCID(int16_t functionId, const FMX_ExprEnvObj* env,
                              const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
int16_t ZORV_GetAttachmentName(int16_t functionId, const FMX_ExprEnvObj* env,
                               const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
int16_t ZORV_SaveAttachment(int16_t functionId, const FMX_ExprEnvObj* env,
                            const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
int16_t ZORV_GetContactImage(int16_t functionId, const FMX_ExprEnvObj* env,
                             const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;
int16_t ZORV_SetContactImage(int16_t functionId, const FMX_ExprEnvObj* env,
                             const FMX_DataVectObj* args, FMX_DataObj* result) noexcept;

// The content of a gzip stream (at least 18 bytes), every member inflated in
// turn; none when it is too short, holds more than 64 MiB in all or does not
// inflate to its end.
std::optional<std::string> gzipContent(std::string_view stream);

}  // namespace brisvane::plugin
