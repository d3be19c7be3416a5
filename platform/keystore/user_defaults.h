// The user-defaults entries of the keychain: booleans by key, in a small JSON
// file under $XDG_CONFIG_HOME/brisvane/ (or ~/.config/brisvane/), rewritten
// atomically on every change. It never holds a secret.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/error/platform_error.h"

namespace brisvane::keystore {

// The code of a failure to save the entries (the file's error as details).
inline constexpr int64_t kDefaultsNotWritten = -17105;

class UserDefaults {
public:
    // The file of this user: <config folder>/brisvane/user-defaults.json,
    // where the config folder is $XDG_CONFIG_HOME when set to an absolute
    // path, else $HOME/.config. Read from the environment on every call.
    static std::string standardPath();

    // The entries at `path`; standardPath() when none is given.
    explicit UserDefaults(std::optional<std::string> path = std::nullopt);

    const std::string& path() const { return path_; }

    // False when the entry is missing, is not a boolean, or the file cannot be read.
    bool boolForKey(const std::string& key) const;

    std::optional<PlatformError> setBool(const std::string& key, bool value);
    // Removing a missing entry succeeds.
    std::optional<PlatformError> removeKey(const std::string& key);

private:
    std::string path_;
};

}  // namespace brisvane::keystore
