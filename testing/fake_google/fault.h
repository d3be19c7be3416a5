// Faults a test plans for the next calls of one method, and the plan that hands
// them out and remembers which were hit.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fake_google/service_exchange.h"

namespace brisvane::fake {

struct Fault {
    enum class Kind {
        Status,         // an HTTP error status with Google's error body
        Delay,          // the real answer, sent after a delay
        Unanswered,     // the real answer, held until the test releases it
        EmptyBody,      // a status (200 by default) with no body at all
        MalformedBody,  // a status (200 by default) with a JSON text cut short
        Drop,           // the connection is closed before any byte of an answer
        CutOff,         // status line and headers, then the connection closes mid-body
        Body,           // a status (200 by default) with a body the test wrote
        EndlessPages,   // a list's first page, with a page token never handed out before
        Drip,           // status line and headers, then the real body one byte per interval
    };

    Kind kind = Kind::Status;
    int status = 200;
    // Status: the error message ("" for Google's default text); Body: the whole body.
    std::string message;
    std::chrono::milliseconds delay{0};  // Delay: the whole wait; Drip: between two bytes
    NameValueList headers;               // extra answer headers, e.g. Retry-After
    // Drip: the last byte waits for the test's release; once released, what
    // is left goes at once.
    bool untilReleased = false;
    // Only a call whose path ends in this segment (an ID) meets it; "": any call.
    std::string target;
    // The service does the work first; the fault then takes the place of its answer.
    bool servedFirst = false;

    static Fault httpStatus(int status, std::string message = "");
    static Fault delayed(std::chrono::milliseconds delay);
    // No answer while the client waits, however slowly it counts its wait:
    // the real answer is held until the test releases it
    // (FakeGoogle::releaseHeld(), once the call has given up), and the
    // connection is dropped if the emulator stops first.
    static Fault unanswered();
    static Fault emptyBody(int status = 200);
    static Fault malformedBody(int status = 200);
    // A client that re-sends on a reused connection which closed before answering
    // (libcurl does so once) counts as a further call: plan two drops to be seen.
    static Fault drop();
    static Fault cutOff();
    // An answer the service would never give, such as a JSON member the client
    // must refuse to read.
    static Fault body(std::string json, int status = 200);
    // A list that never ends: whatever page is asked for, the first page
    // comes back with a new nextPageToken. Plan it for as many calls as the
    // client may make.
    static Fault endlessPages();
    // A server that keeps the connection busy without ever finishing in time:
    // each byte of the answer comes `interval` after the one before.
    static Fault drip(std::chrono::milliseconds interval);
    // A drip that never finishes before the test calls releaseHeld().
    Fault untilRelease() &&;
    // Met by the next call of the method for this resource only (the last
    // segment of its path, percent-encoding kept), whatever calls come first.
    Fault forResource(std::string id) &&;
    Fault withHeader(std::string name, std::string value) &&;
    // The call takes effect and its answer is lost: a status or a dropped
    // connection where the service's answer would have been.
    Fault afterTheWork() &&;

    std::string describe() const;

private:
    std::string what() const;
};

class FaultPlan {
public:
    void add(const std::string& methodId, Fault fault, int times);
    // The fault planned for this call of the method (on the path given), if
    // any; counts it as hit. A fault for another resource waits for its own.
    std::optional<Fault> take(const std::string& methodId, std::string_view rawPath = {});
    // Planned faults not (or not as many times as planned) hit yet.
    std::vector<std::string> unhit() const;
    void clear() { planned_.clear(); }

private:
    struct Planned {
        Fault fault;
        int remaining = 0;
    };
    std::map<std::string, std::vector<Planned>> planned_;
};

}  // namespace brisvane::fake
