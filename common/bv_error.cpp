/*
 * Implements the error record with one lock over all three fields. Every whole-record read takes a
 * single copy through snapshot, and every whole-record write replaces the fields through assign,
 * so a reader never pairs one error's message with another's code. Each text is cut by
 * text::excerpt before it is stored, and the factories start from a clear record and fill it
 * through the setters.
 */
#include "common/bv_error.h"

#include <stdexcept>

#include "platform/text/objc.h"
#include "platform/text/utf.h"

namespace brisvane {
namespace {

// A text as the record keeps it: an excerpt, whoever set it, so reading the
// record never costs more than a few kilobytes.
std::string held(std::string_view text) {
    return text::excerpt(text);
}

// Turns an absent text into std::invalid_argument naming the missing text; both calls in
// setErrorWithText run before assign, so a failure never half-updates the record.
std::string required(const std::optional<std::string>& text, const char* what) {
    if (!text) throw std::invalid_argument(std::string("BVError: the ") + what + " is absent");
    return held(*text);
}

}  // namespace

// The mutex is not copied; only the fields are, and they are read under the source's lock.
BVError::BVError(const BVError& other) : fields_(other.snapshot()) {}

// Copies first and locks this record afterwards, so the two locks are never held together and
// assigning a record to itself does not deadlock.
BVError& BVError::operator=(const BVError& other) {
    assign(other.snapshot());
    return *this;
}

std::shared_ptr<BVError> BVError::init() {
    return std::make_shared<BVError>();
}

std::shared_ptr<BVError> BVError::initWithData(const std::optional<std::string>& text, int32_t code,
                                               const std::optional<std::string>& extended) {
    auto record = init();
    record->setErrorWithText(text, code, extended);
    return record;
}

std::shared_ptr<BVError> BVError::initWithBVError(const BVError& other) {
    return std::make_shared<BVError>(other);
}

std::shared_ptr<BVError> BVError::initWithNSError(const PlatformError& error) {
    auto record = init();
    record->setErrorWithNSError(error);
    return record;
}

void BVError::setErrorWithText(const std::optional<std::string>& text, int32_t code,
                               const std::optional<std::string>& extended) {
    assign({required(text, "message"), code, required(extended, "extended text")});
}

void BVError::setErrorWithError(const BVError& other) {
    assign(other.snapshot());
}

// A platform error carries text from outside (a service's message, a token
// endpoint's description): a line break in it must not forge a line of the
// record as getLastError shows it.
void BVError::setErrorWithNSError(const PlatformError& error) {
    // Going through uint32_t keeps the low 32 bits: a code of 0x100000005 becomes 5, and -16003
    // stays -16003.
    const auto low32 = static_cast<int32_t>(static_cast<uint32_t>(error.code));
    assign({text::blankingControlCharacters(held(error.description)), low32,
            text::blankingControlCharacters(held(error.details.value_or("")))});
}

void BVError::clearError() {
    assign(Fields{});
}

std::string BVError::toString() const {
    // One snapshot feeds all three parts, so they come from the same state; a clear record reads
    // Message: Success, then Code: 0 on the next line.
    const Fields f = snapshot();
    std::string text = "Message: " + f.message + "\nCode: " + std::to_string(f.code);
    if (!f.extended.empty()) text += "\nExtended: " + f.extended;
    return text;
}

std::string BVError::Message() const {
    return snapshot().message;
}

int32_t BVError::Code() const {
    return snapshot().code;
}

std::string BVError::Extended() const {
    return snapshot().extended;
}

void BVError::setMessage(std::string message) {
    // The excerpt is cut before the lock is taken, so the lock is held only for the move.
    std::string kept = held(message);
    std::lock_guard lock(mutex_);
    fields_.message = std::move(kept);
}

void BVError::setCode(int32_t code) {
    std::lock_guard lock(mutex_);
    fields_.code = code;
}

void BVError::setExtended(std::string extended) {
    std::string kept = held(extended);
    std::lock_guard lock(mutex_);
    fields_.extended = std::move(kept);
}

BVError::Fields BVError::snapshot() const {
    std::lock_guard lock(mutex_);
    return fields_;
}

void BVError::assign(Fields fields) {
    std::lock_guard lock(mutex_);
    fields_ = std::move(fields);
}

}  // namespace brisvane
