/*
 * Builds the authorization URL and runs one browser sign-in: a shared SignInFlow registers with
 * the redirect listener, the browser is launched, and the redirect's code is exchanged for tokens
 * before the completion receives an Authorization or an error. The flow keeps itself alive through
 * the shared pointers held by the listener callback, the posted failure and the exchange callback,
 * so the caller keeps no handle. finish() is the single exit: it runs the completion at most once,
 * and not at all once the listener's cancel flag is set. Failures found before the redirect are
 * posted to the run loop instead of reported inline.
 */
#include "platform/oauth/sign_in.h"

#include "platform/oauth/build_settings.h"
#include "platform/oauth/errors.h"
#include "platform/oauth/pkce.h"
#include "platform/runloop/run_loop.h"
#include "platform/text/percent.h"

namespace brisvane::oauth {

namespace {

PlatformError listenerNotRunning() {
    return PlatformError{"The sign-in redirect listener is not running.", kListenerNotStarted,
                         std::nullopt};
}

// Called only when parameters.error is set; an error "E" with description "D" reads "E: D", and
// without a description just "E".
PlatformError deniedError(const RedirectParameters& parameters) {
    std::string description = *parameters.error;
    if (parameters.errorDescription) description += ": " + *parameters.errorDescription;
    return PlatformError{std::move(description), kAuthorizationDenied, std::nullopt};
}

// One sign-in in progress. Everything it does after the redirect runs on the
// loop of the thread that presented it.
class SignInFlow : public std::enable_shared_from_this<SignInFlow> {
public:
    SignInFlow(AuthorizationRequest request, SignInCompletion completion)
        : request_(std::move(request)), completion_(std::move(completion)) {}

    // The captured shared pointer keeps the flow alive after presentAuthorizationRequest drops its
    // local pointer; cancelled_ keeps the flag the listener hands back, which finish() consults.
    void awaitRedirectOn(RedirectListener& listener) {
        cancelled_ =
            listener.awaitRedirect(request_.state, runloop::RunLoop::current().handle(),
                                   [self = shared_from_this()](RedirectParameters parameters) {
                                       self->onRedirect(std::move(parameters));
                                   });
    }

    // Ends the flow with an error at the next run of the loop.
    void failLater(PlatformError error) {
        // Posting keeps the completion out of the caller's stack, as the header promises, even for
        // errors known at once.
        runloop::RunLoop::current().post(
            [self = shared_from_this(), error = std::move(error)] { self->finish(error); });
    }

private:
    // Relies on the code being present whenever error is absent.
    void onRedirect(RedirectParameters parameters) {
        if (parameters.error) {
            finish(deniedError(parameters));
            return;
        }
        exchangeCode(
            request_.client, *parameters.code, request_.codeVerifier,
            [self = shared_from_this()](TokenResult result) { self->onTokens(std::move(result)); });
    }

    void onTokens(TokenResult result) {
        if (auto* error = std::get_if<PlatformError>(&result)) {
            finish(std::move(*error));
            return;
        }
        // The requested scopes are passed as one blank-joined text, the same text the URL carried.
        finish(Authorization::fromTokenResponse(request_.client, std::get<TokenResponse>(result),
                                                request_.scopeText()));
    }

    void finish(AuthorizationResult result) {
        // Both a redirect and a posted failure can reach here, such as when the launcher fails
        // after the redirect was awaited; the first wins. The cancel flag is empty when the flow
        // failed before awaiting, so it is tested before being read.
        if (finished_ || (cancelled_ && *cancelled_)) return;
        finished_ = true;
        completion_(std::move(result));
    }

    AuthorizationRequest request_;
    SignInCompletion completion_;
    CancelFlag cancelled_;
    bool finished_ = false;
};

}  // namespace

std::string AuthorizationRequest::scopeText() const {
    std::string text;
    // A blank goes only between scopes: {"a", "b"} gives "a b", and an empty list gives "".
    for (const std::string& scope : scopes) text += (text.empty() ? "" : " ") + scope;
    return text;
}

std::string AuthorizationRequest::url() const {
    const std::string scope = scopeText();
    const std::pair<const char*, std::string_view> parameters[] = {
        {"client_id", client.clientId},
        {"redirect_uri", client.redirectUri},
        {"response_type", "code"},
        {"scope", scope},
        {"state", state},
        {"code_challenge", codeChallenge},
        {"code_challenge_method", "S256"},
    };
    std::string url = authorizationEndpoint;
    // An endpoint that already has a query, such as ".../auth?x=1", gets its first parameter after
    // '&' instead of a second '?'.
    char separator = url.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : parameters) {
        url += separator;
        url += name;
        url += '=';
        // Each value is encoded in full, so the blanks of the scope text travel as "%20".
        url += text::percentEncodeUnreserved(value);
        separator = '&';
    }
    return url;
}

AuthorizationRequest makeAuthorizationRequest(std::string authorizationEndpoint,
                                              ClientSettings client,
                                              std::span<const std::string_view> scopes) {
    // The PKCE pair is made first, so when the random source throws, no request exists.
    const Pkce pkce = makePkce();
    AuthorizationRequest request;
    request.authorizationEndpoint = std::move(authorizationEndpoint);
    request.client = std::move(client);
    request.scopes.assign(scopes.begin(), scopes.end());
    request.state = makeState();
    request.codeVerifier = pkce.verifier;
    request.codeChallenge = pkce.challenge;
    return request;
}

ClientSettings clientSettings(const http::GoogleEndpoints& endpoints, std::string redirectUri) {
    return ClientSettings{endpoints.tokenUrl, buildClientId(), buildClientSecret(),
                          std::move(redirectUri)};
}

void presentAuthorizationRequest(const AuthorizationRequest& request, RedirectListener& listener,
                                 const BrowserLauncher& launcher, SignInCompletion completion) {
    auto flow = std::make_shared<SignInFlow>(request, std::move(completion));
    if (!listener.isRunning()) {
        flow->failLater(listenerNotRunning());
        return;
    }
    // Awaited before the browser opens: its redirect may come back at once.
    flow->awaitRedirectOn(listener);
    // The launcher returns a failure or nothing; on failure the flow stays registered with the
    // listener, and finished_ lets only the first outcome through.
    if (auto failure = launcher(request.url())) flow->failLater(std::move(*failure));
}

}  // namespace brisvane::oauth
