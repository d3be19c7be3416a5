#include "mime_reader.h"

#include <stdexcept>

namespace mime_reader {

std::vector<std::string> Entity::headerNames() const {
    std::vector<std::string> names;
    for (const Header& h : headers) names.push_back(h.name);
    return names;
}

std::optional<std::string> Entity::header(std::string_view name) const {
    std::optional<std::string> found;
    for (const Header& h : headers) {
        if (h.name != name) continue;
        if (found) throw std::runtime_error("header " + std::string(name) + " occurs twice");
        found = h.value;
    }
    return found;
}

Entity readEntity(std::string_view text) {
    Entity entity;
    size_t at = 0;
    while (true) {
        const size_t end = text.find('\n', at);
        if (end == text.npos) throw std::runtime_error("no empty line after the headers");
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) break;
        const size_t colon = line.find(": ");
        if (colon == line.npos) {
            throw std::runtime_error("not a header line: \"" + std::string(line) + "\"");
        }
        entity.headers.push_back(
            {std::string(line.substr(0, colon)), std::string(line.substr(colon + 2))});
    }
    entity.body = text.substr(at);
    return entity;
}

Multipart splitMultipart(std::string_view body, std::string_view boundary) {
    const std::string open = "--" + std::string(boundary) + "\n";
    const std::string separator = "\n" + open;
    const std::string close = "\n--" + std::string(boundary) + "--";
    if (!body.starts_with(open)) throw std::runtime_error("body does not open with --boundary");
    const size_t closeAt = body.find(close);
    if (closeAt == body.npos) throw std::runtime_error("no close delimiter");

    Multipart multipart;
    multipart.epilogue = body.substr(closeAt + close.size());
    const std::string_view inside = body.substr(open.size(), closeAt - open.size());
    size_t at = 0;
    while (true) {
        const size_t next = inside.find(separator, at);
        multipart.parts.emplace_back(inside.substr(at, next - at));
        if (next == inside.npos) break;
        at = next + separator.size();
    }
    return multipart;
}

std::string boundaryParameter(std::string_view contentType) {
    const std::string_view key = "; boundary=\"";
    const size_t start = contentType.find(key);
    const size_t from = start + key.size();
    if (start == contentType.npos || from >= contentType.size() || !contentType.ends_with('"')) {
        throw std::runtime_error("no quoted boundary in \"" + std::string(contentType) + "\"");
    }
    return std::string(contentType.substr(from, contentType.size() - 1 - from));
}

}  // namespace mime_reader
