#include "testing/fake_google/fake_google.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <stdexcept>
#include <thread>

#include "testing/fake_google/api_facts.h"
#include "testing/fake_google/calendar_service.h"
#include "testing/fake_google/connection_drop.h"
#include "testing/fake_google/gmail_service.h"
#include "testing/fake_google/mime_codec.h"
#include "testing/fake_google/people_service.h"
#include "testing/fake_google/route_table.h"
#include "testing/fake_google/tasks_service.h"

namespace brisvane::fake {
namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr auto kStartTimeout = std::chrono::seconds(10);
// Every kept-alive connection holds a worker until it closes: room for a client
// that reads ahead on several connections while older ones still idle.
constexpr size_t kWorkerThreads = 64;
constexpr const char* kMalformedBody = "{\n  \"id\": \"18f0a00000000011\",\n  \"threadId\": ";

ServiceRequest toServiceRequest(const httplib::Request& request) {
    ServiceRequest converted;
    converted.method = request.method;
    const size_t question = request.target.find('?');
    converted.rawPath = request.target.substr(0, question);
    if (question != std::string::npos)
        converted.query = parseQueryText(request.target.substr(question + 1));
    for (const auto& [name, value] : request.headers) {
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
            name != "LOCAL_PORT") {
            converted.headers.emplace_back(name, value);
        }
    }
    converted.body = request.body;
    return converted;
}

// The token of an "Authorization: Bearer <token>" header ("" when the scheme
// comes alone); none for a missing header or another scheme.
std::optional<std::string> bearerTokenOf(const std::optional<std::string>& authorization) {
    if (!authorization) return std::nullopt;
    const std::string_view value = trimWhitespace(*authorization);
    constexpr std::string_view kScheme = "Bearer";
    if (value.size() < kScheme.size() ||
        !equalsIgnoreCase(value.substr(0, kScheme.size()), kScheme))
        return std::nullopt;
    const std::string_view rest = value.substr(kScheme.size());
    if (!rest.empty() && rest.front() != ' ') return std::nullopt;
    return std::string(trimWhitespace(rest));
}

// The access token of an API request: the Authorization header, else access_token;
// none when the request carries no credential at all.
std::optional<std::string> accessTokenOf(const ServiceRequest& request) {
    if (std::optional<std::string> bearer = bearerTokenOf(request.header("Authorization")))
        return bearer;
    if (std::optional<std::string> token = request.queryValue("access_token")) return token;
    return request.queryValue("oauth_token");
}

// Google's 401 answers. A token it does not accept (expired, revoked, unknown)
// is named invalid_token in the challenge; a request without any credential
// gets no error code there (RFC 6750, 3.1) and texts of its own.
struct Refusal {
    const char* message;  // "" for Google's default text of a 401
    const char* reason;
    const char* detail;
    const char* challenge;
};

constexpr Refusal kInvalidCredentials = {
    "", "authError", "Invalid Credentials",
    "Bearer realm=\"https://accounts.google.com/\", error=\"invalid_token\""};
constexpr Refusal kMissingCredentials = {
    "Request is missing required authentication credential. Expected OAuth 2 access token, "
    "login cookie or other valid authentication credential. See "
    "https://developers.google.com/identity/sign-in/web/devconsole-project.",
    "required", "Login Required.", "Bearer realm=\"https://accounts.google.com/\""};

ServiceResponse unauthenticated(const Refusal& refusal) {
    nlohmann::ordered_json body = googleErrorBody(401, refusal.message, refusal.reason);
    nlohmann::ordered_json& detail = body["error"]["errors"][0];
    detail["message"] = refusal.detail;
    detail["location"] = "Authorization";
    detail["locationType"] = "header";
    ServiceResponse response = jsonResponse(ServiceRequest{}, body, 401);
    response.headers.emplace_back("WWW-Authenticate", refusal.challenge);
    return response;
}

void writeResponse(const ServiceResponse& answer, httplib::Response& response) {
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    if (!answer.body.empty() || !answer.contentType.empty()) {
        response.set_content(answer.body,
                             answer.contentType.empty() ? "application/json" : answer.contentType);
    }
}

// The answer a fault gives in place of the service's; none when the service still answers.
std::optional<ServiceResponse> faultAnswer(const Fault& fault) {
    switch (fault.kind) {
        case Fault::Kind::Status:
            return googleError(fault.status, fault.message);
        case Fault::Kind::EmptyBody:
            return ServiceResponse{fault.status, "", "application/json; charset=UTF-8", {}};
        case Fault::Kind::MalformedBody:
            return ServiceResponse{
                fault.status, kMalformedBody, "application/json; charset=UTF-8", {}};
        case Fault::Kind::Body:
            return ServiceResponse{
                fault.status, fault.message, "application/json; charset=UTF-8", {}};
        default:
            return std::nullopt;
    }
}

// Sends the status line, the headers and half the body, then closes the connection.
void writeCutOff(const ServiceResponse& answer, httplib::Response& response) {
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    auto body = std::make_shared<std::string>(answer.body.empty() ? kMalformedBody : answer.body);
    response.set_content_provider(
        body->size(), answer.contentType.empty() ? "application/json" : answer.contentType,
        [body](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) sink.write(body->data(), body->size() / 2);
            return false;
        });
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoreCase(key, name)) return value;
    }
    return std::nullopt;
}

std::optional<std::string> RecordedRequest::bearerToken() const {
    return bearerTokenOf(header("Authorization"));
}

struct FakeGoogle::Impl {
    explicit Impl(Options options);

    void start();
    void stop();
    void handle(const httplib::Request& request, httplib::Response& response);
    const Route* admit(ServiceRequest& request, std::optional<Fault>& fault);
    // False when Gmail's quota, if on, has no units left for the call.
    bool withinQuota(const Route& route);
    void checkContract(const ServiceRequest& request, const Route* route);
    ServiceResponse unrouted(const ServiceRequest& request);
    ServiceResponse serve(const Route& route, const ServiceRequest& request);
    ServiceResponse endlessPage(const Route& route, ServiceRequest request);
    // Waits up to `delay`; true when the emulator is stopping instead.
    bool waitOrStop(std::chrono::milliseconds delay);
    // Waits for the test's release after `since` (a count of releases);
    // true when the emulator is stopping instead.
    uint64_t releasesSoFar();
    bool waitForRelease(uint64_t since);
    bool isReleased(uint64_t since);
    // Holds an answer until the test's release after `since`; false when the
    // emulator stops first or the client closes the connection (`socket`).
    bool holdUntilRelease(uint64_t since, int socket);
    // Held requests whose client has closed the connection are no longer in
    // flight; under the lock.
    void forgetAbandonedHolds();
    void releaseHeld();
    // Sends the status line and the headers, then the body a byte at a time;
    // `release`: the last byte waits for the test's release after that count.
    void writeDrip(const ServiceResponse& answer, httplib::Response& response,
                   std::chrono::milliseconds interval, std::optional<uint64_t> release);
    void waitForStop();
    void recordViolation(const std::string& violation);

    Options options;
    mutable std::recursive_mutex mutex;
    Paging paging;
    Mailbox mailbox{mutex};
    OAuthService oauth;
    GmailService gmail;
    TasksStore tasksStore{mutex};
    TasksService tasks;
    AddressBook addressBook{mutex};
    PeopleService people;
    CalendarStore calendarStore{mutex};
    CalendarService calendar;
    RouteTable routes;
    FaultPlan faults;
    std::atomic<int> endlessPagesServed{0};
    std::vector<RecordedRequest> log;
    std::vector<std::string> violations;
    size_t inFlight = 0;
    // Requests held for the test's release, by their connection's socket:
    // true once the client has closed it (and it no longer counts in flight).
    std::map<int, bool> heldConnections;
    std::chrono::milliseconds latency{0};
    std::optional<GmailQuota> quota;
    const ApiFacts& facts = ApiFacts::builtIn();

    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    uint64_t releases = 0;  // releaseHeld() calls, under stopMutex
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    int boundPort = 0;
};

FakeGoogle::Impl::Impl(Options givenOptions)
    : options(givenOptions),
      oauth(mutex, [this] { waitForStop(); }),
      gmail(mailbox,
            ServiceContext{mutex, paging, [this](const std::string& v) { recordViolation(v); }}),
      tasks(tasksStore,
            ServiceContext{mutex, paging, [this](const std::string& v) { recordViolation(v); }}),
      people(addressBook,
             ServiceContext{mutex, paging, [this](const std::string& v) { recordViolation(v); }}),
      calendar(calendarStore, ServiceContext{mutex, paging, [this](const std::string& v) {
                                                 recordViolation(v);
                                             }}) {
    if (options.pageSize > 0) paging = Paging{options.pageSize, options.pageSize};
    latency = options.latency;
    if (options.gmailQuota) quota.emplace();
    oauth.addRoutes(routes);
    gmail.addRoutes(routes);
    tasks.addRoutes(routes);
    people.addRoutes(routes);
    calendar.addRoutes(routes);
}

void FakeGoogle::Impl::start() {
    if (server) return;
    {
        std::lock_guard lock(stopMutex);
        stopping = false;
    }
    server = std::make_unique<httplib::Server>();
    // Our own options: SO_REUSEADDR only. The library's default adds SO_REUSEPORT,
    // which would let another socket bind this port and take our connections.
    // TCP_NODELAY is inherited by the accepted connections: without it an
    // answer written in two pieces waits for the client's delayed ACK
    // (some 40 ms) on every kept-alive request.
    server->set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    server->set_tcp_nodelay(true);
    server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    server->set_keep_alive_max_count(1000);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    server->Get(".*", handler)
        .Post(".*", handler)
        .Put(".*", handler)
        .Patch(".*", handler)
        .Delete(".*", handler);
    boundPort = options.port == 0 ? server->bind_to_any_port(kHost)
                                  : (server->bind_to_port(kHost, options.port) ? options.port : -1);
    if (boundPort <= 0) {
        server.reset();
        throw std::runtime_error("fake_google: cannot bind " + std::string(kHost) + ":" +
                                 std::to_string(options.port));
    }
    listener = std::thread([running = server.get()] { running->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!server->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            stop();
            throw std::runtime_error("fake_google: the server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void FakeGoogle::Impl::stop() {
    if (!server) return;
    {
        std::lock_guard lock(stopMutex);
        stopping = true;
    }
    stopSignal.notify_all();
    server->stop();
    // Idle kept-alive connections would otherwise hold the workers (and so
    // this stop) until the server's keep-alive time-out.
    shutDownConnectionsTo(boundPort);
    if (listener.joinable()) listener.join();
    server.reset();
}

bool FakeGoogle::Impl::waitOrStop(std::chrono::milliseconds delay) {
    std::unique_lock lock(stopMutex);
    return stopSignal.wait_for(lock, delay, [this] { return stopping; });
}

uint64_t FakeGoogle::Impl::releasesSoFar() {
    std::lock_guard lock(stopMutex);
    return releases;
}

bool FakeGoogle::Impl::waitForRelease(uint64_t since) {
    std::unique_lock lock(stopMutex);
    stopSignal.wait(lock, [&] { return stopping || releases > since; });
    return stopping;
}

bool FakeGoogle::Impl::isReleased(uint64_t since) {
    std::lock_guard lock(stopMutex);
    return releases > since;
}

void FakeGoogle::Impl::forgetAbandonedHolds() {
    for (auto& [socket, abandoned] : heldConnections) {
        if (abandoned || socket < 0 || !closedByPeer(socket)) continue;
        abandoned = true;
        --inFlight;
    }
}

bool FakeGoogle::Impl::holdUntilRelease(uint64_t since, int socket) {
    if (socket < 0) return !waitForRelease(since);
    {
        std::lock_guard lock(mutex);
        heldConnections[socket] = false;
    }
    bool released = false;
    for (;;) {
        // In short steps, to see a client that gives up the request.
        std::unique_lock lock(stopMutex);
        stopSignal.wait_for(lock, std::chrono::milliseconds(5),
                            [&] { return stopping || releases > since; });
        released = !stopping && releases > since;
        if (stopping || released) break;
        lock.unlock();
        std::lock_guard state(mutex);
        forgetAbandonedHolds();
        if (heldConnections[socket]) break;
    }
    std::lock_guard lock(mutex);
    // Counted out where it was seen abandoned: the handler's own count at
    // its end would count it out twice.
    if (heldConnections[socket]) ++inFlight;
    heldConnections.erase(socket);
    return released;
}

void FakeGoogle::Impl::releaseHeld() {
    {
        std::lock_guard lock(stopMutex);
        ++releases;
    }
    stopSignal.notify_all();
}

void FakeGoogle::Impl::writeDrip(const ServiceResponse& answer, httplib::Response& response,
                                 std::chrono::milliseconds interval,
                                 std::optional<uint64_t> release) {
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    // A body of at least one byte, so that the client waits for something.
    auto body = std::make_shared<std::string>(answer.body.empty() ? kMalformedBody : answer.body);
    response.set_content_provider(
        body->size(), answer.contentType.empty() ? "application/json" : answer.contentType,
        [this, body, interval, release](size_t offset, size_t, httplib::DataSink& sink) {
            if (!sink.is_writable()) return false;
            if (release && isReleased(*release)) {
                return sink.write(body->data() + offset, body->size() - offset);
            }
            if (release && offset + 1 == body->size()) {
                return !waitForRelease(*release) && sink.write(body->data() + offset, 1);
            }
            if (!sink.write(body->data() + offset, 1)) return false;
            return !waitOrStop(interval);
        });
}

void FakeGoogle::Impl::waitForStop() {
    std::unique_lock lock(stopMutex);
    stopSignal.wait(lock, [this] { return stopping; });
}

void FakeGoogle::Impl::recordViolation(const std::string& violation) {
    std::lock_guard lock(mutex);
    violations.push_back(violation);
}

void FakeGoogle::Impl::checkContract(const ServiceRequest& request, const Route* route) {
    if (route && isOutsideDiscovery(route->methodId)) return;
    RequestCheck check = facts.check(request.method, request.rawPath, request.query);
    for (std::string& violation : check.violations) violations.push_back(std::move(violation));
    if (route && check.method && check.method->id != route->methodId) {
        violations.push_back(request.method + " " + request.rawPath + ": served as " +
                             route->methodId + " but documented as " + check.method->id);
    }
    if (!route && check.method) {
        violations.push_back(check.method->id + " is documented but not served by the emulator");
    }
}

// Counts the request in flight, records it, checks it and takes the fault
// planned for it, all under the lock.
const Route* FakeGoogle::Impl::admit(ServiceRequest& request, std::optional<Fault>& fault) {
    std::lock_guard lock(mutex);
    forgetAbandonedHolds();
    // Counted and recorded under one lock: two arrivals never record the same count.
    ++inFlight;
    std::optional<RouteTable::Match> match = routes.match(request.method, request.rawPath);
    const Route* route = match ? match->route : nullptr;
    if (match) request.pathParams = std::move(match->pathParams);
    log.push_back(RecordedRequest{request.method, request.rawPath, request.query, request.headers,
                                  request.body, route ? route->methodId : "", inFlight});
    checkContract(request, route);
    if (route && route->needsAccessToken) oauth.countApiRequest();
    if (route) fault = faults.take(route->methodId, request.rawPath);
    return route;
}

bool FakeGoogle::Impl::withinQuota(const Route& route) {
    std::lock_guard lock(mutex);
    return !quota || quota->admit(route.methodId);
}

ServiceResponse FakeGoogle::Impl::unrouted(const ServiceRequest& request) {
    std::lock_guard lock(mutex);
    if (const MethodFact* documented = facts.match(request.method, request.rawPath)) {
        return googleError(501, "The emulator does not serve " + documented->id + ".",
                           "notImplemented");
    }
    return googleError(
        404, "The requested URL " + request.rawPath + " was not found on this server.", "notFound");
}

ServiceResponse FakeGoogle::Impl::serve(const Route& route, const ServiceRequest& request) {
    if (route.needsAccessToken) {
        const std::optional<std::string> sent = accessTokenOf(request);
        const std::string token = sent.value_or("");
        if (!oauth.isAccessTokenValid(token))
            return unauthenticated(sent ? kInvalidCredentials : kMissingCredentials);
        const MethodFact* documented = facts.method(route.methodId);
        if (auto refused = oauth.scopeRefusal(
                token, documented ? documented->scopes : std::vector<std::string>{},
                route.methodId)) {
            return *refused;
        }
    }
    if (!withinQuota(route)) return rateLimitExceeded();
    try {
        return route.handler(request);
    } catch (const nlohmann::json::exception&) {
        // A body member of the wrong type, such as a number where a text belongs.
        return invalidArgument("Invalid JSON payload received. A member has the wrong type.");
    } catch (const std::exception& error) {
        recordViolation(route.methodId + ": the emulator failed: " + error.what());
        return googleError(500);
    }
}

// The list's first page, whatever page was asked for, with a page token it
// never handed out before.
ServiceResponse FakeGoogle::Impl::endlessPage(const Route& route, ServiceRequest request) {
    std::erase_if(request.query, [](const auto& pair) { return pair.first == "pageToken"; });
    const ServiceResponse answer = serve(route, request);
    nlohmann::ordered_json page = nlohmann::ordered_json::parse(answer.body, nullptr, false);
    if (answer.status != 200 || !page.is_object()) return answer;
    page["nextPageToken"] = "endless" + std::to_string(++endlessPagesServed);
    return jsonResponse(request, page);
}

void FakeGoogle::Impl::handle(const httplib::Request& httpRequest, httplib::Response& response) {
    ServiceRequest request = toServiceRequest(httpRequest);
    std::optional<Fault> fault;
    // Counted before the request is recorded: a release that follows a test
    // seeing the request always lets it go.
    const uint64_t releasesBefore = releasesSoFar();
    const Route* route = admit(request, fault);  // counts it in flight
    struct Leaving {
        Impl& impl;
        ~Leaving() {
            std::lock_guard lock(impl.mutex);
            --impl.inFlight;
        }
    } leaving{*this};
    std::chrono::milliseconds held{0};
    {
        std::lock_guard lock(mutex);
        held = latency;
    }
    const auto drop = [&] { shutDownConnection(httpRequest.local_port, httpRequest.remote_port); };
    if (!route) return writeResponse(unrouted(request), response);
    // Done whatever the fault then makes of the answer.
    if (fault && fault->servedFirst) serve(*route, request);
    if (fault && fault->kind == Fault::Kind::Delay && waitOrStop(fault->delay)) return drop();
    if (fault && fault->kind == Fault::Kind::Unanswered &&
        !holdUntilRelease(releasesBefore,
                          connectionSocket(httpRequest.local_port, httpRequest.remote_port))) {
        return drop();
    }
    if (fault && fault->kind == Fault::Kind::Drop) return drop();
    if (fault && fault->kind == Fault::Kind::EndlessPages) {
        return writeResponse(endlessPage(*route, request), response);
    }
    const std::optional<ServiceResponse> replaced = fault ? faultAnswer(*fault) : std::nullopt;
    ServiceResponse answer = replaced ? *replaced : serve(*route, request);
    if (held.count() > 0 && waitOrStop(held)) return drop();
    if (answer.status == 0) return drop();
    if (!fault) return writeResponse(answer, response);
    answer.headers.insert(answer.headers.end(), fault->headers.begin(), fault->headers.end());
    if (fault->kind == Fault::Kind::CutOff) return writeCutOff(answer, response);
    if (fault->kind == Fault::Kind::Drip) {
        const auto release = fault->untilReleased ? std::optional(releasesBefore) : std::nullopt;
        return writeDrip(answer, response, fault->delay, release);
    }
    writeResponse(answer, response);
}

FakeGoogle::FakeGoogle() : FakeGoogle(Options{}) {}

FakeGoogle::FakeGoogle(Options options) : impl_(std::make_unique<Impl>(options)) {}

FakeGoogle::~FakeGoogle() {
    impl_->stop();
}

void FakeGoogle::start() {
    impl_->start();
}

void FakeGoogle::stop() {
    impl_->stop();
}

bool FakeGoogle::isRunning() const {
    return impl_->server && impl_->server->is_running();
}

std::string FakeGoogle::root() const {
    return "http://" + std::string(kHost) + ":" + std::to_string(port());
}

uint16_t FakeGoogle::port() const {
    return static_cast<uint16_t>(impl_->boundPort);
}

Mailbox& FakeGoogle::gmail() {
    return impl_->mailbox;
}

CalendarStore& FakeGoogle::calendar() {
    return impl_->calendarStore;
}

OAuthService& FakeGoogle::oauth() {
    return impl_->oauth;
}

TasksStore& FakeGoogle::tasks() {
    return impl_->tasksStore;
}

AddressBook& FakeGoogle::people() {
    return impl_->addressBook;
}

void FakeGoogle::setPageSize(size_t size) {
    std::lock_guard lock(impl_->mutex);
    impl_->paging = Paging{size, size};
}

void FakeGoogle::setLatency(std::chrono::milliseconds latency) {
    std::lock_guard lock(impl_->mutex);
    impl_->latency = latency;
}

void FakeGoogle::setGmailQuota(bool on, GmailQuota::Clock clock) {
    std::lock_guard lock(impl_->mutex);
    impl_->quota.reset();
    if (on) impl_->quota.emplace(std::move(clock));
}

void FakeGoogle::injectFault(const std::string& methodId, Fault fault, int times) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.add(methodId, std::move(fault), times);
}

std::vector<std::string> FakeGoogle::unhitFaults() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->faults.unhit();
}

void FakeGoogle::releaseHeld() {
    impl_->releaseHeld();
}

void FakeGoogle::clearFaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

std::vector<RecordedRequest> FakeGoogle::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

std::vector<RecordedRequest> FakeGoogle::requests(std::string_view methodId) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<RecordedRequest> matching;
    for (const RecordedRequest& request : impl_->log) {
        if (request.methodId == methodId) matching.push_back(request);
    }
    return matching;
}

size_t FakeGoogle::requestCount(std::string_view methodId) const {
    return requests(methodId).size();
}

void FakeGoogle::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

std::vector<std::string> FakeGoogle::contractViolations() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->violations;
}

void FakeGoogle::clearContractViolations() {
    std::lock_guard lock(impl_->mutex);
    impl_->violations.clear();
}

std::vector<RouteInfo> FakeGoogle::routes() const {
    std::vector<RouteInfo> infos;
    for (const Route& route : impl_->routes.routes()) {
        infos.push_back(RouteInfo{route.methodId, route.httpMethod, route.path.text()});
    }
    return infos;
}

}  // namespace brisvane::fake
