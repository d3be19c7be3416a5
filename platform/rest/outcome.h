// How a query ended: an answer (an object, or nothing for an empty answer
// such as a deletion's), an error, or — for an awaited query only — no end
// within the wait. The three are kept apart: callers answer each differently.
// An error may say that Google refused the access token even after it was
// renewed: the caller fails as on any error, and the engine reports why.
#pragma once

#include <chrono>
#include <optional>
#include <utility>

#include "platform/error/platform_error.h"
#include "platform/rest/answer_shape.h"
#include "platform/rest/json_object.h"

namespace brisvane::rest {

template <class Result>
class Outcome {
public:
    static Outcome answered(std::optional<Result> result) {
        Outcome o;
        o.result_ = std::move(result);
        return o;
    }
    static Outcome failed(PlatformError error) {
        Outcome o;
        o.error_ = std::move(error);
        return o;
    }
    // A completed answer whose object is an error ({"error": {...}}): the
    // service's error, kept apart from a refused request because the server
    // edition reports it in its own form.
    static Outcome errorAnswered(PlatformError error) {
        Outcome o = failed(std::move(error));
        o.errorAnswer_ = true;
        return o;
    }
    static Outcome authorizationRefused(PlatformError error) {
        Outcome o = failed(std::move(error));
        o.authorizationRefused_ = true;
        return o;
    }
    static Outcome timedOut() {
        Outcome o;
        o.timedOut_ = true;
        return o;
    }

    bool isTimedOut() const { return timedOut_; }
    bool isFailed() const { return error_.has_value(); }
    bool isAnswered() const { return !timedOut_ && !error_; }
    bool isAuthorizationRefused() const { return authorizationRefused_; }
    bool isErrorAnswer() const { return errorAnswer_; }

    // The wait the service asked for (Retry-After) with an error it answered;
    // none when it asked for none.
    const std::optional<std::chrono::milliseconds>& retryAfter() const { return retryAfter_; }
    void setRetryAfter(std::optional<std::chrono::milliseconds> delay) { retryAfter_ = delay; }

    // The answer's object; none for an empty answer, an error or a time-out.
    const std::optional<Result>& result() const { return result_; }
    const std::optional<PlatformError>& error() const { return error_; }

    // The same outcome with the answer seen through another view. An answer
    // that is not the view's resource (nothing where the method answers one,
    // a member of the wrong type) fails here, for every service at once.
    template <class Other>
    Outcome<Other> as() && {
        if (timedOut_) return Outcome<Other>::timedOut();
        if (authorizationRefused_) return Outcome<Other>::authorizationRefused(std::move(*error_));
        if (errorAnswer_) return Outcome<Other>::errorAnswered(std::move(*error_));
        if (error_) {
            Outcome<Other> failed = Outcome<Other>::failed(std::move(*error_));
            failed.setRetryAfter(retryAfter_);
            return failed;
        }
        if (auto unreadable = unreadableAs<Other>(result_)) {
            return Outcome<Other>::failed(std::move(*unreadable));
        }
        if (!result_) return Outcome<Other>::answered(std::nullopt);
        return Outcome<Other>::answered(Other(std::move(*result_)));
    }

private:
    std::optional<Result> result_;
    std::optional<PlatformError> error_;
    std::optional<std::chrono::milliseconds> retryAfter_;
    bool timedOut_ = false;
    bool authorizationRefused_ = false;
    bool errorAnswer_ = false;
};

}  // namespace brisvane::rest
