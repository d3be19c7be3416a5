// The in-memory Gmail mailbox: labels and messages built from raw MIME text.
// Every member function takes the emulator's lock, so tests may call them while
// the server runs.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fake_google/mime_message.h"

namespace brisvane::fake {

struct GmailLabel {
    std::string id;
    std::string name;
    std::string type;  // "system" or "user"
    std::optional<std::string> messageListVisibility;
    std::optional<std::string> labelListVisibility;
};

struct LabelCounts {
    int64_t messagesTotal = 0;
    int64_t messagesUnread = 0;
    int64_t threadsTotal = 0;
    int64_t threadsUnread = 0;
};

struct GmailMessage {
    std::string id;
    std::string threadId;
    std::vector<std::string> labelIds;
    int64_t internalDate = 0;  // milliseconds since 1970
    uint64_t historyId = 0;
    std::string raw;
    MimePart payload;
    std::map<std::string, std::string> attachmentParts;  // attachment id -> part id
    std::string snippet;
    std::string searchText;  // searchWords() of the headers, body text and file names

    bool hasLabel(std::string_view labelId) const;
    bool hasAttachment() const { return !attachmentParts.empty(); }
    // The part of that id ("" the payload, "1.0" the first child of the second part).
    const MimePart* part(std::string_view partId) const;
};

enum class LabelRefusal { None, InvalidName, NameTaken };

class Mailbox {
public:
    explicit Mailbox(std::recursive_mutex& mutex);

    std::string accountEmail() const;
    void setAccountEmail(std::string email);
    // The clock of sent mail and of relative searches (newer_than:); the system
    // clock unless a test set a time.
    int64_t nowMillis() const;
    void setNowMillis(std::optional<int64_t> millis);

    std::vector<GmailLabel> labels() const;
    std::optional<GmailLabel> label(std::string_view id) const;
    std::optional<GmailLabel> labelByName(std::string_view name) const;
    // A new user label; a refusal when the name is empty, a system label's or taken.
    LabelRefusal createLabel(GmailLabel& label);
    // Adds a user label and answers its id (the existing one when the name is taken).
    std::string addLabel(const std::string& name);
    LabelCounts counts(std::string_view labelId) const;

    struct NewMessage {
        std::string raw;
        std::vector<std::string> labelIds;    // ids of existing labels
        std::optional<int64_t> internalDate;  // else the Date header's, else now
        std::optional<std::string> threadId;  // an existing thread to join
    };
    GmailMessage insert(NewMessage message);
    // For tests: labels may be given by id or by a user label's name.
    std::string addMessage(std::string_view raw,
                           const std::vector<std::string>& labels = {"INBOX"});
    std::optional<GmailMessage> message(std::string_view id) const;
    std::vector<GmailMessage> messagesNewestFirst() const;
    std::optional<GmailMessage> modifyLabels(std::string_view id,
                                             const std::vector<std::string>& add,
                                             const std::vector<std::string>& remove);
    bool deleteMessage(std::string_view id);
    size_t messageCount() const;
    uint64_t historyId() const;

private:
    GmailMessage* find(std::string_view id);
    std::string resolveThread(const MimePart& payload, const std::optional<std::string>& threadId);
    std::string labelIdFor(const std::string& idOrName) const;

    std::recursive_mutex& mutex_;
    std::string accountEmail_ = "me@example.com";
    std::optional<int64_t> now_;
    std::vector<GmailLabel> labels_;
    std::vector<GmailMessage> messages_;  // in order of arrival
    uint64_t historyId_ = 1000;
    uint64_t nextMessage_ = 1;
    int nextLabel_ = 1;
};

}  // namespace brisvane::fake
