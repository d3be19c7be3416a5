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
};

struct HeaderValue {
    std::string value;                          // the part before the first ";", lower case
    std::map<std::string, std::string> params;  // names lower case; RFC 2231 values decoded
};

HeaderValue parseHeaderValue(std::string_view text);
MimePart parseMimeMessage(std::string_view raw);

}  // namespace brisvane::fake
