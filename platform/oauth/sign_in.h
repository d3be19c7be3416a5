// The browser sign-in of an installed application: the authorization request
// (authorization-code grant with PKCE and `state`), presented in the browser,
// completed by the loopback redirect and the code exchange.
//
//   RedirectListener listener(signInSuccessPage());
//   auto started = listener.start();              // the redirect URL, or an error
//   AuthorizationRequest request = makeAuthorizationRequest(
//       endpoints.authorizationUrl, clientSettings(endpoints, redirectUrl), kSignInScopes);
//   presentAuthorizationRequest(request, listener, openInDefaultBrowser, completion);
//   runloop::waitUntil(...);                      // the completion runs on this loop
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/http/google_endpoints.h"
#include "platform/oauth/authorization.h"
#include "platform/oauth/browser.h"
#include "platform/oauth/redirect_listener.h"
#include "platform/oauth/token_endpoint.h"

namespace brisvane::oauth {

struct AuthorizationRequest {
    std::string authorizationEndpoint;
    ClientSettings client;  // token endpoint, client, and the redirect URI asked for
    std::vector<std::string> scopes;
    std::string state;
    std::string codeVerifier;
    std::string codeChallenge;  // S256 of the verifier

    // The scopes as the request carries them: joined by single blanks.
    std::string scopeText() const;
    // The authorization endpoint with client_id, redirect_uri,
    // response_type=code, scope, state, code_challenge and
    // code_challenge_method=S256, each percent-encoded.
    std::string url() const;
};

// A request with a fresh state and PKCE pair. Throws std::runtime_error when
// the random source fails.
AuthorizationRequest makeAuthorizationRequest(std::string authorizationEndpoint,
                                              ClientSettings client,
                                              std::span<const std::string_view> scopes);

// The client of this build (buildClientId(), buildClientSecret()) at the given
// endpoints' token URL, with the given redirect URI.
ClientSettings clientSettings(const http::GoogleEndpoints& endpoints, std::string redirectUri);

using AuthorizationResult = std::variant<std::shared_ptr<Authorization>, PlatformError>;
using SignInCompletion = std::function<void(AuthorizationResult)>;

// Hands the pending flow to the listener, then opens the request's URL with
// `launcher`. The browser's redirect to the listener completes the flow: a
// code is exchanged for tokens, an error (the user refused, code
// kAuthorizationDenied) or a failed exchange is reported. The completion runs
// once, on the calling thread's run loop and never inside this call; a
// listener that is not running or a browser that cannot be opened complete it
// with that error. When the listener is stopped or replaced first, the flow is
// cancelled and the completion never runs.
void presentAuthorizationRequest(const AuthorizationRequest& request, RedirectListener& listener,
                                 const BrowserLauncher& launcher, SignInCompletion completion);

}  // namespace brisvane::oauth
