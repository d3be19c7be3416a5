/*
 * Helpers the services share for reading a request body and for paging list answers. pageStart
 * turns a pageToken into an offset, and pageSize turns maxResults into a page length. addPage cuts
 * that page from the full item list and mints the next token with pageToken, which pageOffset
 * inverts.
 */
#include "testing/fake_google/service_context.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace brisvane::fake {
namespace {

// Tokens look like Google's long digit strings, and a mangled one is told apart.
constexpr unsigned long long kTokenFactor = 7919;
constexpr unsigned long long kTokenOffset = 104729;

}  // namespace

std::variant<nlohmann::json, ServiceResponse> jsonObjectBody(const ServiceRequest& request) {
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded()) {
        return invalidArgument("Invalid JSON payload received. Unexpected token.");
    }
    if (!body.is_object()) {
        return invalidArgument("Invalid JSON payload received. Expected an object.");
    }
    return body;
}

std::string pageToken(size_t offset) {
    char text[32];
    // The token is offset times kTokenFactor plus kTokenOffset, zero-padded to 20 digits. Offset 0
    // gives 00000000000000104729 and offset 2 gives 00000000000000120567.
    std::snprintf(text, sizeof text, "%020llu",
                  static_cast<unsigned long long>(offset) * kTokenFactor + kTokenOffset);
    return text;
}

std::optional<size_t> pageOffset(const std::string& token) {
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // A token is accepted only when it is all digits and lies on the offset * kTokenFactor +
    // kTokenOffset grid. An empty token, trailing text, a value below the offset or a nonzero
    // remainder yields no offset, and pageStart then answers 400.
    if (error != std::errc() || end != token.data() + token.size() || value < kTokenOffset ||
        (value - kTokenOffset) % kTokenFactor != 0) {
        return std::nullopt;
    }
    return static_cast<size_t>((value - kTokenOffset) / kTokenFactor);
}

std::variant<size_t, ServiceResponse> pageStart(const ServiceRequest& request) {
    const std::optional<std::string> token = request.queryValue("pageToken");
    if (!token) return size_t{0};
    const std::optional<size_t> offset = pageOffset(*token);
    if (!offset) return invalidArgument("Invalid pageToken");
    return *offset;
}

void addPage(nlohmann::ordered_json& answer, const char* key,
             std::vector<nlohmann::ordered_json> items, size_t offset, size_t size) {
    nlohmann::ordered_json page = nlohmann::ordered_json::array();
    for (size_t i = offset; i < items.size() && i - offset < size; ++i)
        page.push_back(std::move(items[i]));
    if (!page.empty()) answer[key] = std::move(page);
    // A token is issued only when items remain past this page. An offset at or beyond the end
    // yields neither an items member nor a token.
    if (offset + size < items.size()) answer["nextPageToken"] = pageToken(offset + size);
}

std::variant<size_t, ServiceResponse> pageSize(const ServiceRequest& request, const Paging& paging,
                                               const char* fieldName) {
    const std::optional<std::string> text = request.queryValue("maxResults");
    // A missing maxResults falls back to the default, capped by the maximum. Zero, negatives,
    // non-digits and values too large for long long are refused below, while a value such as 9999
    // is cut to maxPageSize.
    if (!text) return std::min(paging.defaultPageSize, paging.maxPageSize);
    long long value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < 1) {
        return invalidArgument(std::string("Invalid value at '") + fieldName +
                               "' (TYPE_UINT32), \"" + *text + "\"");
    }
    return std::min(static_cast<size_t>(value), paging.maxPageSize);
}

}  // namespace brisvane::fake
