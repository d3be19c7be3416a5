// The codes of the failures this layer reports itself. Transport failures
// keep the codes of platform/http/transport_error.h. No error text ever holds
// a token, a code, a verifier or the client secret.
#pragma once

#include <cstdint>

namespace brisvane::oauth {

// The token endpoint answered without tokens: an OAuth error such as
// "invalid_grant" (the description is "invalid_grant: <Google's
// error_description>"), another HTTP status, or a body that is no token answer.
inline constexpr int64_t kTokenEndpointError = -17001;

// The browser came back with an error instead of a code, such as
// "access_denied" when the user refused consent (the description is that error).
inline constexpr int64_t kAuthorizationDenied = -17002;

// The default browser could not be started.
inline constexpr int64_t kBrowserNotOpened = -17003;

// The loopback redirect listener could not be started (or is not running).
inline constexpr int64_t kListenerNotStarted = -17004;

// A refresh is due but the authorization holds no refresh token.
inline constexpr int64_t kNoRefreshToken = -17005;

}  // namespace brisvane::oauth
