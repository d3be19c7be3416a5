// Opening the user's default web browser at a URL: $BROWSER when set (a
// program, given the URL as its one argument), else xdg-open. The program is
// started with posix_spawn and an argument vector, never through a shell, so
// nothing in the URL is ever interpreted.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/error/platform_error.h"

namespace brisvane::oauth {

// Opens a URL; answers why it could not, or none. Tests put a scripted
// browser in its place.
using BrowserLauncher = std::function<std::optional<PlatformError>(const std::string& url)>;

// Starts the default browser and returns without waiting for it; the child is
// reaped in the background. Fails (code kBrowserNotOpened) only when the
// program cannot be started at all.
std::optional<PlatformError> openInDefaultBrowser(const std::string& url);

}  // namespace brisvane::oauth
