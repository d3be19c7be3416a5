// The user's folders, whole-file reads and atomic file writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/platform_error.h"

namespace brisvane::files {

using Bytes = std::vector<uint8_t>;

// $HOME when it is set and not empty, else the home folder of the password
// database's entry for this user; "" when neither is known.
std::string homeFolder();
std::string desktopFolder();    // <home>/Desktop
std::string documentsFolder();  // <home>/Documents

// "~" alone or at the start of "~/..." becomes the home folder; any other path
// is answered unchanged.
std::string expandTilde(std::string_view path);

// The whole content of a regular file of at most `maxBytes` bytes. Anything
// else (a folder, a device, a pipe, a larger file, a missing one) answers
// nothing and fills `error` when given.
std::optional<Bytes> readWholeFile(const std::string& path, size_t maxBytes,
                                   PlatformError* error = nullptr);

// Who may read a file that a write creates: everyone the user's file-creation
// mask allows, or the owner alone (for text such as whole mails).
enum class NewFileAccess { usual, ownerOnly };

// Writes `contents` to a new file in the target's folder, flushes it to disk
// and renames it over the target, so a reader sees the old file or the whole
// new one, never a part. A target that exists must be a regular file (a link,
// a FIFO or a device there is refused, not replaced) that the process may
// write and that has a write bit (one protected against writing is refused and
// left as it is), and keeps its mode; a new file gets the access asked for.
// Answers false and fills `error` when given on failure; the target is then
// untouched and no temporary file is left behind.
bool writeFileAtomically(const std::string& path, std::span<const uint8_t> contents,
                         PlatformError* error = nullptr,
                         NewFileAccess access = NewFileAccess::usual);
bool writeFileAtomically(const std::string& path, std::string_view contents,
                         PlatformError* error = nullptr,
                         NewFileAccess access = NewFileAccess::usual);

}  // namespace brisvane::files
