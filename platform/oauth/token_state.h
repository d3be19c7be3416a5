// What one OAuth authorization holds besides its client, and its two text
// forms: the persistence string (the form session strings carry) and the
// archived form kept in the keychain.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/oauth/token_endpoint.h"

namespace brisvane::oauth {

struct TokenState {
    std::optional<std::string> accessToken;
    std::optional<std::string> refreshToken;
    std::optional<std::string> scope;                // blank-separated
    std::optional<std::chrono::sys_seconds> expiry;  // none: not known
    // Refresh before the next use whatever the expiry says (set on an
    // authorization rebuilt from text, whose token's age is not known).
    bool refreshRequired = false;
    // The account, when a token answer or a persistence string carried it.
    std::optional<std::string> email;
    std::optional<std::string> isVerified;
    std::optional<std::string> userID;
    std::optional<std::string> serviceProvider;

    bool operator==(const TokenState&) const = default;
};

// "key=value" pairs joined by "&", sorted by key without regard to case, keys
// and values percent-encoded with only the unreserved characters kept. Keys:
// access_token, email, isVerified, refresh_token, scope, serviceProvider,
// userID, each only when the state has a value for it.
std::string writePersistenceString(const TokenState& state);

// Splits at every "&" and each piece at its first "=" (a piece without one is
// a key with the value ""); a later pair replaces an earlier one of the same
// key; unknown keys are ignored. The state has no expiry and requires a
// refresh. None when a key or value is not valid percent-encoded UTF-8, or no
// refresh token is present: without one the authorization could never be used.
std::optional<TokenState> readPersistenceString(std::string_view text);

// A JSON object with every member of the state and of the client, the expiry
// and the refresh requirement included.
std::string writeArchive(const ClientSettings& client, const TokenState& state);

// None when the text is not an archive this version wrote.
std::optional<std::pair<ClientSettings, TokenState>> readArchive(std::string_view archived);

}  // namespace brisvane::oauth
