// What Gmail and the mail clients that read a message demand of its raw text
// before the emulator stores it: RFC 5322 lines and header forms, and MIME's
// 7-bit parts. Checked on the text as sent, before any decoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brisvane::fake {

// The first thing wrong with the message, or none: a line over 998
// characters, a Message-ID that is no msg-id ("<left@right>"), a MIME-Version
// other than 1.0, a Date that is no RFC 5322 date, or a byte above 0x7F in
// the body of a part whose transfer encoding is 7bit (the default),
// quoted-printable or base64.
std::optional<std::string> mailFormatProblem(std::string_view raw);

}  // namespace brisvane::fake
