#include "services/mail/mail_charset.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <limits>
#include <memory>
#include <stdexcept>

#include "platform/text/objc.h"

namespace brisvane::mail {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// One parameter value from `pos`: a quoted string (with its backslash escapes
// undone) or the text up to the next ";".
std::string readValue(std::string_view text, size_t& pos) {
    while (pos < text.size() && kBlanks.find(text[pos]) != std::string_view::npos) ++pos;
    if (pos >= text.size() || text[pos] != '"') {
        const size_t end = std::min(text.find(';', pos), text.size());
        const std::string value(trimmed(text.substr(pos, end - pos)));
        pos = end;
        return value;
    }
    std::string value;
    for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
        if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
        value.push_back(text[pos]);
    }
    pos = std::min(text.find(';', pos), text.size());
    return value;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU's SCSU decoder never returns on some byte sequences: a part that names
// it would hold the host, and no mail program writes it, so it is read as an
// unknown charset.
bool neverEnds(UConverter* converter) {
    UErrorCode status = U_ZERO_ERROR;
    const char* name = ucnv_getName(converter, &status);
    return U_FAILURE(status) || name == nullptr || std::string_view(name) == "SCSU";
}

// The converter for the charset, UTF-8 for none or an unknown one. The
// default action of an ICU converter toward Unicode substitutes U+FFFD.
Converter openConverter(const std::optional<std::string>& charset) {
    UErrorCode status = U_ZERO_ERROR;
    if (charset && !charset->empty()) {
        Converter named(ucnv_open(charset->c_str(), &status));
        if (U_SUCCESS(status) && !neverEnds(named.get())) return named;
    }
    status = U_ZERO_ERROR;
    Converter utf8(ucnv_open("UTF-8", &status));
    if (U_FAILURE(status)) throw std::runtime_error("The UTF-8 converter is not available.");
    return utf8;
}

}  // namespace

std::optional<std::string> charsetParameter(std::string_view contentType) {
    size_t pos = contentType.find(';');
    while (pos < contentType.size()) {
        ++pos;  // past the ";"
        const size_t stop = contentType.find_first_of(";=", pos);
        if (stop == std::string_view::npos || contentType[stop] == ';') {
            pos = stop;  // a parameter without a value
            continue;
        }
        const std::string_view name = trimmed(contentType.substr(pos, stop - pos));
        pos = stop + 1;
        std::string value = readValue(contentType, pos);
        if (text::caseInsensitiveEquals(name, "charset")) return value;
    }
    return std::nullopt;
}

std::string charsetToUtf8(std::string_view bytes, const std::optional<std::string>& charset) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::length_error("A body part is too large to convert.");
    const Converter converter = openConverter(charset);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter.get(),
                                  status);
    if (U_FAILURE(status)) throw std::runtime_error("A body part could not be converted.");
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

}  // namespace brisvane::mail
