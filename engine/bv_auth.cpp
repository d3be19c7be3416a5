/*
 * Signs in to Google and manages the result. authenticate() first tries the authorization archived
 * in the keychain; otherwise it starts a loopback redirect listener, opens the browser, and pumps
 * the run loop until the completion callback marks a shared wait as done. A session string is
 * base64 of a prefix followed by the authorization's persistence string. loadSession rebuilds an
 * authorization from one and either archives it in the keychain or, in the server edition, keeps
 * it in memory after renewing a prefixed one. refreshToken and savePersistenceString renew the
 * server's authorization and hand it to whichever service objects exist. The error record and
 * serverAuth_ are read and replaced under recordLock_.
 */
#include "engine/bv_auth.h"

#include <variant>

#include "common/answers.h"
#include "engine/session_strings.h"
#include "platform/http/google_endpoints.h"
#include "platform/oauth/build_settings.h"
#include "platform/oauth/errors.h"
#include "platform/oauth/scopes.h"
#include "platform/oauth/sign_in.h"
#include "platform/oauth/token_endpoint.h"
#include "platform/runloop/wait.h"
#include "platform/syslog/syslog.h"

namespace brisvane {

namespace {

// What the sign-in page tells the user once the browser is done.
constexpr char kReturnToHost[] = "Return to FileMaker to continue.";
// The redirect a rebuilt authorization names on a server, where nothing is
// ever redirected: no listener is opened for it.
constexpr char kServerRedirect[] = "http://127.0.0.1";

// This single record is written by every refresh failure. Its label is also the extended text,
// with the cause appended unless Google refused.
constexpr char kRefreshFailed[] = "Failed to generate a persistence string. Please reauthenticate.";
constexpr int32_t kRefreshFailedCode = -16001;
constexpr char kRefreshLabel[] = "refreshToken";

void logLine(std::string_view line) {
    systemlog::syslogLine(line);
}

}  // namespace

// What the browser sign-in's completion leaves for the waiting authenticate().
struct BVAuth::SignInWait {
    // The callback sets this only after completeSignIn has filled error, so once done reads true,
    // error is final.
    bool done = false;
    // Stays none on success. Otherwise it holds the converted platform error, or the generic
    // -16003.
    std::shared_ptr<BVError> error;
};

BVAuth::Environment BVAuth::Environment::standard() {
    return Environment{std::make_shared<keystore::Keychain>(),
                       oauth::openInDefaultBrowser,
                       oauth::keychainItemName(),
                       oauth::signInSuccessPage(),
                       {"127.0.0.1", "::1"}};
}

// Built with make_shared because authenticate() hands weak_from_this() to the browser callback. An
// object not owned by a shared_ptr would give that callback an empty pointer, and the outcome
// would never be recorded.
std::shared_ptr<BVAuth> BVAuth::init(Environment environment) {
    return std::make_shared<BVAuth>(std::move(environment));
}

BVAuth::BVAuth(Environment environment) : environment_(std::move(environment)) {}

bool BVAuth::authenticate() {
    // An archive that rebuilds signs in at once, with no listener or browser.
    if (auto stored = storedAuthorization()) {
        setAuthorization(stored);
        return true;
    }
    // The listener is stored before the request is built, because the redirect URL is read from
    // it. It replaces any earlier listener. A listener that fails to start has already filled the
    // record.
    _redirectHTTPHandler = startedRedirectListener();
    if (!_redirectHTTPHandler) return false;
    const http::GoogleEndpoints endpoints = http::googleEndpoints();
    const oauth::AuthorizationRequest request = oauth::makeAuthorizationRequest(
        endpoints.authorizationUrl,
        oauth::clientSettings(endpoints, _redirectHTTPHandler->redirectUrl().value_or("")),
        oauth::kSignInScopes);

    // The lock is recursive, so this thread may take it again while it is held during the wait.
    std::lock_guard lock(signInLock_);
    // The wait is shared with the callback, so it outlives this call if the flow finishes late.
    auto wait = std::make_shared<SignInWait>();
    oauth::presentAuthorizationRequest(
        request, *_redirectHTTPHandler, environment_.launcher,
        [self = weak_from_this(), wait](oauth::AuthorizationResult result) {
            // A flow completed after its sign-in gave up still signs the user in.
            if (auto auth = self.lock()) auth->completeSignIn(std::move(result), *wait);
            wait->done = true;
        });
    // The wait runs up to 60 slices of 1.0 second, so about a minute before scaling. It ends early
    // once done is true.
    runloop::waitUntil([&wait] { return wait->done; }, kSignInSlices, kSignInSliceSeconds);

    if (!wait->done) {
        setError("Authorization Error", -16009, "Authorization canceled or timed out.");
        return false;
    }
    if (wait->error) {
        lastError()->setErrorWithError(*wait->error);
        return false;
    }
    return true;
}

// There are three outcomes. A non-null authorization goes onto the services and into the keychain.
// A platform error is converted. Anything else, including a null authorization, becomes -16003.
void BVAuth::completeSignIn(oauth::AuthorizationResult result, SignInWait& wait) {
    if (auto* granted = std::get_if<std::shared_ptr<oauth::Authorization>>(&result);
        granted && *granted) {
        setAuthorization(*granted);
        // Not reported: the sign-in itself succeeded, and only a later process
        // finds that nothing was stored.
        replaceStoredAuthorization(**granted);
    } else if (auto* error = std::get_if<PlatformError>(&result)) {
        wait.error = BVError::initWithNSError(*error);
    } else {
        wait.error = BVError::initWithData("Failed to authenticate to Google.", -16003, "");
    }
}

// On the desktop, a truthy answer from remove is taken as failure, as replace's is in
// replaceStoredAuthorization. The listener and services are dropped only after the item is gone.
bool BVAuth::disconnect() {
    if (keepsAuthorizationInMemory()) {
        // Nothing may be sent with the old token after a sign-out.
        forgetAuthorization();
        return true;
    }
    if (!environment_.keychain->read(environment_.keychainItemName)) return true;
    if (environment_.keychain->remove(environment_.keychainItemName)) {
        setError("Failed to remove the authorization from the keychain.", -16009, "disconnect");
        return false;
    }
    _redirectHTTPHandler.reset();
    dropServices();
    return true;
}

// The server edition reads serverAuth; the desktop reads the keychain. For example, persistence
// "p" becomes base64 of kMacSessionPrefix followed by "p". An empty encoding counts as failure.
std::string BVAuth::saveSession() {
    const std::shared_ptr<oauth::Authorization> stored =
        keepsAuthorizationInMemory() ? serverAuth() : storedAuthorization();
    if (!stored) {
        setError("System not authenticated to Google.", -16001, "SaveSession");
        return std::string(answers::kError);
    }
    const std::string encoded =
        base64Encode(std::string(kMacSessionPrefix) + stored->persistenceString());
    if (encoded.empty()) {
        setError("Failed to encode session string.", -16009, "SaveSession");
        return std::string(answers::kError);
    }
    return encoded;
}

bool BVAuth::loadSession(const std::string& sessionString) {
    logLine("Entered loadSession");
    // The decoded text yields either a platform error, or the content: whether it is the prefixed
    // form, and the persistence string if there is one.
    const auto content = readSessionText(base64Decode(sessionString));
    if (auto* error = std::get_if<PlatformError>(&content)) {
        lastError()->setErrorWithNSError(*error);
        return false;
    }
    const SessionContent& session = std::get<SessionContent>(content);
    if (session.macForm) logLine("Session string is a Mac-source string");

    // Nothing in force changes before the load has succeeded: one that fails
    // leaves the sign-in before it, or none, whole (its listener too).
    std::unique_ptr<oauth::RedirectListener> listener;
    // Only the desktop needs a listener, because its redirect URL goes into the rebuilt client
    // settings. The server names kServerRedirect instead.
    if (!keepsAuthorizationInMemory()) {
        listener = startedRedirectListener();
        if (!listener) return false;
    }
    const std::string redirectUrl =
        listener ? listener->redirectUrl().value_or("") : std::string(kServerRedirect);
    if (session.macForm) logLine("Authorizing from the persistence string...");
    // A session with no persistence string fails just like a malformed one.
    const std::shared_ptr<oauth::Authorization> authorization =
        session.persistenceString ? oauth::Authorization::fromPersistenceString(
                                        *session.persistenceString,
                                        oauth::clientSettings(http::googleEndpoints(), redirectUrl))
                                  : nullptr;
    if (!authorization) {
        if (session.macForm) logLine("ERROR: Unable to authorize with the persistence string.");
        setError("Failed to load session. Is the persistence string malformed?", -16001,
                 "loadSession");
        return false;
    }
    if (session.macForm) logLine("Persistence string valid and system authorized.");
    // The server edition leaves here, touching neither the keychain nor the listener.
    if (keepsAuthorizationInMemory())
        return keepLoadedAuthorization(authorization, session.macForm);
    logLine("Saving authorization to keychain");
    const bool stored = replaceStoredAuthorization(*authorization);
    logLine(std::string("Result: ") + (stored ? "TRUE" : "FALSE"));
    if (!stored) {
        setError("Failed to save the authorization to the keychain.", -16009, "loadSession");
        return false;
    }
    // The new listener takes the old one's place only here, after the keychain write succeeded.
    _redirectHTTPHandler = std::move(listener);
    setAuthorization(authorization);
    return true;
}

// Only the prefixed form is renewed, with inForce false; any other form is kept as it was loaded.
// On success, the authorization goes onto the service objects (creating them) and into serverAuth.
bool BVAuth::keepLoadedAuthorization(std::shared_ptr<oauth::Authorization> authorization,
                                     bool macForm) {
    if (macForm) {
        // A string this system wrote may be days old: its token is renewed
        // before it takes the place of the session in force. The loaded one
        // never was in force, so a refusal of it ends nothing.
        logLine("Entered refreshToken");
        const std::optional<std::string> renewed = renewedPersistenceString(*authorization, false);
        // The renewed string is rebuilt against kServerRedirect, and a failed rebuild has filled
        // the record.
        authorization = renewed ? serverAuthorizationFrom(*renewed) : nullptr;
        logLine(std::string("Refresh Result: ") + (authorization ? "TRUE" : "FALSE"));
        if (!authorization) return false;
    }
    logLine("Saving authorization to server authorization holder");
    setAuthorization(authorization);
    setServerAuth(authorization);
    return true;
}

// Renews serverAuth with inForce true, so a grant refused for good ends the session. A failed save
// leaves the cached token unchanged.
bool BVAuth::refreshToken() {
    logLine("Entered refreshToken");
    const std::shared_ptr<oauth::Authorization> authorization = serverAuth();
    if (!authorization) {
        logLine("Authorization is nil. WHY");
        setError("Authorization is null. System is not authenticated.", -16000, "");
        return false;
    }
    const std::optional<std::string> persistence = renewedPersistenceString(*authorization, true);
    if (!persistence || !savePersistenceString(*persistence)) return false;
    // serverAuth() is read again because savePersistenceString has just replaced it. The pointer
    // taken at the start still holds the old token.
    accessTokenString_ = serverAuth()->accessToken();
    return true;
}

std::optional<std::string> BVAuth::renewedPersistenceString(
    const oauth::Authorization& authorization, bool inForce) {
    // An authorization without a refresh token sends an empty one, and its failure takes the same
    // path as any other.
    const oauth::TokenResult answer = oauth::refreshTokensSynchronously(
        authorization.client(), authorization.refreshToken().value_or(""));
    logLine("Executed synchronous refresh");
    if (const auto* error = std::get_if<PlatformError>(&answer)) {
        if (inForce) {
            recordRefreshFailure(*error);
        } else {
            recordRefreshError(*error);
        }
        return std::nullopt;
    }
    const std::string& accessToken = std::get<oauth::TokenResponse>(answer).accessToken;
    // Only the new access token comes from the response; the refresh token carried forward is the
    // old one.
    const std::optional<std::string> persistence =
        generatePersistenceString(accessToken, authorization.refreshToken(), std::nullopt);
    if (!persistence) {
        logLine("Error generating persistence string.");
        setError(kRefreshFailed, kRefreshFailedCode, kRefreshLabel);
    }
    return persistence;
}

// Called for an authorization in force. The record is filled first, and a permanent refusal then
// also forgets the authorization.
void BVAuth::recordRefreshFailure(const PlatformError& cause) {
    recordRefreshError(cause);
    // A failure in reaching or reading the endpoint may pass; these never do.
    if (oauth::isGrantRefused(cause) || cause.code == oauth::kNoRefreshToken) {
        logLine("The authorization can no longer be renewed: signing out.");
        forgetAuthorization();
    }
}

// Logs one of two lines depending on the cause code, then fills the record. For example, a cause
// that is not a refusal, with description "timeout", gives the extended text "refreshToken:
// timeout".
void BVAuth::recordRefreshError(const PlatformError& cause) {
    // An endpoint that answered without tokens, or none that answered.
    if (cause.code != oauth::kTokenEndpointError) {
        logLine("Error encountered while sending refresh request: " + cause.description);
    } else {
        logLine("Error generating persistence string.");
    }
    // Google's refusal is what the message says; any other cause is named.
    const std::string extended = oauth::isRefusal(cause)
                                     ? kRefreshLabel
                                     : std::string(kRefreshLabel) + ": " + cause.description;
    setError(kRefreshFailed, kRefreshFailedCode, extended);
}

// On the desktop, the keychain item is removed without checking the answer. The listener is kept.
void BVAuth::forgetAuthorization() {
    setServerAuth(nullptr);
    if (!keepsAuthorizationInMemory()) environment_.keychain->remove(environment_.keychainItemName);
    dropServices();
    accessTokenString_.reset();
}

// Uses kServerRedirect because the server edition opens no listener.
std::shared_ptr<oauth::Authorization> BVAuth::serverAuthorizationFrom(
    const std::string& persistenceString) {
    auto authorization = oauth::Authorization::fromPersistenceString(
        persistenceString, oauth::clientSettings(http::googleEndpoints(), kServerRedirect));
    if (!authorization) {
        logLine("Error getting new authorization");
        setError(
            "Failed to authorize from the persistence string. Is persistence string malformed?",
            -16001, "savePersistenceString");
    }
    return authorization;
}

// Unlike setAuthorization, this creates no service objects and leaves accessTokenString_ as it
// was.
bool BVAuth::savePersistenceString(const std::string& persistenceString) {
    const std::shared_ptr<oauth::Authorization> authorization =
        serverAuthorizationFrom(persistenceString);
    if (!authorization) return false;
    setServerAuth(authorization);
    // Only the service objects that exist take it; none is made here.
    for (const auto& service :
         {gmailService_, peopleService_, calService_, taskService_, driveService_}) {
        if (service) service->setAuthorizer(authorization);
    }
    return true;
}

// Each service is made on first call. dropServices resets all five, so the next call makes a fresh
// one.
std::shared_ptr<rest::Service> BVAuth::gmailService() {
    if (!gmailService_) gmailService_ = rest::makeGmailService();
    return gmailService_;
}

std::shared_ptr<rest::Service> BVAuth::calendarService() {
    if (!calService_) calService_ = rest::makeCalendarService();
    return calService_;
}

std::shared_ptr<rest::Service> BVAuth::peopleService() {
    if (!peopleService_) peopleService_ = rest::makePeopleService();
    return peopleService_;
}

std::shared_ptr<rest::Service> BVAuth::tasksService() {
    if (!taskService_) taskService_ = rest::makeTasksService();
    return taskService_;
}

std::shared_ptr<rest::Service> BVAuth::driveService() {
    if (!driveService_) driveService_ = rest::makeDriveService();
    return driveService_;
}

// A shared pointer is returned, so callers write into the same record that later calls return,
// until setLastError replaces it.
std::shared_ptr<BVError> BVAuth::lastError() const {
    std::lock_guard lock(recordLock_);
    return lastError_;
}

void BVAuth::setLastError(std::shared_ptr<BVError> record) {
    std::lock_guard lock(recordLock_);
    // A null argument is replaced by a fresh record, so null is never stored.
    lastError_ = record ? std::move(record) : BVError::init();
}

std::shared_ptr<oauth::Authorization> BVAuth::serverAuth() const {
    std::lock_guard lock(recordLock_);
    return serverAuth_;
}

void BVAuth::setServerAuth(std::shared_ptr<oauth::Authorization> authorization) {
    std::lock_guard lock(recordLock_);
    serverAuth_ = std::move(authorization);
}

// Expects a non-null authorization, since its access token is read without a check.
void BVAuth::setAuthorization(const std::shared_ptr<oauth::Authorization>& authorization) {
    calendarService()->setAuthorizer(authorization);
    peopleService()->setAuthorizer(authorization);
    tasksService()->setAuthorizer(authorization);
    gmailService()->setAuthorizer(authorization);
    driveService()->setAuthorizer(authorization);
    accessTokenString_ = authorization->accessToken();
}

// Answers none when the keychain holds no item.
std::shared_ptr<oauth::Authorization> BVAuth::storedAuthorization() const {
    const std::optional<std::string> archived =
        environment_.keychain->read(environment_.keychainItemName);
    return archived ? oauth::Authorization::fromArchive(*archived) : nullptr;
}

// A false, zero answer from replace is taken as success.
bool BVAuth::replaceStoredAuthorization(const oauth::Authorization& authorization) {
    return !environment_.keychain->replace(environment_.keychainItemName, authorization.archive());
}

// A fresh listener is made on each call. If start fails, the platform error fills the record and
// the listener is destroyed here.
std::unique_ptr<oauth::RedirectListener> BVAuth::startedRedirectListener() {
    auto listener = std::make_unique<oauth::RedirectListener>(
        environment_.successPage, environment_.listenerHosts, kReturnToHost);
    auto started = listener->start();
    if (auto* error = std::get_if<PlatformError>(&started)) {
        logLine("Unexpected error starting redirect handler: " + error->description);
        lastError()->setErrorWithNSError(*error);
        return nullptr;
    }
    return listener;
}

// All five are reset together, so no service keeps the old authorizer after sign-out.
void BVAuth::dropServices() {
    driveService_.reset();
    taskService_.reset();
    gmailService_.reset();
    peopleService_.reset();
    calService_.reset();
}

// Writes into the shared record in place, so holders of lastError() see the change.
void BVAuth::setError(const std::string& message, int32_t code, const std::string& extended) {
    lastError()->setErrorWithText(message, code, extended);
}

}  // namespace brisvane
