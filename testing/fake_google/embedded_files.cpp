/*
 * Looks up a compiled-in file by its exact relative name, searching the table in order; none when
 * no entry matches.
 */
#include "testing/fake_google/embedded_files.h"

namespace brisvane::fake {

std::optional<std::string_view> embeddedFile(std::string_view name) {
    for (const EmbeddedFile& file : embeddedFiles()) {
        if (file.name == name) return file.bytes;
    }
    return std::nullopt;
}

}  // namespace brisvane::fake
