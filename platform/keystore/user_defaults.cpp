/*
 * Stores boolean flags as one JSON object in a file. Each call reads the whole file afresh, and
 * each change reads, edits and writes the whole file back through an atomic write, so nothing is
 * cached between calls. A file that is missing or cannot be parsed behaves as empty, and the next
 * write replaces it.
 */
#include "platform/keystore/user_defaults.h"

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/files/files.h"

namespace brisvane::keystore {

namespace {

using Json = nlohmann::json;

// The file holds a handful of booleans; anything larger is not ours.
constexpr size_t kMaxFileBytes = 64 * 1024;

// The entries as read; an object, empty when the file is missing or unreadable.
Json readEntries(const std::string& path) {
    // When readWholeFile yields nothing, the entries start empty rather than failing.
    const auto bytes = files::readWholeFile(path, kMaxFileBytes);
    if (!bytes) return Json::object();
    // Parsing with exceptions turned off gives a discarded value on bad JSON. That value, and any
    // non-object such as a top-level array, becomes an empty object.
    Json entries = Json::parse(bytes->begin(), bytes->end(), nullptr, false);
    return entries.is_object() ? entries : Json::object();
}

PlatformError notWritten(std::string why) {
    return PlatformError{"The user defaults could not be saved.", kDefaultsNotWritten,
                         std::move(why)};
}

std::optional<PlatformError> writeEntries(const std::string& path, const Json& entries) {
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The folder is created on every write, so the first setBool on a fresh account works, and an
    // existing folder is no error.
    std::filesystem::create_directories(folder, failed);
    if (failed) return notWritten(folder.string() + ": " + failed.message());
    PlatformError error;
    // Written indented by two with a trailing newline; on failure the file's error text becomes
    // the details of kDefaultsNotWritten.
    if (!files::writeFileAtomically(path, entries.dump(2) + "\n", &error)) {
        return notWritten(error.description);
    }
    return std::nullopt;
}

}  // namespace

std::string UserDefaults::standardPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative setting.
    const std::filesystem::path folder =
        config && *config == '/' ? std::filesystem::path(config)
                                 : std::filesystem::path(files::homeFolder()) / ".config";
    return (folder / "brisvane" / "user-defaults.json").string();
}

UserDefaults::UserDefaults(std::optional<std::string> path)
    : path_(path ? std::move(*path) : standardPath()) {}

bool UserDefaults::boolForKey(const std::string& key) const {
    const Json entries = readEntries(path_);
    const auto found = entries.find(key);
    // A string "true" or the number 1 is not a boolean, so it reads as false.
    return found != entries.end() && found->is_boolean() && found->get<bool>();
}

std::optional<PlatformError> UserDefaults::setBool(const std::string& key, bool value) {
    Json entries = readEntries(path_);
    entries[key] = value;
    return writeEntries(path_, entries);
}

std::optional<PlatformError> UserDefaults::removeKey(const std::string& key) {
    Json entries = readEntries(path_);
    // A missing key leaves the file untouched and does not create it.
    if (entries.erase(key) == 0) return std::nullopt;
    return writeEntries(path_, entries);
}

}  // namespace brisvane::keystore
