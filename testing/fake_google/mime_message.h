// A MIME message (RFC 5322 and 2045-2047, 2231) read into a tree of parts, the
// shape Gmail builds its payload from.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisvane::fake {

struct MimeHeader {
    std::string name;
    std::string value;  // unfolded, encoded words decoded to UTF-8
    std::string raw;    // unfolded, as sent: parameters are read from this
};

struct MimePart {
    std::vector<MimeHeader> headers;
    std::string mimeType;     // lower case; "text/plain" when the part names none
    std::string charset;      // lower case; "" when none is named
    std::string filename;     // UTF-8; "" when the part names none
    std::string disposition;  // "attachment", "inline" or ""
    std::string body;         // a leaf's content after the transfer encoding is undone
    std::vector<MimePart> parts;

    bool isMultipart() const { return mimeType.starts_with("multipart/"); }
    // Value of the first header of that name (any case).
    std::optional<std::string> header(std::string_view name) const;
    // The same header's value as sent, only unfolded.
    std::optional<std::string> rawHeader(std::string_view name) const;
};

struct HeaderValue {
    std::string value;                          // the part before the first ";", lower case
    std::map<std::string, std::string> params;  // names lower case; values decoded
};

// A header value as sent (unfolded, not yet decoded): its parameters' RFC
// 2231 forms, sections and charsets included, and the encoded words some
// mailers write inside a quoted value are decoded to UTF-8. An RFC 2231
// parameter wins over a plain one of the same name.
HeaderValue parseHeaderValue(std::string_view text);
MimePart parseMimeMessage(std::string_view raw);

}  // namespace brisvane::fake
