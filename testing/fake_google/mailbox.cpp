/*
 * Keeps an in-memory Gmail mailbox of labels and messages parsed from raw MIME text, guarded by a
 * recursive mutex that belongs to the emulator, so public methods can call each other while
 * holding it (createLabel calls labelByName, insert calls nowMillis). Every message goes through
 * insert, which takes an id from a serial counter, parses the raw text, settles the internal date
 * and thread, and works out the snippet, search text and attachment ids once so that reads need no
 * parsing. Each change that is stored (a new label, an inserted message, a label change, a
 * deletion) advances historyId_. Lookups hand back copies, never pointers into the stored vectors.
 */
#include "testing/fake_google/mailbox.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <set>
#include <stdexcept>

#include "testing/fake_google/mail_date.h"
#include "testing/fake_google/mail_text.h"
#include "testing/fake_google/mime_codec.h"

namespace brisvane::fake {
namespace {

// Id and name are the same string for every system label; hidden rows get both visibility fields
// set, the others leave them unset.
std::vector<GmailLabel> systemLabels() {
    struct Row {
        const char* id;
        bool hidden;
    };
    static constexpr Row kRows[] = {
        {"CHAT", true},
        {"SENT", false},
        {"INBOX", false},
        {"IMPORTANT", true},
        {"TRASH", true},
        {"DRAFT", false},
        {"SPAM", true},
        {"CATEGORY_FORUMS", false},
        {"CATEGORY_UPDATES", false},
        {"CATEGORY_PERSONAL", false},
        {"CATEGORY_PROMOTIONS", false},
        {"CATEGORY_SOCIAL", false},
        {"STARRED", false},
        {"UNREAD", false},
    };
    std::vector<GmailLabel> labels;
    for (const Row& row : kRows) {
        // Field order follows GmailLabel: id, name, type, messageListVisibility,
        // labelListVisibility.
        GmailLabel label{row.id, row.id, "system", std::nullopt, std::nullopt};
        if (row.hidden) {
            label.messageListVisibility = "hide";
            label.labelListVisibility = "labelHide";
        }
        labels.push_back(label);
    }
    return labels;
}

// A fixed base plus serial times 0x11, as 16 zero-padded lowercase hex digits; serial 1 gives
// "18f0a00000000011" and serial 2 gives "18f0a00000000022".
std::string messageIdText(uint64_t serial) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(0x18f0a00000000000ULL + serial * 0x11));
    return text;
}

// Builds one text from "Name: value" lines for every header, then the text of every body part,
// then the file name of every part, and normalises it with searchWords.
std::string searchTextOf(const MimePart& payload) {
    std::string text;
    for (const MimeHeader& header : payload.headers)
        text += header.name + ": " + header.value + "\n";
    text += allBodyText(payload);
    // The walk visits the payload itself and every nested part; pushing children in order means
    // siblings are visited last to first.
    std::vector<const MimePart*> stack = {&payload};
    while (!stack.empty()) {
        const MimePart* part = stack.back();
        stack.pop_back();
        if (!part->filename.empty()) text += part->filename + "\n";
        for (const MimePart& child : part->parts) stack.push_back(&child);
    }
    return searchWords(text);
}

// Gives every attachment part an id of its own, remembering which part it names.
void collectAttachments(const MimePart& part, const std::string& partId,
                        const std::string& messageId, std::map<std::string, std::string>& out) {
    // The id is a fixed prefix plus the web-safe Base64 of "messageId/partId/attachment". The map
    // points it at the dotted part path: "" for the root, "0" and "1" for its children, "1.0"
    // below those, the scheme GmailMessage::part reads.
    if (isAttachmentPart(part)) {
        std::string id = "ANGjdJ" + webSafeBase64Encode(messageId + "/" + partId + "/attachment");
        // With padding gone the id holds only letters, digits, '-' and '_'.
        std::erase(id, '=');
        out[id] = partId;
    }
    for (size_t i = 0; i < part.parts.size(); ++i) {
        const std::string childId =
            partId.empty() ? std::to_string(i) : partId + "." + std::to_string(i);
        collectAttachments(part.parts[i], childId, messageId, out);
    }
}

// Collects every "<...>" span, brackets included, in order. An '<' with no later '>' ends the
// scan, and the search resumes one past each '<', so "<<a>" yields both "<<a>" and "<a>".
std::vector<std::string> messageIdsIn(std::string_view text) {
    std::vector<std::string> ids;
    for (size_t open = text.find('<'); open != std::string_view::npos;
         open = text.find('<', open + 1)) {
        const size_t close = text.find('>', open);
        if (close == std::string_view::npos) break;
        ids.emplace_back(text.substr(open, close - open + 1));
    }
    return ids;
}

}  // namespace

// Compares ids exactly, so a label name such as "Inbox" does not match "INBOX".
bool GmailMessage::hasLabel(std::string_view labelId) const {
    return std::find(labelIds.begin(), labelIds.end(), labelId) != labelIds.end();
}

// Walks one dotted index per level: "1.0" is parts[1].parts[0]. A segment that does not parse
// wholly as a decimal number, or that is past the last child, gives nullptr.
const MimePart* GmailMessage::part(std::string_view partId) const {
    const MimePart* current = &payload;
    while (!partId.empty()) {
        const size_t dot = partId.find('.');
        const std::string_view index = partId.substr(0, dot);
        size_t position = 0;
        // from_chars takes no sign or leading blanks, and the end check refuses a segment such as
        // "1x".
        const auto [end, error] =
            std::from_chars(index.data(), index.data() + index.size(), position);
        if (error != std::errc() || end != index.data() + index.size() ||
            position >= current->parts.size()) {
            return nullptr;
        }
        current = &current->parts[position];
        partId = dot == std::string_view::npos ? std::string_view() : partId.substr(dot + 1);
    }
    return current;
}

// The mutex is held by reference, so it has to outlive the mailbox; labels start as the system
// list.
Mailbox::Mailbox(std::recursive_mutex& mutex) : mutex_(mutex), labels_(systemLabels()) {}

std::string Mailbox::accountEmail() const {
    std::lock_guard lock(mutex_);
    return accountEmail_;
}

void Mailbox::setAccountEmail(std::string email) {
    std::lock_guard lock(mutex_);
    accountEmail_ = std::move(email);
}

// A time set by setNowMillis wins; an empty optional goes back to the system clock in milliseconds
// since 1970.
int64_t Mailbox::nowMillis() const {
    std::lock_guard lock(mutex_);
    if (now_) return *now_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Mailbox::setNowMillis(std::optional<int64_t> millis) {
    std::lock_guard lock(mutex_);
    now_ = millis;
}

std::vector<GmailLabel> Mailbox::labels() const {
    std::lock_guard lock(mutex_);
    return labels_;
}

std::optional<GmailLabel> Mailbox::label(std::string_view id) const {
    std::lock_guard lock(mutex_);
    for (const GmailLabel& label : labels_) {
        if (label.id == id) return label;
    }
    return std::nullopt;
}

// Compares Unicode case-folded names, so "inbox" finds the system label "INBOX"; the first match
// in list order wins.
std::optional<GmailLabel> Mailbox::labelByName(std::string_view name) const {
    std::lock_guard lock(mutex_);
    for (const GmailLabel& label : labels_) {
        if (foldCase(label.name) == foldCase(name)) return label;
    }
    return std::nullopt;
}

// On success fills in label.id and label.type through the reference. Ids run "Label_1", "Label_2"
// and so on; a refused call does not use up a number, and deleted labels cannot free one.
LabelRefusal Mailbox::createLabel(GmailLabel& label) {
    std::lock_guard lock(mutex_);
    if (trimWhitespace(label.name).empty()) return LabelRefusal::InvalidName;
    // A clash with a system label's name, such as "Starred", is InvalidName rather than NameTaken.
    if (std::optional<GmailLabel> existing = labelByName(label.name)) {
        return existing->type == "system" ? LabelRefusal::InvalidName : LabelRefusal::NameTaken;
    }
    label.id = "Label_" + std::to_string(nextLabel_++);
    label.type = "user";
    labels_.push_back(label);
    ++historyId_;
    return LabelRefusal::None;
}

// An existing name, system or user, answers its id, so with the lock held the only throw left is
// for a blank name.
std::string Mailbox::addLabel(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (std::optional<GmailLabel> existing = labelByName(name)) return existing->id;
    GmailLabel label{"", name, "user", "show", "labelShow"};
    if (createLabel(label) != LabelRefusal::None)
        throw std::invalid_argument("invalid label name: " + name);
    return label.id;
}

// Threads are distinct threadIds among messages carrying the label, and a thread counts as unread
// when any of those messages is UNREAD. Two labelled messages of one thread, one unread, give 2,
// 1, 1, 1; an unknown label gives all zeros.
LabelCounts Mailbox::counts(std::string_view labelId) const {
    std::lock_guard lock(mutex_);
    LabelCounts counts;
    std::set<std::string> threads;
    std::set<std::string> unreadThreads;
    for (const GmailMessage& message : messages_) {
        if (!message.hasLabel(labelId)) continue;
        const bool unread = message.hasLabel("UNREAD");
        ++counts.messagesTotal;
        counts.messagesUnread += unread ? 1 : 0;
        threads.insert(message.threadId);
        if (unread) unreadThreads.insert(message.threadId);
    }
    counts.threadsTotal = static_cast<int64_t>(threads.size());
    counts.threadsUnread = static_cast<int64_t>(unreadThreads.size());
    return counts;
}

// The payload is parsed first because the date, thread, snippet, search text and attachment ids
// all read it. Label ids are stored as given, without checking that they exist.
GmailMessage Mailbox::insert(NewMessage input) {
    std::lock_guard lock(mutex_);
    GmailMessage message;
    message.id = messageIdText(nextMessage_++);
    message.raw = std::move(input.raw);
    message.payload = parseMimeMessage(message.raw);
    message.labelIds = std::move(input.labelIds);
    // An explicit date wins, then a Date header that parses, then the mailbox clock.
    message.internalDate = input.internalDate
                               ? *input.internalDate
                               : parseMailDateMillis(message.payload.header("Date").value_or(""))
                                     .value_or(nowMillis());
    message.threadId = resolveThread(message.payload, input.threadId);
    // No thread found means a new thread named after the message's own id.
    if (message.threadId.empty()) message.threadId = message.id;
    message.historyId = ++historyId_;
    message.snippet = makeSnippet(bodyText(message.payload));
    message.searchText = searchTextOf(message.payload);
    collectAttachments(message.payload, "", message.id, message.attachmentParts);
    messages_.push_back(message);
    return message;
}

std::string Mailbox::addMessage(std::string_view raw, const std::vector<std::string>& labels) {
    std::lock_guard lock(mutex_);
    NewMessage message{std::string(raw), {}, std::nullopt, std::nullopt};
    // An unknown label throws before insert, so nothing is stored and no message number is used
    // up.
    for (const std::string& label : labels) message.labelIds.push_back(labelIdFor(label));
    return insert(std::move(message)).id;
}

std::optional<GmailMessage> Mailbox::message(std::string_view id) const {
    std::lock_guard lock(mutex_);
    for (const GmailMessage& message : messages_) {
        if (message.id == id) return message;
    }
    return std::nullopt;
}

std::vector<GmailMessage> Mailbox::messagesNewestFirst() const {
    std::lock_guard lock(mutex_);
    // Reversing first makes the stable sort put the later arrival ahead when two messages share an
    // internalDate.
    std::vector<GmailMessage> sorted(messages_.rbegin(), messages_.rend());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GmailMessage& a, const GmailMessage& b) {
                         return a.internalDate > b.internalDate;
                     });
    return sorted;
}

std::optional<GmailMessage> Mailbox::modifyLabels(std::string_view id,
                                                  const std::vector<std::string>& add,
                                                  const std::vector<std::string>& remove) {
    std::lock_guard lock(mutex_);
    GmailMessage* message = find(id);
    if (!message) return std::nullopt;
    // Adds skip labels already present, and removals run afterwards, so a label in both lists ends
    // up removed. The history id advances even when nothing changed.
    for (const std::string& label : add) {
        if (!message->hasLabel(label)) message->labelIds.push_back(label);
    }
    std::erase_if(message->labelIds, [&](const std::string& label) {
        return std::find(remove.begin(), remove.end(), label) != remove.end();
    });
    message->historyId = ++historyId_;
    return *message;
}

bool Mailbox::deleteMessage(std::string_view id) {
    std::lock_guard lock(mutex_);
    const size_t removed =
        std::erase_if(messages_, [&](const GmailMessage& message) { return message.id == id; });
    // The history id moves only when a message was actually removed.
    if (removed > 0) ++historyId_;
    return removed > 0;
}

size_t Mailbox::messageCount() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

uint64_t Mailbox::historyId() const {
    std::lock_guard lock(mutex_);
    return historyId_;
}

// The pointer is into messages_, so any insert or erase can invalidate it; callers already hold
// the lock.
GmailMessage* Mailbox::find(std::string_view id) {
    for (GmailMessage& message : messages_) {
        if (message.id == id) return &message;
    }
    return nullptr;
}

// A reply joins the thread of the message it names in In-Reply-To or References.
std::string Mailbox::resolveThread(const MimePart& payload,
                                   const std::optional<std::string>& threadId) {
    // A requested thread id is kept only if some stored message already belongs to it; otherwise
    // the headers decide.
    if (threadId) {
        for (const GmailMessage& message : messages_) {
            if (message.threadId == *threadId) return *threadId;
        }
    }
    // In-Reply-To ids are tried before References, each compared exactly, brackets included, with
    // the Message-ID of stored messages; the first hit wins.
    const std::string named = payload.header("In-Reply-To").value_or("") + " " +
                              payload.header("References").value_or("");
    for (const std::string& reference : messageIdsIn(named)) {
        for (const GmailMessage& message : messages_) {
            if (message.payload.header("Message-ID").value_or("") == reference)
                return message.threadId;
        }
    }
    return "";
}

// Tries an exact id first, then a case-folded name; it takes no lock itself and relies on its
// caller holding one.
std::string Mailbox::labelIdFor(const std::string& idOrName) const {
    if (label(idOrName)) return idOrName;
    if (std::optional<GmailLabel> named = labelByName(idOrName)) return named->id;
    throw std::invalid_argument("no label with the id or name " + idOrName);
}

}  // namespace brisvane::fake
