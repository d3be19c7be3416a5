// The error record that the engine, the sign-in object and every service
// adapter own: a message, a code and an extended text. Each text is kept as
// text::excerpt cuts it (at most 1,024 bytes and "…"), whatever it was set
// from.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/error/platform_error.h"

namespace brisvane {

class BVError {
public:
    // A clear record: "Success", 0, "".
    BVError() = default;
    BVError(const BVError& other);
    BVError& operator=(const BVError& other);

    static std::shared_ptr<BVError> init();
    // Both texts must be present: an absent one raises std::invalid_argument.
    static std::shared_ptr<BVError> initWithData(const std::optional<std::string>& text,
                                                 int32_t code,
                                                 const std::optional<std::string>& extended);
    static std::shared_ptr<BVError> initWithBVError(const BVError& other);
    static std::shared_ptr<BVError> initWithNSError(const PlatformError& error);

    // Overwrites all three fields; an absent text raises std::invalid_argument
    // and leaves the record as it was.
    void setErrorWithText(const std::optional<std::string>& text, int32_t code,
                          const std::optional<std::string>& extended);
    void setErrorWithError(const BVError& other);
    // Message = the description, Code = the low 32 bits of the code, Extended =
    // the details, or "" when there are none (a record never holds an absent text).
    void setErrorWithNSError(const PlatformError& error);
    void clearError();

    // "Message: <message>\nCode: <code>", then "\nExtended: <extended>" when the
    // extended text is not empty.
    std::string toString() const;

    std::string Message() const;
    int32_t Code() const;
    std::string Extended() const;
    void setMessage(std::string message);
    void setCode(int32_t code);
    void setExtended(std::string extended);

private:
    struct Fields {
        std::string message = "Success";
        int32_t code = 0;
        std::string extended;
    };
    Fields snapshot() const;
    void assign(Fields fields);

    // The record is filled by request completions as well as by the caller's
    // thread, so every field is read and written under the lock.
    mutable std::mutex mutex_;
    Fields fields_;
};

}  // namespace brisvane
