// What the system log says of a mail being sent: its size and its Message-ID.
// The log never holds a mail's content or its recipients.
#pragma once

#include <string>
#include <string_view>

namespace brisvane::mail {

// "<size> bytes, Message-ID: <id>" of a MIME text; the Message-ID is that of
// its header section, "" when it has none.
std::string sentMailLogLine(std::string_view raw);

}  // namespace brisvane::mail
