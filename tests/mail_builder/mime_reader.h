// Reads a built mail back: the header block of an entity and the parts of a
// multipart body, strictly enough that a misplaced line or delimiter shows.
// Lines end with "\n" alone, as the builder writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mime_reader {

struct Header {
    std::string name;
    std::string value;
    bool operator==(const Header&) const = default;
};

struct Entity {
    std::vector<Header> headers;
    std::string body;

    std::vector<std::string> headerNames() const;
    // The value of the header of that name; none when it is absent. Throws
    // when the name occurs more than once.
    std::optional<std::string> header(std::string_view name) const;
};

// Header lines "Name: value" up to the first empty line; the body is all that
// follows it. A folded header keeps its folds ("\n" and the blank) in its
// value. Throws std::runtime_error on a header line without ": " or a
// text with no empty line.
Entity readEntity(std::string_view text);

struct Multipart {
    std::vector<std::string> parts;
    std::string epilogue;
};

// The body must open with "--B\n"; parts are separated by "\n--B\n" and the
// last ends at "\n--B--". The line feed before a delimiter belongs to the
// delimiter, not to the part. Throws std::runtime_error when the body does
// not open with the delimiter or has no close delimiter.
Multipart splitMultipart(std::string_view body, std::string_view boundary);

// B from a Content-Type value of the form `multipart/x; boundary="B"`.
// Throws std::runtime_error when the value has no quoted boundary.
std::string boundaryParameter(std::string_view contentType);

// A header value with its UTF-8 encoded words (Base64 form) decoded; blanks
// and folds between two adjacent words are dropped, as a mail reader drops
// them. Throws on a word that does not decode.
std::string decodeEncodedWords(std::string_view value);

// Quoted-printable text back to its bytes; throws on an escape that is not
// "=" and two upper-case hex digits.
std::string decodeQuotedPrintable(std::string_view text);

// The text split at its line feeds.
std::vector<std::string> lines(std::string_view text);

}  // namespace mime_reader
