// The walk's step from one listed message to the next, reading ahead.
#include <chrono>
#include <stdexcept>

#include "platform/runloop/run_loop.h"
#include "services/mail/bv_mail.h"

namespace brisvane {

std::optional<BVMail::Message> BVMail::walkToRecord(const std::vector<Message>& messages,
                                                    size_t index) {
    lastError()->clearError();
    if (!canSendRequests()) return std::nullopt;
    const auto messageId = messages.at(index).identifier();
    if (!messageId) throw std::invalid_argument("The message list holds a message without an id.");

    std::optional<rest::Outcome<Message>> outcome;
    if (auto readAhead = readAhead_->take(messages, index)) {
        // The answer is this message's own, error included, as the cursor's
        // own request would have had it; so is a wait for it that ran out.
        setRefreshNeeded(false);
        if (readAhead->isTimedOut()) noteAwaitedInVain();
        outcome = std::move(*readAhead).as<Message>();
        if (outcome->isFailed()) lastError()->setErrorWithNSError(*outcome->error());
    } else {
        struct Fetching {
            mail::MessageReadAhead& readAhead;
            ~Fetching() { readAhead.setCursorFetching(false); }
        } fetching{*readAhead_};
        readAhead_->setCursorFetching(true);
        outcome = runQuery(rest::gmail::messagesGet(userID_, *messageId));
    }

    // The read-ahead starts from the session as it is now: its token, its
    // service; the pushed-back ones pace themselves, so the service's own
    // retries are off.
    RunOptions options;
    options.retries = false;
    readAhead_->moveTo(messages, index,
                       [start = queryStarter(options), user = userID_](
                           const std::string& id, mail::MessageReadAhead::Completion done) {
                           start(rest::gmail::messagesGet(user, id), std::move(done));
                       });
    // One turn of the loop without waiting: the gets just started go out
    // now rather than at the next wait, and none is left unstarted, beyond
    // the reach of a shut-down that cancels the requests in flight.
    runloop::RunLoop::current().runFor(std::chrono::steady_clock::duration::zero());
    return adoptOpened(*outcome);
}

}  // namespace brisvane
