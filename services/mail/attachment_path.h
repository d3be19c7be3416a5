// Where a file path given for an attachment names its file. FileMaker on
// macOS hands paths that start with a volume name ("/Macintosh HD/Users/me/
// report.pdf"), which live under /Volumes; on Linux the host gives plain
// POSIX paths, which are used as given.
#pragma once

#include <string>
#include <string_view>

namespace brisvane::mail {

enum class PathPlatform { MacOS, Linux };

#ifdef __APPLE__
inline constexpr PathPlatform kHostPathPlatform = PathPlatform::MacOS;
#else
inline constexpr PathPlatform kHostPathPlatform = PathPlatform::Linux;
#endif

// The file location of `path` on `platform`. On macOS a path that holds
// "Volumes" anywhere is used unchanged, and any other is taken under
// /Volumes from the root folder ("/Data/x.pdf" and "Data/x.pdf" both name
// /Volumes/Data/x.pdf), never from the current folder. On Linux the path is
// the location. The empty path names nothing: std::invalid_argument.
std::string attachmentFileLocation(std::string_view path, PathPlatform platform);

}  // namespace brisvane::mail
