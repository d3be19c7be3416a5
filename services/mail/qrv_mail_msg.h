// The builder of an outgoing mail: recipients, subject, priority, a plain or
// an HTML body and attachments, written out by raw() as one MIME text that the
// callers hand to Gmail. It talks to no service.
//
// Every field has a read and a write accessor of the same name. The object is
// shared (the engine keeps it as its current record), so each accessor loads
// or stores under the object's lock and a read hands out a copy.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisvane {

class QRVMailMsg {
public:
    // Every field at its initial value, the outer boundary from a fresh UUID.
    QRVMailMsg();
    static std::shared_ptr<QRVMailMsg> init();

    // The whole message, every line ended by CRLF. Each call takes the
    // current date (an RFC 5322 date in English, in the local zone with its
    // offset) and fresh UUIDs for the Message-ID ("<UUID@DOMAIN>", the domain
    // of the From address, else the host's name, else "localhost") and, for an
    // HTML body, the inner boundary; the object itself is not changed. Both
    // bodies go out as UTF-8 quoted-printable; in the plain one a CR, an LF or
    // a CRLF is one line break. Attachment Base64 is written in lines of 76.
    // Header lines are folded at blanks within 78 characters; values beyond
    // ASCII, and words too long for a line, are written as UTF-8 encoded
    // words (in address headers, the display names only), and a file name
    // that needs it in the RFC 2231 form beside encoded words. Throws
    // std::logic_error when the three attachment lists differ in length (only
    // their setters can make them so).
    std::string raw() const;

    // Adds the Base64 text `content` under `name`, beside any attachment of
    // the same name: every file given goes out. Absent content throws
    // std::invalid_argument and adds nothing. The answer is always true.
    bool addAttachment(std::optional<std::string> content, const std::string& name);
    // Removes entry `index` of the three lists; an index outside them changes
    // nothing.
    void removeAttachment(uint64_t index);

    // The content type for a file extension, compared without regard to case;
    // "application/octet-stream" for any extension outside the table. The
    // extension is written to the system log first.
    static std::string determineFileContentType(std::string_view extension);

    // htmlBody as the quoted-printable text of the HTML part (its bytes are
    // UTF-8): CR, "!", '"', "=", "_" and "%" are written =0D, =21, =22, =3D,
    // =5F and =25, every byte above 0x7E as =XX, and lines stay within 76
    // characters by soft line breaks.
    std::string formatHTML() const;

    std::string body() const { return load(body_); }
    void setBody(std::string value) { store(body_, std::move(value)); }
    std::string htmlBody() const { return load(htmlBody_); }
    void setHtmlBody(std::string value) { store(htmlBody_, std::move(value)); }
    std::string bcc() const { return load(bcc_); }
    void setBcc(std::string value) { store(bcc_, std::move(value)); }
    std::string cc() const { return load(cc_); }
    void setCc(std::string value) { store(cc_, std::move(value)); }
    std::string to() const { return load(to_); }
    void setTo(std::string value) { store(to_, std::move(value)); }
    std::string from() const { return load(from_); }
    void setFrom(std::string value) { store(from_, std::move(value)); }
    // Kept for the caller; never written into the message.
    std::string bodyFormat() const { return load(bodyFormat_); }
    void setBodyFormat(std::string value) { store(bodyFormat_, std::move(value)); }
    bool isBodyHTML() const { return load(isBodyHTML_); }
    void setIsBodyHTML(bool value) { store(isBodyHTML_, value); }
    std::string priority() const { return load(priority_); }
    void setPriority(std::string value) { store(priority_, std::move(value)); }
    std::string replyTo() const { return load(replyTo_); }
    void setReplyTo(std::string value) { store(replyTo_, std::move(value)); }
    // Kept for the caller; never written into the message.
    std::string sender() const { return load(sender_); }
    void setSender(std::string value) { store(sender_, std::move(value)); }
    std::string subject() const { return load(subject_); }
    void setSubject(std::string value) { store(subject_, std::move(value)); }
    std::string boundary() const { return load(boundary_); }
    void setBoundary(std::string value) { store(boundary_, std::move(value)); }
    // Written as "<version>.0".
    int32_t mimeVersion() const { return load(mimeVersion_); }
    void setMimeVersion(int32_t value) { store(mimeVersion_, value); }

    // The three attachment lists run in parallel: entry i of each describes
    // attachment i, in the order of adding.
    std::vector<std::string> attachments() const { return load(attachments_); }
    void setAttachments(std::vector<std::string> value) { store(attachments_, std::move(value)); }
    std::vector<std::string> attachmentNames() const { return load(attachmentNames_); }
    void setAttachmentNames(std::vector<std::string> value) {
        store(attachmentNames_, std::move(value));
    }
    std::vector<std::string> attachmentTypes() const { return load(attachmentTypes_); }
    void setAttachmentTypes(std::vector<std::string> value) {
        store(attachmentTypes_, std::move(value));
    }

private:
    template <class T>
    T load(const T& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }
    template <class T>
    void store(T& field, T value) {
        std::lock_guard lock(mutex_);
        field = std::move(value);
    }

    struct Stamp;
    // Writes the message into a std::string or a size counter.
    template <class Out>
    void writeRaw(Out& out, const Stamp& stamp) const;

    mutable std::mutex mutex_;
    std::string body_;
    std::string htmlBody_;
    std::string bcc_;
    std::string cc_;
    std::string to_;
    std::string from_;
    std::string bodyFormat_ = "Plain";
    bool isBodyHTML_ = false;
    std::string priority_ = "Normal";
    std::string replyTo_;
    std::string sender_;
    std::string subject_;
    std::string boundary_;
    int32_t mimeVersion_ = 1;
    std::vector<std::string> attachments_;
    std::vector<std::string> attachmentNames_;
    std::vector<std::string> attachmentTypes_;
};

}  // namespace brisvane
