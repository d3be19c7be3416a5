#include "services/mail/qrv_mail_msg.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/dates/date_format.h"
#include "platform/syslog/syslog.h"
#include "platform/text/objc.h"
#include "platform/text/uuid.h"
#include "services/mail/mime_encoding.h"

namespace brisvane {
namespace {

constexpr std::string_view kDatePattern = "E, d MMM yyyy HH:mm:ss Z";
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
    return dates::format(now, kDatePattern, dates::kCurrentLocale, dates::kLocalZone);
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

enum class HeaderKind { Unstructured, Addresses };

// One header line; a value beyond ASCII goes out as encoded words, of the
// display names alone in an address list.
template <class Out>
void writeHeader(Out& out, std::string_view name, std::string_view value,
                 HeaderKind kind = HeaderKind::Unstructured) {
    const std::string safe = headerSafeText(value);
    out += name;
    out += ": ";
    out += kind == HeaderKind::Addresses ? mail::encodeAddressListValue(name, safe)
                                         : mail::encodeUnstructuredValue(name, safe);
    out += '\n';
}

template <class Out>
void writeHeaderUnlessEmpty(Out& out, std::string_view name, std::string_view value,
                            HeaderKind kind) {
    if (!value.empty()) writeHeader(out, name, value, kind);
}

// The Date line is the builder's own text in the current locale. It is not a
// place for encoded words (a reader must parse it as a date), so it is written
// as it is.
template <class Out>
void writeDateHeader(Out& out, std::string_view date) {
    out += "Date: ";
    writeHeaderValue(out, date);
    out += '\n';
}

// A header value inside a quoted string, with its own quote and backslash
// escaped.
template <class Out>
void writeQuotedValue(Out& out, std::string_view value) {
    out += '"';
    for (const char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += headerSafe(c);
    }
    out += '"';
}

template <class Out>
void writeMultipartHeader(Out& out, std::string_view subtype, std::string_view boundary) {
    out += "Content-Type: multipart/";
    out += subtype;
    out += "; boundary=\"";
    writeHeaderValue(out, boundary);
    out += "\"\n\n";
}

template <class Out>
void writeDelimiter(Out& out, std::string_view boundary, bool close = false) {
    out += "--";
    writeHeaderValue(out, boundary);
    out += close ? "--\n" : "\n";
}

template <class Out>
void writePlainPart(Out& out, std::string_view body) {
    out += "Content-Type: text/plain; charset=\"utf-8\"\n";
    out += "Content-Transfer-Encoding: 7bit\n";
    out += "Content-Disposition: inline\n\n";
    out += body;
    out += '\n';
}

template <class Out>
void writeHtmlPart(Out& out, std::string_view formattedHtml, std::string_view innerBoundary) {
    writeMultipartHeader(out, "alternative", innerBoundary);
    writeDelimiter(out, innerBoundary);
    out += "Content-Type: text/html; charset=\"utf-8\"\n";
    out += "Content-Transfer-Encoding: QUOTED-PRINTABLE\n";
    out += "Content-Disposition: inline\n\n";
    out += formattedHtml;
    out += '\n';
    writeDelimiter(out, innerBoundary, true);
}

template <class Out>
void writeAttachmentPart(Out& out, std::string_view type, std::string_view name,
                         std::string_view content) {
    writeHeader(out, "Content-Type", type);
    out += "Content-Transfer-Encoding: base64\n";
    out += "Content-Disposition: attachment; filename=";
    writeQuotedValue(out, name);
    out += "\n\n";
    out += content;
    out += "\n\n";
}

}  // namespace

// What one raw() call chooses anew.
struct QRVMailMsg::Stamp {
    std::string date;
    std::string messageId;
    std::string innerBoundary;
    std::string formattedHtml;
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
    const Stamp stamp{currentDateText(), text::makeUuid(),
                      isBodyHTML_ ? boundaryFromUuid() : std::string(),
                      isBodyHTML_ ? mail::quotedPrintable(htmlBody_) : std::string()};
    SizeCounter counter;
    writeRaw(counter, stamp);
    std::string message;
    message.reserve(counter.size);
    writeRaw(message, stamp);
    return message;
}

template <class Out>
void QRVMailMsg::writeRaw(Out& out, const Stamp& stamp) const {
    writeDateHeader(out, stamp.date);
    writeHeaderUnlessEmpty(out, "From", from_, HeaderKind::Addresses);
    writeHeaderUnlessEmpty(out, "Reply-To", replyTo_, HeaderKind::Addresses);
    writeHeader(out, "To", to_, HeaderKind::Addresses);
    writeHeaderUnlessEmpty(out, "Cc", cc_, HeaderKind::Addresses);
    writeHeaderUnlessEmpty(out, "Bcc", bcc_, HeaderKind::Addresses);
    writeHeader(out, "Message-ID", stamp.messageId);
    writeHeader(out, "Subject", subject_);
    writeHeader(out, "X-Priority", priority_);
    writeHeader(out, "MIME-Version", std::to_string(mimeVersion_));
    writeMultipartHeader(out, "mixed", boundary_);

    writeDelimiter(out, boundary_);
    if (isBodyHTML_) {
        writeHtmlPart(out, stamp.formattedHtml, stamp.innerBoundary);
    } else {
        writePlainPart(out, body_);
    }
    for (size_t i = 0; i < attachments_.size(); ++i) {
        writeDelimiter(out, boundary_);
        writeAttachmentPart(out, attachmentTypes_[i], attachmentNames_[i], attachments_[i]);
    }
    writeDelimiter(out, boundary_, true);
}

bool QRVMailMsg::addAttachment(std::optional<std::string> content, const std::string& name) {
    std::unique_lock lock(mutex_);
    if (std::ranges::find(attachmentNames_, name) != attachmentNames_.end()) {
        lock.unlock();
        systemlog::syslogLine("No attachment added...");
        return true;
    }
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
