// The OAuth 2.0 scopes the system asks for. Scopes are names, not addresses:
// they are Google's own URLs whatever root the endpoints are served from.
#pragma once

#include <array>
#include <string_view>

namespace brisvane::oauth {

// The browser sign-in asks for these, in this order. Gmail's full-access
// scope, because drafts, label changes, new labels and emptying the trash
// need more than reading and sending.
inline constexpr std::array<std::string_view, 4> kSignInScopes = {
    "https://www.googleapis.com/auth/tasks",
    "https://mail.google.com/",
    "https://www.googleapis.com/auth/calendar",
    "https://www.googleapis.com/auth/contacts",
};

// The scope recorded in a persistence string rebuilt from bare tokens: the
// sign-in's scopes with Drive added.
inline constexpr std::string_view kDefaultScope =
    "https://www.googleapis.com/auth/tasks https://mail.google.com/ "
    "https://www.googleapis.com/auth/calendar https://www.googleapis.com/auth/contacts "
    "https://www.googleapis.com/auth/drive";

}  // namespace brisvane::oauth
