// The tokens the demo's session string carries. The emulator accepts both in
// every instance (a refresh with the refresh token issues a new access token);
// scripts/demo and examples/ read them from here.
#pragma once

namespace brisvane::fake {

inline constexpr char kDemoAccessToken[] = "demo-access-token";
inline constexpr char kDemoRefreshToken[] = "demo-refresh-token";

}  // namespace brisvane::fake
