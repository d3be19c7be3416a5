#include "services/mail/mail_body.h"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/text/base64.h"
#include "platform/text/objc.h"
#include "services/mail/mail_charset.h"
#include "services/mail/mail_headers.h"

namespace brisvane::mail {

namespace {

using rest::gmail::MessagePart;

std::string_view typeWord(BodyType type) {
    return type == BodyType::Plain ? "plain" : "html";
}

// The single part's test takes the type as Gmail wrote it; the walk below
// lower-cases it first.
bool typeContains(const MessagePart& part, std::string_view word) {
    return part.mimeType().value_or("").find(word) != std::string::npos;
}

bool isSinglePart(const MessagePart& payload) {
    return !payload.parts() && payload.body();
}

using Level = std::optional<std::vector<MessagePart>>;

// Adds the matching leaves of one level to `running`, up to the first part
// that has parts of its own; gives that part's parts, the level to read next.
Level readBodyLevel(const std::vector<MessagePart>& parts, BodyType type, std::string& running) {
    for (const MessagePart& part : parts) {
        if (auto children = part.parts()) return children;
        const auto body = part.body();
        if (!body || !body->data()) continue;
        if (text::lowercase(part.mimeType().value_or("")).find(typeWord(type)) ==
            std::string::npos) {
            continue;
        }
        const std::optional<std::string> text = partText(part);
        if (!text) throw std::runtime_error("A body part of the message could not be decoded.");
        running += *text;
    }
    return std::nullopt;
}

// The walk never comes back up from a level it enters, so it is a loop over
// levels: the call stack stays the same however deep a message nests.
std::string walkBody(Level level, BodyType type) {
    std::string running;
    while (level) level = readBodyLevel(*level, type, running);
    return running;
}

bool walkForHTML(Level level) {
    while (level) {
        Level next;
        for (const MessagePart& part : *level) {
            if ((next = part.parts())) break;
            if (part.body() && typeContains(part, "html")) return true;
        }
        level = std::move(next);
    }
    return false;
}

}  // namespace

std::optional<std::string> partText(const MessagePart& part) {
    const auto body = part.body();
    const std::optional<std::string> data = body ? body->data() : std::nullopt;
    if (!data) return "";
    const std::optional<std::string> bytes = text::webSafeBase64Decode(*data);
    if (!bytes) return std::nullopt;
    const auto headers = part.headers();
    const std::optional<std::string> contentType =
        headers ? getPayloadField("contenttype", *headers) : std::nullopt;
    return charsetToUtf8(*bytes, charsetParameter(contentType.value_or("")));
}

std::optional<std::string> messageBody(const MessagePart& payload, BodyType type) {
    if (isSinglePart(payload)) {
        if (!typeContains(payload, typeWord(type))) return "";
        return partText(payload);
    }
    return walkBody(payload.parts().value_or(std::vector<MessagePart>{}), type);
}

bool isBodyHTML(const MessagePart& payload) {
    if (isSinglePart(payload)) return typeContains(payload, "html");
    return walkForHTML(payload.parts().value_or(std::vector<MessagePart>{}));
}

}  // namespace brisvane::mail
