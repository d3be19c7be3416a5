/*
 * Builds the log line for a sent mail from its MIME text alone: the byte count and the Message-ID
 * found by scanning the header section line by line.
 */
#include "services/mail/sent_mail_log.h"

#include "platform/text/objc.h"

namespace brisvane::mail {

namespace {

constexpr std::string_view kMessageIdField = "message-id:";

// The value of the Message-ID line in the header section, unfolded lines aside:
// the builder writes it on one line.
std::string_view messageIdOf(std::string_view raw) {
    // With no blank line, npos makes substr take the whole text as the header section.
    const size_t headerEnd = raw.find("\r\n\r\n");
    const std::string_view headers = raw.substr(0, headerEnd);
    size_t lineStart = 0;
    while (lineStart < headers.size()) {
        size_t lineEnd = headers.find("\r\n", lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = headers.size();
        const std::string_view line = headers.substr(lineStart, lineEnd - lineStart);
        // The field name matches in any case, so "Message-ID: <a@b>" yields "<a@b>"; only leading
        // blanks are dropped.
        if (line.size() >= kMessageIdField.size() &&
            text::lowercase(line.substr(0, kMessageIdField.size())) == kMessageIdField) {
            std::string_view value = line.substr(kMessageIdField.size());
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            return value;
        }
        // Steps past the CRLF; after the last line this passes the end and ends the loop.
        lineStart = lineEnd + 2;
    }
    return {};
}

}  // namespace

std::string sentMailLogLine(std::string_view raw) {
    return std::to_string(raw.size()) + " bytes, Message-ID: " + std::string(messageIdOf(raw));
}

}  // namespace brisvane::mail
