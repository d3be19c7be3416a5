// A bundle's strings table: the texts the host and the registration ask for,
// under keys such as "ZORV 208" (a prototype) and "ZORV 408" (a description).
// Tables are compiled into the bundle as constant data; a table is a list of
// parts searched in order, so editions can share parts without copying them.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace brisvane::plugin {

struct StringEntry {
    std::string_view key;
    std::string_view text;
};

struct StringsTable {
    std::string_view name;
    std::span<const std::span<const StringEntry>> parts;

    // The text of the first entry with this key.
    std::optional<std::string_view> find(std::string_view key) const {
        for (const auto& part : parts) {
            for (const auto& entry : part) {
                if (entry.key == key) return entry.text;
            }
        }
        return std::nullopt;
    }
};

// The table of this name among those compiled into the bundle.
inline const StringsTable* findTable(std::span<const StringsTable* const> tables,
                                     std::string_view name) {
    for (const StringsTable* table : tables) {
        if (table && table->name == name) return table;
    }
    return nullptr;
}

}  // namespace brisvane::plugin
