// The OAuth 2.0 scopes the system asks for. Scopes are names, not addresses:
// they are Google's own URLs whatever root the endpoints are served from.
#pragma once

#include <array>
#include <string_view>

namespace brisvane::oauth {

// The browser sign-in asks for these, in this order.
inline constexpr std::array<std::string_view, 5> kSignInScopes = {
    "https://www.googleapis.com/auth/tasks",      "https://www.googleapis.com/auth/gmail.readonly",
    "https://www.googleapis.com/auth/gmail.send", "https://www.googleapis.com/auth/calendar",
    "https://www.googleapis.com/auth/contacts",
};

// The scope recorded in a persistence string rebuilt from bare tokens: full
// Gmail access in place of read-only and send, and Drive added.
inline constexpr std::string_view kDefaultScope =
    "https://www.googleapis.com/auth/tasks https://mail.google.com/ "
    "https://www.googleapis.com/auth/calendar https://www.googleapis.com/auth/contacts "
    "https://www.googleapis.com/auth/drive";

}  // namespace brisvane::oauth
