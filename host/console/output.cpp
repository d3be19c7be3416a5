/*
 * Turns a host call's result into printable text: a plain one-liner, or a single-line JSON object
 * whose keys keep the order they were set in. Both public functions switch on the result type. A
 * container is reduced to its stream types with byte counts and its optional file name, never the
 * bytes. The JSON line is built by hand through dumpOneLine, so nested objects get ", " and ": "
 * separators, and bytes that are not valid UTF-8 are replaced instead of throwing.
 */
#include "host/console/output.h"

#include <nlohmann/json.hpp>

namespace brisvane::fmhost {
namespace {

// Example: a FILE stream of 3 bytes, a JPEG stream of 10 and the name a.jpg give "[container
// FILE=3 JPEG=10 name=a.jpg]"; no streams and no name give "[container]".
std::string containerSummary(const host::Container& container) {
    std::string out = "[container";
    for (const auto& [type, bytes] : container.streams) {
        out += " " + type + "=" + std::to_string(bytes.size());
    }
    if (container.fileName) out += " name=" + *container.fileName;
    return out + "]";
}

// ordered_json keeps the container's stream order; a type that appears twice stays at its first
// position but takes the later size.
nlohmann::ordered_json streamSizes(const host::Container& container) {
    auto streams = nlohmann::ordered_json::object();
    for (const auto& [type, bytes] : container.streams) streams[type] = bytes.size();
    return streams;
}

// Texts from a script or a bundle need not be valid UTF-8; never fail on them.
std::string dumpScalar(const nlohmann::ordered_json& value) {
    // Indent -1 gives compact output, ensure_ascii false keeps non-ASCII characters as UTF-8
    // bytes, and replace turns invalid bytes into U+FFFD instead of throwing.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// One line, written as `{"key": value, ...}`.
std::string dumpOneLine(const nlohmann::ordered_json& value) {
    // Arrays and scalars go out compact; only objects, at any depth, get the spaced separators.
    if (!value.is_object()) return dumpScalar(value);
    std::string out = "{";
    for (const auto& [key, member] : value.items()) {
        // A size above 1 means a member follows "{" already, so every member but the first gets a
        // comma before it.
        if (out.size() > 1) out += ", ";
        out += dumpScalar(key) + ": " + dumpOneLine(member);
    }
    return out + "}";
}

}  // namespace

std::string plainResult(const host::Result& result) {
    switch (result.type) {
        case host::Result::Type::Text:
            return result.text();
        case host::Result::Type::Container:
            return containerSummary(result.container);
        case host::Result::Type::None:
            break;
    }
    return "";
}

std::string jsonResult(std::string_view call, const host::Result& result) {
    nlohmann::ordered_json line;
    line["call"] = call;
    switch (result.type) {
        case host::Result::Type::Text:
            line["type"] = "text";
            line["text"] = result.text();
            break;
        case host::Result::Type::Container:
            line["type"] = "container";
            line["streams"] = streamSizes(result.container);
            // Writing null keeps the "name" key present on every container line.
            line["name"] = result.container.fileName
                               ? nlohmann::ordered_json(*result.container.fileName)
                               : nlohmann::ordered_json(nullptr);
            break;
        case host::Result::Type::None:
            line["type"] = "none";
            break;
    }
    return dumpOneLine(line);
}

}  // namespace brisvane::fmhost
