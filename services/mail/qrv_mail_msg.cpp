#include "services/mail/qrv_mail_msg.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <stdexcept>

#include "platform/dates/date_format.h"
#include "platform/syslog/syslog.h"
#include "platform/text/objc.h"
#include "platform/text/uuid.h"
#include "services/mail/mime_encoding.h"

namespace brisvane {
namespace {

// RFC 5322's date-time, with English names whatever the user's locale.
constexpr std::string_view kDatePattern = "EEE, d MMM yyyy HH:mm:ss Z";
constexpr std::string_view kCrlf = "\r\n";
// Base64 lines of an attachment, well within RFC 5322's 998 characters.
constexpr size_t kBase64Line = 76;
constexpr std::string_view kOctetStream = "application/octet-stream";

struct ExtensionType {
    std::string_view extension;
    std::string_view type;
};

// Searched in this order; the first extension equal without regard to case wins.
constexpr ExtensionType kContentTypes[] = {
    {"ai", "application/postscript"},
    {"csv", "text/csv"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"eps", "application/postscript"},
    {"gif", "image/gif"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpg"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"png", "image/png"},
    {"rtf", "text/rtf"},
    {"tif", "image/tiff"},
    {"txt", "text/plain"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xml", "text/xml"},
};

std::string boundaryFromUuid() {
    std::string uuid = text::makeUuid();
    std::erase(uuid, '-');
    return uuid;
}

std::string currentDateText() {
    const auto now =
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    return dates::format(now, kDatePattern, dates::kPosixLocale, dates::kLocalZone);
}

// Whether `text` can stand as the right side of a msg-id (a dot-atom).
bool isDomainText(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    return std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-';
    });
}

// The domain of the address in a From value ("Ann <ann@example.com>" or
// "ann@example.com"); "" when it has none.
std::string fromDomain(std::string_view from) {
    const size_t open = from.rfind('<');
    if (open != from.npos) from = from.substr(open + 1, from.find('>', open) - open - 1);
    const size_t at = from.rfind('@');
    if (at == from.npos) return "";
    std::string_view domain = from.substr(at + 1);
    while (!domain.empty() && (domain.back() == ' ' || domain.back() == '\t'))
        domain.remove_suffix(1);
    return isDomainText(domain) ? std::string(domain) : "";
}

std::string hostDomain() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !isDomainText(name)) return "localhost";
    return name;
}

// "<UUID@DOMAIN>": the domain of the sender when there is one, else the host's.
std::string messageIdFor(std::string_view from) {
    std::string domain = fromDomain(from);
    if (domain.empty()) domain = hostDomain();
    return "<" + text::makeUuid() + "@" + domain + ">";
}

// The part after the last "." of the last path component; "" when it has none.
std::string_view pathExtension(std::string_view name) {
    while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    const size_t slash = name.rfind('/');
    const std::string_view component = slash == name.npos ? name : name.substr(slash + 1);
    const size_t dot = component.rfind('.');
    return dot == component.npos ? std::string_view() : component.substr(dot + 1);
}

template <class List>
void eraseAt(List& list, uint64_t index) {
    if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

// raw() writes the message twice through the same code: once into this, to
// learn the exact size, and once into a string reserved at that size, so a
// large attachment is copied exactly once.
struct SizeCounter {
    size_t size = 0;
    SizeCounter& operator+=(std::string_view text) {
        size += text.size();
        return *this;
    }
    SizeCounter& operator+=(char) {
        ++size;
        return *this;
    }
};

// A header value can never start a new header line: CR, LF and NUL become a
// blank.
char headerSafe(char c) {
    return (c == '\r' || c == '\n' || c == '\0') ? ' ' : c;
}

std::string headerSafeText(std::string_view value) {
    std::string safe(value);
    std::ranges::replace_if(
        safe, [](char c) { return headerSafe(c) != c; }, ' ');
    return safe;
}

template <class Out>
void writeHeaderValue(Out& out, std::string_view value) {
    for (const char c : value) out += headerSafe(c);
}

// Text whose line breaks are single LFs (folded headers, quoted-printable),
// written with the CRLF line ends mail requires.
template <class Out>
void writeWithCrlf(Out& out, std::string_view text) {
    size_t start = 0;
    for (size_t lf = text.find('\n'); lf != text.npos; lf = text.find('\n', start)) {
        out += text.substr(start, lf - start);
        out += kCrlf;
        start = lf + 1;
    }
    out += text.substr(start);
}

// Base64 content in its own lines, each ended by CRLF, with a line longer
// than kBase64Line broken there.
template <class Out>
void writeBase64Lines(Out& out, std::string_view content) {
    size_t column = 0;
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == ' ' || c == '\t' ||
            (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n'))
            continue;
        if (c == '\r' || c == '\n' || column == kBase64Line) {
            if (column > 0) out += kCrlf;
            column = 0;
            if (c == '\r' || c == '\n') continue;
        }
        out += c;
        ++column;
    }
    if (column > 0) out += kCrlf;
}

// FileMaker ends paragraphs with CR; a CRLF or a lone LF is one line break
// too. The text comes back with LF alone.
std::string withLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

enum class HeaderKind { Unstructured, Addresses };

// One header line; a value beyond ASCII goes out as encoded words, of the
// display names alone in an address list.
template <class Out>
void writeHeader(Out& out, std::string_view name, std::string_view value,
                 HeaderKind kind = HeaderKind::Unstructured) {
    const std::string safe = headerSafeText(value);
    out += name;
    out += ": ";
    writeWithCrlf(out, kind == HeaderKind::Addresses ? mail::encodeAddressListValue(name, safe)
                                                     : mail::encodeUnstructuredValue(name, safe));
    out += kCrlf;
}

template <class Out>
void writeHeaderUnlessEmpty(Out& out, std::string_view name, std::string_view value,
                            HeaderKind kind) {
    if (!value.empty()) writeHeader(out, name, value, kind);
}

// The Date line, the Message-ID and an attachment's content type are the
// builder's own ASCII texts; none is a place for encoded words, so they are
// written as they are.
template <class Out>
void writeOwnHeader(Out& out, std::string_view name, std::string_view value) {
    out += name;
    out += ": ";
    writeHeaderValue(out, value);
    out += kCrlf;
}

template <class Out>
void writeMultipartHeader(Out& out, std::string_view subtype, std::string_view boundary) {
    out += "Content-Type: multipart/";
    out += subtype;
    out += "; boundary=\"";
    writeHeaderValue(out, boundary);
    out += "\"";
    out += kCrlf;
    out += kCrlf;
}

template <class Out>
void writeDelimiter(Out& out, std::string_view boundary, bool close = false) {
    out += "--";
    writeHeaderValue(out, boundary);
    if (close) out += "--";
    out += kCrlf;
}

// A text part: its quoted-printable content (LF line breaks) and the headers
// that declare it.
template <class Out>
void writeTextPart(Out& out, std::string_view subtype, std::string_view quotedPrintable) {
    out += "Content-Type: text/";
    out += subtype;
    out += "; charset=\"utf-8\"\r\n";
    out += "Content-Transfer-Encoding: QUOTED-PRINTABLE\r\n";
    out += "Content-Disposition: inline\r\n\r\n";
    writeWithCrlf(out, quotedPrintable);
    out += kCrlf;
}

template <class Out>
void writeHtmlPart(Out& out, std::string_view formattedHtml, std::string_view innerBoundary) {
    writeMultipartHeader(out, "alternative", innerBoundary);
    writeDelimiter(out, innerBoundary);
    writeTextPart(out, "html", formattedHtml);
    writeDelimiter(out, innerBoundary, true);
}

// A file name that needs it goes out in the RFC 2231 form, in the
// Content-Type's name too for readers that look only there.
template <class Out>
void writeAttachmentPart(Out& out, std::string_view type, std::string_view name,
                         std::string_view content) {
    const std::string safeName = headerSafeText(name);
    if (mail::needsExtendedFileName(safeName)) {
        out += "Content-Type: ";
        writeWithCrlf(
            out, mail::valueWithFileName("Content-Type", headerSafeText(type), "name", safeName));
        out += kCrlf;
    } else {
        writeOwnHeader(out, "Content-Type", type);
    }
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: ";
    writeWithCrlf(
        out, mail::valueWithFileName("Content-Disposition", "attachment", "filename", safeName));
    out += "\r\n\r\n";
    writeBase64Lines(out, content);
    out += kCrlf;
}

}  // namespace

// What one raw() call chooses anew.
struct QRVMailMsg::Stamp {
    std::string date;
    std::string messageId;
    std::string innerBoundary;
    std::string formattedBody;  // quoted-printable of the HTML or the plain body
};

QRVMailMsg::QRVMailMsg() : boundary_(boundaryFromUuid()) {}

std::shared_ptr<QRVMailMsg> QRVMailMsg::init() {
    return std::make_shared<QRVMailMsg>();
}

std::string QRVMailMsg::raw() const {
    std::lock_guard lock(mutex_);
    if (attachmentNames_.size() != attachments_.size() ||
        attachmentTypes_.size() != attachments_.size()) {
        throw std::logic_error("The attachment lists of the mail differ in length.");
    }
    const Stamp stamp{currentDateText(), messageIdFor(from_),
                      isBodyHTML_ ? boundaryFromUuid() : std::string(),
                      isBodyHTML_ ? mail::quotedPrintable(htmlBody_)
                                  : mail::quotedPrintable(withLineFeeds(body_))};
    SizeCounter counter;
    writeRaw(counter, stamp);
    std::string message;
    message.reserve(counter.size);
    writeRaw(message, stamp);
    return message;
}

template <class Out>
void QRVMailMsg::writeRaw(Out& out, const Stamp& stamp) const {
    writeOwnHeader(out, "Date", stamp.date);
    writeHeaderUnlessEmpty(out, "From", from_, HeaderKind::Addresses);
    writeHeaderUnlessEmpty(out, "Reply-To", replyTo_, HeaderKind::Addresses);
    writeHeader(out, "To", to_, HeaderKind::Addresses);
    writeHeaderUnlessEmpty(out, "Cc", cc_, HeaderKind::Addresses);
    writeHeaderUnlessEmpty(out, "Bcc", bcc_, HeaderKind::Addresses);
    writeOwnHeader(out, "Message-ID", stamp.messageId);
    writeHeader(out, "Subject", subject_);
    writeHeader(out, "X-Priority", priority_);
    writeHeader(out, "MIME-Version", std::to_string(mimeVersion_) + ".0");
    writeMultipartHeader(out, "mixed", boundary_);

    writeDelimiter(out, boundary_);
    if (isBodyHTML_) {
        writeHtmlPart(out, stamp.formattedBody, stamp.innerBoundary);
    } else {
        writeTextPart(out, "plain", stamp.formattedBody);
    }
    for (size_t i = 0; i < attachments_.size(); ++i) {
        writeDelimiter(out, boundary_);
        writeAttachmentPart(out, attachmentTypes_[i], attachmentNames_[i], attachments_[i]);
    }
    writeDelimiter(out, boundary_, true);
}

bool QRVMailMsg::addAttachment(std::optional<std::string> content, const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!content) throw std::invalid_argument("There is no content to attach as \"" + name + "\".");
    std::string type = determineFileContentType(pathExtension(name));
    std::string nameCopy = name;
    // Room first, so the three lists grow together or not at all.
    attachments_.reserve(attachments_.size() + 1);
    attachmentNames_.reserve(attachmentNames_.size() + 1);
    attachmentTypes_.reserve(attachmentTypes_.size() + 1);
    attachments_.push_back(std::move(*content));
    attachmentNames_.push_back(std::move(nameCopy));
    attachmentTypes_.push_back(std::move(type));
    return true;
}

void QRVMailMsg::removeAttachment(uint64_t index) {
    std::lock_guard lock(mutex_);
    if (index >= attachments_.size()) return;
    eraseAt(attachments_, index);
    eraseAt(attachmentNames_, index);
    eraseAt(attachmentTypes_, index);
}

std::string QRVMailMsg::determineFileContentType(std::string_view extension) {
    systemlog::syslogLine(extension);
    for (const auto& [known, type] : kContentTypes) {
        if (text::caseInsensitiveEquals(extension, known)) return std::string(type);
    }
    return std::string(kOctetStream);
}

std::string QRVMailMsg::formatHTML() const {
    std::lock_guard lock(mutex_);
    return mail::quotedPrintable(htmlBody_);
}

}  // namespace brisvane
