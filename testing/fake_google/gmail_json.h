// Gmail's JSON forms of labels and messages.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fake_google/mailbox.h"

namespace brisvane::fake {

enum class MessageFormat { Full, Metadata, Minimal, Raw };
std::optional<MessageFormat> parseMessageFormat(std::string_view name);

// A label; the four counts only when given (labels.get has them, labels.list not).
nlohmann::ordered_json labelJson(const GmailLabel& label, const LabelCounts* counts = nullptr);
// The message as users.messages.get answers it in the given format. Metadata
// keeps only the named headers when any are named.
nlohmann::ordered_json messageJson(const GmailMessage& message, MessageFormat format,
                                   const std::vector<std::string>& metadataHeaders = {});
// The short form that insert, send, modify and list answer: id, threadId, labelIds.
nlohmann::ordered_json messageReferenceJson(const GmailMessage& message, bool withLabels = true);

}  // namespace brisvane::fake
