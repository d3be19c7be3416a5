// Read-ahead for a walk over a message list. A list holds message IDs only and
// the walk fetches each message in full as its cursor reaches it; one request
// at a time, a walk runs at the speed of the round trip. Here the messages
// after the cursor are fetched ahead, several at once within a ReadAheadWindow,
// on the loop that carries every other request.
//
// What the walk answers does not change: the cursor takes the answer read
// ahead for its message, an error included, only when it reaches it; a message
// that was not read ahead, or whose request met a push-back (429, 5xx), a
// refused token or a lost connection, is fetched by the cursor itself, on the
// path every request takes (with its retries and its token renewal). Nothing is
// started more than the window ahead of the cursor, and an answer is kept only
// until the cursor passes its message or forget() is called, so at most
// kMaxWindow messages are held; and no more of them than fit a budget of
// memory (kHeldBudgetBytes): past it nothing more is read ahead, and an answer
// that does not fit is left for the cursor to fetch itself.
//
// The gets run on the loop of the thread whose call started them: only that
// thread, in a later call, can complete them. A host may run each call on
// another thread (FileMaker Server does): a step on another thread cancels
// the gets still out (their connections closed), whose messages the cursor
// then fetches itself and which are never read ahead again, keeps what was
// answered, and reads nothing ahead until the walk takes a second step on one
// thread. Every use of this object is under the engine's call
// lock, and completions and timers run only inside a call's wait on their
// own thread, so no two threads touch it at once.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rest/gmail.h"
#include "platform/rest/outcome.h"

namespace brisvane::mail {

class MessageReadAhead {
public:
    using Completion = std::function<void(rest::Outcome<rest::Json>)>;
    // Starts users.messages.get for the message; the completion runs on the loop.
    using Starter = std::function<void(const std::string& messageId, Completion completion)>;

    // The most the answers held ahead of the cursor may weigh together. A
    // message as a walk reads it is some tens of kilobytes, and the window of
    // eight keeps well under a megabyte of them; 32 MiB still lets eight
    // messages of 4 MiB (large inline bodies) be read ahead, and bounds a walk
    // over answers of ten megabytes and more to three held at once, rather
    // than the window's eight with every copy of each.
    static constexpr size_t kHeldBudgetBytes = 32u << 20;

    explicit MessageReadAhead(size_t heldBudgetBytes = kHeldBudgetBytes);
    ~MessageReadAhead();
    MessageReadAhead(const MessageReadAhead&) = delete;
    MessageReadAhead& operator=(const MessageReadAhead&) = delete;

    // The answer read ahead for messages[index]: kept, or waited for while its
    // request is out (at most a request's whole wait; a time-out then). None
    // when the cursor must fetch the message itself; its place is then kept,
    // never read ahead, until the cursor moves there (moveTo).
    std::optional<rest::Outcome<rest::Json>> take(const std::vector<rest::gmail::Message>& messages,
                                                  size_t index);

    // While the cursor fetches a message itself, that request takes one place
    // of the window.
    void setCursorFetching(bool fetching);

    // The cursor is on messages[index]: forgets what it has passed and what the
    // list no longer holds there, and starts the gets ahead of it through
    // `starter` (which carries the session's current token).
    void moveTo(const std::vector<rest::gmail::Message>& messages, size_t index, Starter starter);

    // Forgets every answer and stops reading ahead until the next moveTo: the
    // folder, the filter or the session changed. Requests still out end unread.
    void forget();

    // Forgets what was read ahead of one message, which is about to change.
    void forgetMessage(const std::string& messageId);

    // The current window, the answers held and what they weigh, for tests.
    size_t windowSize() const;
    size_t heldAnswers() const;
    size_t heldBytes() const;

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

}  // namespace brisvane::mail
