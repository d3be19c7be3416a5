// Texts of the bundle's strings table, for the host's get-string message and
// for registration. The key of string n is "ZORV n".
#pragma once

#include <cstddef>
#include <cstdint>

#include "fmx/fmplugin.h"

namespace brisvane::plugin {

// Copies the text of string `stringId` and a NUL into `buffer` when it fits
// with room to spare (fewer than size - 1 units); answers the units copied, or
// 0 with the buffer untouched (no buffer, size below 2, no entry, too long).
size_t Sub_OSXLoadString(int stringId, uint16_t* buffer, uint64_t bufferSize);

// The answer to the host's get-string message (the second parameter is not used).
void Do_GetString(int stringId, uint64_t unused, uint64_t bufferSize, uint16_t* buffer);

// Sets `text` to string `stringId` (empty when missing or longer than 1022
// units); with `cutAtParenthesis`, everything from the first "(" is dropped,
// which turns a prototype into the function's name.
void Do_GetString(int stringId, FMX_TextObj* text, bool cutAtParenthesis);

}  // namespace brisvane::plugin
