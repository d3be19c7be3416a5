// Data files compiled into the emulator: the table of API facts and the demo
// mailbox. Compiled in, so neither the library nor the program needs the source
// tree at run time.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace brisvane::fake {

struct EmbeddedFile {
    std::string_view name;  // path relative to testing/fake_google, e.g. "demo/mailbox.json"
    std::string_view bytes;
};

const std::vector<EmbeddedFile>& embeddedFiles();
std::optional<std::string_view> embeddedFile(std::string_view name);

}  // namespace brisvane::fake
