// The attachment operations: adding to the mail being composed, and reading
// the attachments of the message opened last, through the mail adapter.
#include "engine/bv_funcs.h"
#include "engine/engine_errors.h"

namespace brisvane {

namespace {

using namespace engine_errors;
namespace raised = engine_errors::attachment_exception;

constexpr std::string_view kMailType = "mail";

// A NUL would cut a path short where the system reads it, so a path or a file
// name that holds one is refused before any file is touched.
constexpr std::string_view kNulInPathMessage = "The path holds a NUL character.";
constexpr int32_t kNulInPathCode = -4;

// Answers yes when any given text holds a NUL byte. An absent optional is skipped, so a missing
// file name never counts: {"a.pdf", nullopt} gives no, while "a\0b" is found at index 1 and gives
// yes.
bool holdsNul(std::initializer_list<std::optional<std::string_view>> texts) {
    for (const auto& text : texts) {
        if (text && text->find('\0') != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

// This is the frame shared by every attachment operation. It clears the record, then checks in
// this order that the user is signed in, that the current record's type is mail, and that no path
// holds a NUL. Only then does the work run through renewingOnce with the same label and failure
// value. A refusal or exception answers failureValue with the record filled.
template <class Result, class Work>
Result BVFuncs::attachmentOperation(std::string_view label, std::string_view exceptionMessage,
                                    Result failureValue, Work&& work, bool pathHoldsNul) {
    clearError();
    try {
        if (!signedInFor(label)) return failureValue;
        // The type is compared lowercased, so a record typed "Mail" or "MAIL" passes too.
        if (lowercased(m_strRecordType_) != kMailType) {
            setError(kNoMailRecordMessage, kNothingCurrent, label);
            return failureValue;
        }
        if (pathHoldsNul) {
            setError(kNulInPathMessage, kNulInPathCode, label);
            return failureValue;
        }
        return renewingOnce(label, failureValue, [&] {
            Result answer = work(currentMailRecord());
            // The adapter's record is copied even when it is clear.
            if (answer == failureValue) copyError(*mailHandler_->lastError());
            return answer;
        });
    } catch (const std::exception& exception) {
        // Every exception is caught here. Its text becomes the record's extended field, under the
        // operation's own message and the kException code.
        setError(exceptionMessage, kException, exception.what());
    } catch (...) {
        setError(exceptionMessage, kException, "unknown exception");
    }
    return failureValue;
}

// Picks out the alternative the adapter takes, either a fetched message or a message being
// composed. With no current record, or any other alternative, the answer is a default-built
// record.
BVMail::MailRecord BVFuncs::currentMailRecord() const {
    if (!m_objCurrentRecord_) return {};
    if (const auto* message = std::get_if<rest::gmail::Message>(&*m_objCurrentRecord_)) {
        return *message;
    }
    if (const auto* composed = std::get_if<std::shared_ptr<QRVMailMsg>>(&*m_objCurrentRecord_)) {
        return *composed;
    }
    return {};
}

// Adds data held in memory. Only the file name is checked for NUL; the data itself is not.
bool BVFuncs::addAttachment(const std::optional<std::string>& fileData,
                            const std::optional<std::string>& fileName, bool isCompressed) {
    return attachmentOperation(
        label::kAddAttachment, raised::kAdding, false,
        [&](const auto& record) {
            return mailHandler_->addAttachment(record, fileData, fileName, isCompressed);
        },
        holdsNul({fileName}));
}

// Adds a file read from disk. Both the path and the optional name are checked for NUL before the
// adapter is called.
bool BVFuncs::addAttachment(const std::string& filePath,
                            const std::optional<std::string>& fileName) {
    return attachmentOperation(
        label::kAddAttachment, raised::kAdding, false,
        [&](const auto& record) {
            return mailHandler_->addAttachment(record, std::optional<std::string>(filePath),
                                               fileName);
        },
        holdsNul({filePath, fileName}));
}

// The failure value is -1, which no real count can be.
int64_t BVFuncs::getAttachmentCount() {
    return attachmentOperation(
        label::kGetAttachmentCount, raised::kCounting, int64_t{-1},
        [&](const auto& record) { return mailHandler_->getAttachmentCount(record); });
}

// answers::error() is the failure value. An adapter answer equal to it copies the adapter's
// record.
std::optional<std::string> BVFuncs::getAttachmentName(int64_t index) {
    return attachmentOperation(
        label::kGetAttachmentName, raised::kNaming, answers::error(),
        [&](const auto& record) { return mailHandler_->getAttachmentName(record, index); });
}

std::optional<std::string> BVFuncs::getAttachmentCID(int64_t index) {
    return attachmentOperation(
        label::kGetAttachmentCID, raised::kContentId, answers::error(),
        [&](const auto& record) { return mailHandler_->getAttachmentContentID(record, index); });
}

// No path is passed, so no NUL check applies. The failure value is an empty optional, and fileName
// reaches the adapter as a non-const reference.
std::optional<std::string> BVFuncs::saveAttachmentToContainer(
    int64_t index, std::optional<std::string>& fileName) {
    return attachmentOperation(label::kSaveAttachment, raised::kSaving,
                               std::optional<std::string>(), [&](const auto& record) {
                                   return mailHandler_->getAttachmentData(record, index, fileName);
                               });
}

// Only the target path is checked for NUL. An absent path passes the check and is left to the
// adapter.
bool BVFuncs::saveAttachmentToFile(const std::optional<std::string>& filePath, int64_t index) {
    return attachmentOperation(
        label::kSaveAttachment, raised::kSaving, false,
        [&](const auto& record) {
            return mailHandler_->saveAttachmentToFile(record, filePath, index);
        },
        holdsNul({filePath}));
}

}  // namespace brisvane
