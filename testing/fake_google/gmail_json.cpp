/*
 * Builds Gmail's JSON answers for labels and messages from Mailbox data. messageJson starts from
 * messageReferenceJson and then adds a payload shaped by the format: the full MIME tree through
 * partJson and bodyJson, or for metadata only the top part's headers, filtered by headersJson. The
 * raw format adds the whole message as web-safe base64. Attachment bodies are not inlined; they
 * are named by the id found in the message's attachmentParts map.
 */
#include "testing/fake_google/gmail_json.h"

#include <algorithm>

#include "testing/fake_google/mail_text.h"
#include "testing/fake_google/mime_codec.h"

namespace brisvane::fake {
namespace {

using Json = nlohmann::ordered_json;

// An empty only list keeps every header; otherwise names match ignoring case, so "subject" keeps a
// "Subject" header.
Json headersJson(const MimePart& part, const std::vector<std::string>& only = {}) {
    Json headers = Json::array();
    for (const MimeHeader& header : part.headers) {
        const bool wanted =
            only.empty() || std::any_of(only.begin(), only.end(), [&](const std::string& name) {
                return equalsIgnoreCase(name, header.name);
            });
        if (wanted) headers.push_back(Json{{"name", header.name}, {"value", header.value}});
    }
    return headers;
}

Json bodyJson(const GmailMessage& message, const MimePart& part, const std::string& partId) {
    Json body;
    if (isAttachmentPart(part)) {
        // Scans attachmentParts for an id whose part path equals partId; if several match, the
        // last one assigned wins.
        for (const auto& [attachmentId, attachmentPart] : message.attachmentParts) {
            if (attachmentPart == partId) body["attachmentId"] = attachmentId;
        }
    }
    body["size"] = part.body.size();
    // Attachments carry only their id and size; data is written only when there is no id and the
    // body is not empty.
    if (!body.contains("attachmentId") && !part.body.empty())
        body["data"] = webSafeBase64Encode(part.body);
    return body;
}

Json partJson(const GmailMessage& message, const MimePart& part, const std::string& partId) {
    Json json;
    json["partId"] = partId;
    json["mimeType"] = part.mimeType;
    json["filename"] = part.filename;
    Json headers = headersJson(part);
    if (!headers.empty()) json["headers"] = std::move(headers);
    json["body"] = bodyJson(message, part, partId);
    if (!part.parts.empty()) {
        Json parts = Json::array();
        for (size_t i = 0; i < part.parts.size(); ++i) {
            // Part ids are dotted paths from the root: the root is "", its children are "0" and
            // "1", and the first child of "1" is "1.0".
            const std::string childId =
                partId.empty() ? std::to_string(i) : partId + "." + std::to_string(i);
            parts.push_back(partJson(message, part.parts[i], childId));
        }
        json["parts"] = std::move(parts);
    }
    return json;
}

Json metadataPayloadJson(const MimePart& payload, const std::vector<std::string>& only) {
    Json json;
    // The metadata payload keeps the root's partId, type, filename and headers, and has no body or
    // parts.
    json["partId"] = "";
    json["mimeType"] = payload.mimeType;
    json["filename"] = payload.filename;
    Json headers = headersJson(payload, only);
    if (!headers.empty()) json["headers"] = std::move(headers);
    return json;
}

}  // namespace

std::optional<MessageFormat> parseMessageFormat(std::string_view name) {
    if (name == "full") return MessageFormat::Full;
    if (name == "metadata") return MessageFormat::Metadata;
    if (name == "minimal") return MessageFormat::Minimal;
    if (name == "raw") return MessageFormat::Raw;
    return std::nullopt;
}

Json labelJson(const GmailLabel& label, const LabelCounts* counts) {
    Json json;
    json["id"] = label.id;
    json["name"] = label.name;
    if (label.messageListVisibility) json["messageListVisibility"] = *label.messageListVisibility;
    if (label.labelListVisibility) json["labelListVisibility"] = *label.labelListVisibility;
    json["type"] = label.type;
    if (counts) {
        json["messagesTotal"] = counts->messagesTotal;
        json["messagesUnread"] = counts->messagesUnread;
        json["threadsTotal"] = counts->threadsTotal;
        json["threadsUnread"] = counts->threadsUnread;
    }
    return json;
}

Json messageReferenceJson(const GmailMessage& message, bool withLabels) {
    Json json;
    json["id"] = message.id;
    json["threadId"] = message.threadId;
    // The labelIds member is left out when withLabels is false or the message has no labels.
    if (withLabels && !message.labelIds.empty()) json["labelIds"] = message.labelIds;
    return json;
}

Json messageJson(const GmailMessage& message, MessageFormat format,
                 const std::vector<std::string>& metadataHeaders) {
    Json json = messageReferenceJson(message);
    json["snippet"] = message.snippet;
    // The minimal format gets neither a payload nor raw, only the reference fields, snippet, size,
    // historyId and internalDate.
    if (format == MessageFormat::Full) json["payload"] = partJson(message, message.payload, "");
    if (format == MessageFormat::Metadata) {
        json["payload"] = metadataPayloadJson(message.payload, metadataHeaders);
    }
    // sizeEstimate is the byte length of the raw message.
    json["sizeEstimate"] = message.raw.size();
    // historyId and internalDate are sent as decimal strings, not JSON numbers.
    json["historyId"] = std::to_string(message.historyId);
    json["internalDate"] = std::to_string(message.internalDate);
    if (format == MessageFormat::Raw) json["raw"] = webSafeBase64Encode(message.raw);
    return json;
}

}  // namespace brisvane::fake
