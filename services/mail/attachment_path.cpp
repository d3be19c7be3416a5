/*
 * Turns an attachment path into the file location on macOS or Linux, and refuses an empty path.
 */
#include "services/mail/attachment_path.h"

#include <stdexcept>

namespace brisvane::mail {

std::string attachmentFileLocation(std::string_view path, PathPlatform platform) {
    if (path.empty()) throw std::invalid_argument("The attachment's file path is empty.");
    if (platform == PathPlatform::Linux) return std::string(path);
    // "Volumes" anywhere in the path, not only at its start, keeps the path as given.
    if (path.find("Volumes") != std::string_view::npos) return std::string(path);
    // path.front() relies on the empty path having been refused by the first check.
    return std::string(path.front() == '/' ? "/Volumes" : "/Volumes/") + std::string(path);
}

}  // namespace brisvane::mail
