// The mail header table: the field names through which FileMaker reads and
// writes a message's headers ("subject", "inreplyto", ...), each mapped to the
// one header name it stands for. A key is matched exactly after lower-casing;
// header names are written as the table has them and matched in any case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rest/gmail.h"

namespace brisvane::mail {

// The header name of a field key; none for a key outside the table.
std::optional<std::string_view> headerNameForKey(std::string_view key);

// The value of the key's header among `headers`: the first header of that
// name whose value is not empty, "" when there is none or the key is outside
// the table. The "date" key reads the header as a mail date and answers it in
// the date output form, none when it does not read as one.
std::optional<std::string> getPayloadField(
    std::string_view key, const std::vector<rest::gmail::MessagePartHeader>& headers);

// A new header with the key's header name and the value; none for a key
// outside the table.
std::optional<rest::gmail::MessagePartHeader> setPayloadField(std::string_view key,
                                                              std::string value);

}  // namespace brisvane::mail
