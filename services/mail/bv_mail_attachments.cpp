// The attachments of the message opened last (count, names, content IDs and
// content fetched from Gmail) and adding content to a mail being composed.
#include <stdexcept>
#include <utility>

#include "common/answers.h"
#include "platform/files/files.h"
#include "platform/syslog/syslog.h"
#include "platform/text/base64.h"
#include "services/mail/attachment_path.h"
#include "services/mail/bv_mail.h"
#include "services/mail/mail_headers.h"

namespace brisvane {

namespace {

using systemlog::syslogLine;

constexpr char kNoContent[] = "ERROR: Path is not valid, cannot attach!";
constexpr char kNoFileName[] = "ERROR: Attachment file name cannot be empty or nil, cannot attach!";
// A larger file is refused as one that cannot be read: its Base64 copy and
// the message texts built from it must stay within reason.
constexpr size_t kMaxAttachmentFileBytes = 64u << 20;

// A text for a log line; an absent one reads as the platform writes nil.
std::string shown(const std::optional<std::string>& text) {
    return text ? *text : "(null)";
}

// An attachment's bytes are the user's: a log line gives their size only.
std::string sizeOf(const std::optional<std::string>& bytes) {
    return bytes ? std::to_string(bytes->size()) + " bytes" : "(null)";
}

bool hasFileName(const std::optional<std::string>& fileName) {
    return fileName && !fileName->empty();
}

const rest::gmail::Message& openedMessage(const BVMail::MailRecord& record) {
    const auto* message = std::get_if<rest::gmail::Message>(&record);
    if (!message) {
        throw std::invalid_argument(
            "An attachment's content is fetched for an opened Gmail message only.");
    }
    return *message;
}

QRVMailMsg& composedMail(const BVMail::MailRecord& record) {
    const auto* mail = std::get_if<std::shared_ptr<QRVMailMsg>>(&record);
    if (!mail || !*mail) {
        throw std::invalid_argument("Attachments are added to a mail being composed only.");
    }
    return **mail;
}

std::string_view bytesOf(const files::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// What a content download brought: the bytes, or none; `undecodable` when
// Gmail answered with data that is not Base64.
struct BVMail::Download {
    std::optional<std::string> bytes;
    bool undecodable = false;
};

const BVMail::MessagePart* BVMail::chooseAttachment(int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= listAttachments_.size()) {
        lastError()->setErrorWithText(std::string(adapter_errors::kIndexOutOfBoundsMessage),
                                      adapter_errors::kIndexOutOfBounds, "");
        return nullptr;
    }
    return &listAttachments_[static_cast<size_t>(index)];
}

BVMail::Download BVMail::downloadAttachment(const MailRecord& record, const MessagePart& entry) {
    const auto body = entry.as<rest::gmail::MessagePart>().body();
    const std::optional<std::string> attachmentId = body ? body->attachmentId() : std::nullopt;
    if (!attachmentId || attachmentId->empty()) return {};
    const std::optional<std::string> messageId = openedMessage(record).identifier();
    if (!messageId) throw std::invalid_argument("The opened message has no id.");
    const auto outcome = runQuery(mail::messagesAttachmentsGet(userID_, *messageId, *attachmentId));
    if (!outcome.result()) return {};  // failed (the error is kept) or unanswered
    // Gmail's web-safe Base64, read strictly: line breaks, other characters or
    // missing padding do not decode. Decoded where it lies, not copied.
    rest::gmail::MessagePartBody answer = *outcome.result();
    std::optional<std::string> bytes = answer.takeData();
    if (!bytes || !text::paddedWebSafeBase64DecodeInPlace(*bytes)) return {std::nullopt, true};
    return {std::move(bytes)};
}

int64_t BVMail::getAttachmentCount(const MailRecord&) {
    lastError()->clearError();
    if (!hasService()) return -1;
    return static_cast<int64_t>(listAttachments_.size());
}

std::optional<std::string> BVMail::getAttachmentName(const MailRecord&, int64_t index) {
    lastError()->clearError();
    if (!hasService()) return answers::error();
    const MessagePart* entry = chooseAttachment(index);
    if (!entry) return answers::error();
    return entry->filename();
}

std::optional<std::string> BVMail::getAttachmentContentID(const MailRecord&, int64_t index) {
    lastError()->clearError();
    if (!hasService()) return answers::error();
    const MessagePart* entry = chooseAttachment(index);
    if (!entry) return answers::error();
    const auto headers = entry->as<rest::gmail::MessagePart>().headers();
    return mail::getPayloadField("contentid",
                                 headers.value_or(std::vector<rest::gmail::MessagePartHeader>{}));
}

std::optional<std::string> BVMail::getAttachmentData(const MailRecord& message, int64_t index,
                                                     std::optional<std::string>& fileName) {
    lastError()->clearError();
    if (!hasService()) return std::nullopt;
    const MessagePart* entry = chooseAttachment(index);
    if (!entry) return std::nullopt;
    fileName = entry->filename();
    return downloadAttachment(message, *entry).bytes;
}

bool BVMail::saveAttachmentToFile(const MailRecord& message, const std::optional<std::string>& path,
                                  int64_t index) {
    lastError()->clearError();
    if (!hasService()) return false;
    const MessagePart* entry = chooseAttachment(index);
    if (!entry) return false;
    if (!path) throw std::invalid_argument("No file path was given to save the attachment to.");
    const Download download = downloadAttachment(message, *entry);
    if (download.undecodable) lastError()->setErrorWithText("", 0, "");
    if (!download.bytes) return false;
    PlatformError writeError;
    if (!files::writeFileAtomically(*path, *download.bytes, &writeError)) {
        lastError()->setErrorWithNSError(writeError);
        return false;
    }
    return true;
}

bool BVMail::addAttachment(const MailRecord& message, const std::optional<std::string>& fileData,
                           const std::optional<std::string>& fileName, bool /*compressed*/) {
    lastError()->clearError();
    if (!hasService()) return false;
    if (!fileData) {
        syslogLine(kNoContent);
        syslogLine("Data Stream: " + sizeOf(fileData));
        syslogLine("Filename: " + shown(fileName));
        return false;
    }
    if (!hasFileName(fileName)) {
        syslogLine(kNoFileName);
        syslogLine("Data Stream: " + sizeOf(fileData));
        syslogLine("Filename: " + shown(fileName));
        return false;
    }
    return composedMail(message).addAttachment(text::base64EncodeLines(*fileData), *fileName);
}

bool BVMail::addAttachment(const MailRecord& message, const std::optional<std::string>& filePath,
                           const std::optional<std::string>& fileName) {
    lastError()->clearError();
    if (!hasService()) return false;
    if (!filePath || !hasFileName(fileName)) {
        syslogLine(filePath ? kNoFileName : kNoContent);
        syslogLine("Path: " + shown(filePath));
        syslogLine("Filename: " + shown(fileName));
        return false;
    }
    const std::string location = mail::attachmentFileLocation(*filePath, mail::kHostPathPlatform);
    QRVMailMsg& mail = composedMail(message);
    PlatformError readError;
    const std::optional<files::Bytes> bytes =
        files::readWholeFile(location, kMaxAttachmentFileBytes, &readError);
    // The reason worth reporting is why the file was unreadable.
    if (!bytes) throw std::runtime_error(readError.description);
    return mail.addAttachment(text::base64EncodeLines(bytesOf(*bytes)), *fileName);
}

}  // namespace brisvane
