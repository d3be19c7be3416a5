#include "platform/http/message.h"

#include <strings.h>

namespace brisvane::http {

std::optional<std::string> findHeader(const Headers& headers, std::string_view name) {
    for (const auto& h : headers) {
        if (h.name.size() == name.size() &&
            strncasecmp(h.name.data(), name.data(), name.size()) == 0) {
            return h.value;
        }
    }
    return std::nullopt;
}

}  // namespace brisvane::http
