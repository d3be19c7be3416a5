/*
 * Turns a query into a URL. It fills the path template with percent-encoded values, writes the
 * query string, and joins the root URL, service path, path and parameters. A {name} value becomes
 * exactly one segment. A {+name} value keeps its slashes, but each piece between them is encoded
 * as its own segment. refuseIdentifier checks an identifier against the URL policy both as given
 * and in its shortest encoded form.
 */
#include "platform/rest/url_template.h"

#include <stdexcept>

#include "platform/http/url_policy.h"
#include "platform/text/percent.h"

namespace brisvane::rest {

namespace {

// Splits at each '/' and encodes every piece as a segment, so "a/../b" becomes "a/%2E%2E/b". When
// no slash remains, substr takes the rest and the loop ends.
std::string encodeReserved(std::string_view value) {
    std::string out;
    for (std::size_t start = 0;;) {
        const std::size_t slash = value.find('/', start);
        out += encodePathSegment(value.substr(start, slash - start));
        if (slash == std::string_view::npos) return out;
        out += '/';
        start = slash + 1;
    }
}

}  // namespace

std::string encodePathSegment(std::string_view value) {
    // Only a non-empty all-dot value takes this path: "..." becomes "%2E%2E%2E". The empty value
    // falls through to the plain encoding.
    if (!value.empty() && value.find_first_not_of('.') == std::string_view::npos) {
        std::string dots;
        for (std::size_t i = 0; i < value.size(); ++i) dots += "%2E";
        return dots;
    }
    return text::percentEncodeUnreserved(value);
}

std::optional<PlatformError> refuseIdentifier(std::string_view identifier) {
    if (const auto refused = http::refuseUrlValue(identifier)) return refused;
    // The encoded form is tested too, because percent-encoding turns one byte into three and can
    // push a value past a limit the raw text met.
    return http::refuseUrlValue(encodeReserved(identifier));
}

std::string expandPathTemplate(std::string_view pathTemplate,
                               const std::map<std::string, std::string>& values) {
    std::string out;
    std::size_t at = 0;
    // Example: "lists/{tasklist}/tasks" finds '{' at 6 and '}' at 15, copies "lists/", appends the
    // encoded value, and resumes at 16. No further '{' is found, so the tail "/tasks" is copied
    // after the loop. A lone '}' is copied as text.
    while (at < pathTemplate.size()) {
        const std::size_t open = pathTemplate.find('{', at);
        if (open == std::string_view::npos) break;
        const std::size_t close = pathTemplate.find('}', open);
        // A '{' with no '}' after it throws rather than leaving a half-filled path.
        if (close == std::string_view::npos) throw std::invalid_argument("unclosed path parameter");
        out.append(pathTemplate.substr(at, open - at));
        std::string_view name = pathTemplate.substr(open + 1, close - open - 1);
        // The '+' only selects slash-keeping encoding; the lookup uses the name without it.
        const bool reserved = name.starts_with('+');
        if (reserved) name.remove_prefix(1);
        auto found = values.find(std::string(name));
        if (found == values.end()) {
            throw std::invalid_argument("no value for path parameter " + std::string(name));
        }
        out += reserved ? encodeReserved(found->second) : encodePathSegment(found->second);
        at = close + 1;
    }
    out.append(pathTemplate.substr(std::min(at, pathTemplate.size())));
    return out;
}

std::string encodeParameters(const Parameters& parameters) {
    std::string out;
    for (const auto& [name, value] : parameters) {
        // A '&' goes only between pairs, so one parameter gives "a=b" and none gives "".
        if (!out.empty()) out += '&';
        out += text::percentEncodeUnreserved(name);
        out += '=';
        out += text::percentEncodeUnreserved(value);
    }
    return out;
}

std::string buildUrl(std::string_view rootUrl, std::string_view servicePath, const Query& query) {
    std::string url(rootUrl);
    url += servicePath;
    url += expandPathTemplate(query.pathTemplate(), query.pathParameters());
    // Google indents its answers unless told not to: unindented they are
    // nearly half the size. A query that names the parameter itself keeps its own.
    std::string parameters = query.parameter(kPrettyPrint) ? "" : "prettyPrint=false";
    const std::string own = encodeParameters(query.parameters());
    // The '&' is added only when both parts have text. With no own parameters, the result ends
    // "?prettyPrint=false"; with "a=b", it ends "?prettyPrint=false&a=b".
    if (!parameters.empty() && !own.empty()) parameters += '&';
    parameters += own;
    if (!parameters.empty()) url += '?' + parameters;
    return url;
}

}  // namespace brisvane::rest
