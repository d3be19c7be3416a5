// FakeGoogle: an in-process stand-in for Google's REST services and OAuth
// endpoints, for tests and the demo. It listens on 127.0.0.1 (an ephemeral port
// unless one is given); root() is what BRISVANE_GOOGLE_API_ROOT is set to, and
// the paths below it are Google's (/gmail/v1/..., /token, /o/oauth2/v2/auth).
//
// It keeps its data in memory, records every request, injects faults a test
// plans for the next calls of a method, and checks every request against the
// facts of Google's discovery documents (contractViolations()).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fake_google/calendar_store.h"
#include "testing/fake_google/fault.h"
#include "testing/fake_google/gmail_quota.h"
#include "testing/fake_google/mailbox.h"
#include "testing/fake_google/oauth_service.h"
#include "testing/fake_google/people_store.h"
#include "testing/fake_google/service_exchange.h"
#include "testing/fake_google/tasks_store.h"

namespace brisvane::fake {

struct RecordedRequest {
    std::string method;
    std::string rawPath;  // as sent, percent-encoding kept
    NameValueList query;  // decoded, in the order sent
    NameValueList headers;
    std::string body;
    std::string methodId;  // the route that served it ("gmail.users.labels.list"); "" for none
    // How many requests the emulator was serving when this one arrived, itself included.
    size_t inFlight = 0;

    std::optional<std::string> queryValue(std::string_view name) const {
        return firstValue(query, name);
    }
    std::vector<std::string> queryValues(std::string_view name) const {
        return allValues(query, name);
    }
    std::optional<std::string> header(std::string_view name) const;
    // The token of "Authorization: Bearer <token>" ("" for the scheme alone);
    // none without such a header.
    std::optional<std::string> bearerToken() const;
};

struct RouteInfo {
    std::string methodId;
    std::string httpMethod;
    std::string pathTemplate;
};

class FakeGoogle {
public:
    struct Options {
        uint16_t port = 0;  // 0: an ephemeral port
        // As setPageSize(); 0 keeps Gmail's own: 100 a page, up to 500 by maxResults.
        size_t pageSize = 0;
        // As setLatency().
        std::chrono::milliseconds latency{0};
        // As setGmailQuota(true).
        bool gmailQuota = false;
    };

    FakeGoogle();
    explicit FakeGoogle(Options options);
    ~FakeGoogle();
    FakeGoogle(const FakeGoogle&) = delete;
    FakeGoogle& operator=(const FakeGoogle&) = delete;

    // Binds and listens; returns once the server accepts requests. Throws
    // std::runtime_error when the port cannot be bound.
    void start();
    // Stops listening; requests held in a delay or a never-answering consent end.
    void stop();
    bool isRunning() const;
    std::string root() const;  // "http://127.0.0.1:PORT"
    uint16_t port() const;

    Mailbox& gmail();
    CalendarStore& calendar();
    OAuthService& oauth();
    TasksStore& tasks();
    AddressBook& people();

    // Every list answers pages of at most this many items; also the size of a page
    // when the request names no maxResults.
    void setPageSize(size_t size);

    // Every answer is held this long before it is sent, as a distant service's
    // would be (0: answered at once).
    void setLatency(std::chrono::milliseconds latency);

    // Gmail's per-user quota (gmail_quota.h): a Gmail call over it is answered
    // 429 rateLimitExceeded. Off by default; turning it on starts with a full
    // second's units. `clock` replaces the steady clock for tests.
    void setGmailQuota(bool on, GmailQuota::Clock clock = {});

    // The next `times` calls of the method ("gmail.users.messages.list",
    // "oauth2.token", ...) meet this fault, after any planned before them. A fault
    // comes before the token check; a delayed call is then served as usual.
    void injectFault(const std::string& methodId, Fault fault, int times = 1);
    // Lets every answer held by Fault::unanswered() or a drip untilRelease()
    // go, those of calls already in and none of later ones.
    void releaseHeld();
    std::vector<std::string> unhitFaults() const;
    bool allFaultsHit() const { return unhitFaults().empty(); }
    void clearFaults();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(std::string_view methodId) const;
    size_t requestCount(std::string_view methodId) const;
    void clearRequests();

    // Requests that no documented method explains (an unknown path, an undocumented
    // or repeated parameter), documented methods the emulator does not serve, and
    // searches it cannot answer faithfully.
    std::vector<std::string> contractViolations() const;
    void clearContractViolations();
    std::vector<RouteInfo> routes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brisvane::fake
