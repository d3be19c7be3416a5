/*
 * Emulates Google's OAuth flow for installed applications and keeps the access tokens the API
 * routes check. authorize validates the browser's query and, by consent mode, redirects with a
 * code, redirects with an error or blocks until stop. An issued code is stored with its client,
 * redirect URI, PKCE challenge and scope until token redeems it for a refresh token and an access
 * token; the refresh grant mints further access tokens. Tests change token validity through the
 * expire methods and the countdown in countApiRequest. All state is guarded by the shared
 * recursive mutex, so locking methods can call each other while it is held, as countApiRequest
 * does with expireAccessTokens.
 */
#include "testing/fake_google/oauth_service.h"

#include <openssl/sha.h>

#include <array>

#include "testing/fake_google/demo_tokens.h"
#include "testing/fake_google/mime_codec.h"

namespace brisvane::fake {
namespace {

using Json = nlohmann::ordered_json;

// Only reported to clients: tokens never lapse by time, only through the expire methods.
constexpr int kExpiresInSeconds = 3599;
// Blank-separated; given to the demo tokens and returned by fullAccessScope.
constexpr const char* kDemoScope =
    "https://www.googleapis.com/auth/tasks https://mail.google.com/ "
    "https://www.googleapis.com/auth/calendar https://www.googleapis.com/auth/contacts "
    "https://www.googleapis.com/auth/drive";

// Replaces only &, <, > and the double quote; every other byte is copied unchanged.
std::string escapeHtml(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// The page Google shows instead of redirecting when the request itself is wrong.
ServiceResponse errorPage(int status, const std::string& error, const std::string& detail) {
    const std::string body = "<!DOCTYPE html>\n<html><head><title>Error " + std::to_string(status) +
                             " (OAuth)</title></head><body><h1>Access blocked: authorisation "
                             "error</h1>\n<p>Error " +
                             std::to_string(status) + ": " + error + "</p>\n<p>" +
                             escapeHtml(detail) + "</p></body></html>\n";
    return ServiceResponse{status, body, "text/html; charset=utf-8", {}};
}

ServiceResponse tokenError(int status, const std::string& error, const std::string& description) {
    ServiceRequest pretty;
    return jsonResponse(pretty, Json{{"error", error}, {"error_description", description}}, status);
}

ServiceResponse redirect(const std::string& uri, const NameValueList& params) {
    std::string location = uri + (uri.find('?') == std::string::npos ? "?" : "&");
    for (size_t i = 0; i < params.size(); ++i) {
        location += (i ? "&" : "") + params[i].first + "=" + percentEncode(params[i].second);
    }
    return ServiceResponse{302, "", "", {{"Location", location}}};
}

// http on 127.0.0.1, [::1] or localhost, any port: the redirect of an installed application.
bool isLoopbackRedirect(std::string_view uri) {
    if (!uri.starts_with("http://")) return false;
    uri.remove_prefix(7);
    std::string_view host;
    // A bracketed host without ']' gives an empty host, since npos + 1 is 0, and it matches none
    // of the names below.
    if (uri.starts_with("[")) {
        host = uri.substr(0, uri.find(']') + 1);
    } else {
        host = uri.substr(0, uri.find_first_of(":/?#"));
    }
    const std::string_view rest = uri.substr(host.size());
    if (!(rest.empty() || rest.front() == ':' || rest.front() == '/' || rest.front() == '?'))
        return false;
    return host == "127.0.0.1" || host == "[::1]" || equalsIgnoreCase(host, "localhost");
}

// Accepts any googleapis.com auth scope plus Gmail's full scope and the OpenID names.
bool isKnownScope(std::string_view scope) {
    return scope.starts_with("https://www.googleapis.com/auth/") ||
           scope == "https://mail.google.com/" || scope == "openid" || scope == "email" ||
           scope == "profile";
}

// Splits on single blanks and skips empty pieces, so "openid  email" passes. Fails on any unknown
// scope, or when no scope is named at all.
bool scopesValid(std::string_view scopes) {
    bool any = false;
    while (!scopes.empty()) {
        const size_t blank = scopes.find(' ');
        const std::string_view scope = scopes.substr(0, blank);
        if (!scope.empty() && !isKnownScope(scope)) return false;
        any = any || !scope.empty();
        if (blank == std::string_view::npos) break;
        scopes.remove_prefix(blank + 1);
    }
    return any;
}

// PKCE S256: the 32-byte SHA-256 digest encodes to 44 characters with one '=', and dropping it
// leaves the 43 the authorization check demands.
std::string s256(std::string_view verifier) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
    std::string challenge = webSafeBase64Encode(
        std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
    std::erase(challenge, '=');
    return challenge;
}

// Client credentials from the form, or else from an HTTP Basic header.
std::pair<std::string, std::string> clientCredentials(const NameValueList& form,
                                                      const ServiceRequest& request) {
    std::string id = firstValue(form, "client_id").value_or("");
    std::string secret = firstValue(form, "client_secret").value_or("");
    const std::string authorization = request.header("Authorization").value_or("");
    // Form fields win; the Basic header is read only when the form has no client_id. Its parts are
    // form-decoded, plus as space. Without a colon the whole text is the id and the secret is
    // empty, and bad Base64 yields an empty id, which checkClient then refuses.
    if (id.empty() && authorization.starts_with("Basic ")) {
        const std::string decoded = base64Decode(authorization.substr(6)).value_or("");
        const size_t colon = decoded.find(':');
        id = percentDecode(decoded.substr(0, colon), true);
        secret = colon == std::string::npos ? "" : percentDecode(decoded.substr(colon + 1), true);
    }
    return {id, secret};
}

}  // namespace

// The demo access and refresh tokens get the full scope, so tests can call APIs without running
// the flow.
OAuthService::OAuthService(std::recursive_mutex& mutex, std::function<void()> waitForStop)
    : mutex_(mutex), waitForStop_(std::move(waitForStop)), random_(std::random_device{}()) {
    addToken(kDemoAccessToken, kDemoScope, true);
    refreshTokens_[kDemoRefreshToken] = kDemoScope;
}

void OAuthService::addRoutes(RouteTable& routes) {
    routes.add(
        "oauth2.authorize", "GET", "/o/oauth2/v2/auth",
        [this](const ServiceRequest& request) { return authorize(request); }, false);
    routes.add(
        "oauth2.token", "POST", "/token",
        [this](const ServiceRequest& request) { return token(request); }, false);
}

void OAuthService::setConsentMode(ConsentMode mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

void OAuthService::requireClient(std::string clientId, std::string clientSecret) {
    std::lock_guard lock(mutex_);
    client_ = Client{std::move(clientId), std::move(clientSecret)};
}

const std::string& OAuthService::fullAccessScope() {
    static const std::string scope = kDemoScope;
    return scope;
}

bool OAuthService::isAccessTokenValid(const std::string& token) const {
    std::lock_guard lock(mutex_);
    const auto found = accessTokens_.find(token);
    return found != accessTokens_.end() && found->second.valid;
}

std::optional<ServiceResponse> OAuthService::scopeRefusal(const std::string& token,
                                                          const std::vector<std::string>& scopes,
                                                          const std::string& methodId) const {
    // Returns before locking, since no token state is needed.
    if (scopes.empty()) return std::nullopt;  // a method that names none admits any token
    std::lock_guard lock(mutex_);
    const auto found = accessTokens_.find(token);
    // Padding with blanks matches each scope as a whole word: granted " a b " contains " b " but
    // not " a/x ". An unknown token grants nothing. Validity is not checked here;
    // isAccessTokenValid does that.
    const std::string granted = found == accessTokens_.end() ? "" : " " + found->second.scope + " ";
    for (const std::string& scope : scopes) {
        if (granted.find(" " + scope + " ") != std::string::npos) return std::nullopt;
    }
    return insufficientScopes(methodId, scopes);
}

std::string OAuthService::issueAccessToken(const std::string& scope) {
    std::lock_guard lock(mutex_);
    return addToken(newAccessTokenText(), scope, true);
}

void OAuthService::addAccessToken(const std::string& token, const std::string& scope) {
    std::lock_guard lock(mutex_);
    addToken(token, scope, true);
}

// Takes no lock, so callers must hold mutex_. Reusing a token text replaces its scope and
// validity.
std::string OAuthService::addToken(std::string token, std::string scope, bool valid) {
    accessTokens_[token] = AccessToken{valid, std::move(scope)};
    return token;
}

void OAuthService::addRefreshToken(const std::string& token, const std::string& scope) {
    std::lock_guard lock(mutex_);
    refreshTokens_[token] = scope;
}

void OAuthService::expireAccessTokens() {
    std::lock_guard lock(mutex_);
    for (auto& [token, grant] : accessTokens_) grant.valid = false;
}

void OAuthService::expireAccessToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    if (auto found = accessTokens_.find(token); found != accessTokens_.end())
        found->second.valid = false;
}

void OAuthService::expireAccessTokensAfter(size_t requests) {
    std::lock_guard lock(mutex_);
    requestsBeforeExpiry_ = requests;
    // With 0 the countdown fires at once, so tokens expire now.
    if (requests == 0) countApiRequest();
}

void OAuthService::countApiRequest() {
    std::lock_guard lock(mutex_);
    // After expireAccessTokensAfter(2), calls one and two count down to 0 and call three expires
    // every token before that request is checked. The count is then cleared, so tokens issued
    // later stay valid.
    if (!requestsBeforeExpiry_) return;
    if (*requestsBeforeExpiry_ > 0) {
        --*requestsBeforeExpiry_;
        return;
    }
    requestsBeforeExpiry_.reset();
    expireAccessTokens();
}

void OAuthService::refuseRefreshedTokens(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseRefreshed_ = refuse;
}

void OAuthService::revokeRefreshToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    refreshTokens_.erase(token);
}

int OAuthService::grantCount(std::string_view grantType) const {
    std::lock_guard lock(mutex_);
    // Counted before any validation, so unsupported and empty grant types appear too.
    const auto found = grantCounts_.find(std::string(grantType));
    return found == grantCounts_.end() ? 0 : found->second;
}

std::optional<ServiceResponse> OAuthService::checkAuthorizationRequest(
    const ServiceRequest& request) const {
    const std::string clientId = request.queryValue("client_id").value_or("");
    // Without a required client, any non-empty id passes. Called from authorize with the mutex
    // held, since client_ is read here.
    if (clientId.empty() || (client_ && client_->id != clientId)) {
        return errorPage(401, "invalid_client", "The OAuth client was not found.");
    }
    const std::string redirectUri = request.queryValue("redirect_uri").value_or("");
    // An absent redirect_uri reads as "" and fails here, so the later dereference of it has a
    // value.
    if (!isLoopbackRedirect(redirectUri)) {
        return errorPage(
            400, "redirect_uri_mismatch",
            "You can't sign in to this app because it doesn't comply with Google's OAuth "
            "2.0 policy. redirect_uri=" +
                redirectUri);
    }
    if (request.queryValue("response_type") != "code") {
        return errorPage(400, "unsupported_response_type",
                         "Only the authorization code flow is served.");
    }
    // Once this passes, scope, state and code_challenge all exist, which the dereferences here and
    // in authorize rely on.
    for (const char* name : {"scope", "state", "code_challenge"}) {
        if (request.queryValue(name).value_or("").empty()) {
            return errorPage(400, "invalid_request",
                             std::string("Missing required parameter: ") + name);
        }
    }
    if (!scopesValid(*request.queryValue("scope"))) {
        return errorPage(400, "invalid_scope", "Some requested scopes were invalid.");
    }
    const std::string challenge = *request.queryValue("code_challenge");
    // 43 characters is the unpadded Base64 of a SHA-256 digest; the decode confirms the characters
    // are in the alphabet.
    if (request.queryValue("code_challenge_method") != "S256" || challenge.size() != 43 ||
        !base64Decode(challenge)) {
        return errorPage(400, "invalid_request",
                         "Invalid code_challenge_method or code_challenge.");
    }
    return std::nullopt;
}

ServiceResponse OAuthService::authorize(const ServiceRequest& request) {
    // A unique_lock so that Never mode can release the mutex before blocking; held, it would stall
    // every other route and test call until stop.
    std::unique_lock lock(mutex_);
    if (std::optional<ServiceResponse> refused = checkAuthorizationRequest(request))
        return *refused;
    const std::string redirectUri = *request.queryValue("redirect_uri");
    const std::string state = *request.queryValue("state");
    switch (mode_) {
        case ConsentMode::Refuse:
            return redirect(redirectUri, {{"error", "access_denied"}, {"state", state}});
        case ConsentMode::Never:
            lock.unlock();
            waitForStop_();
            return ServiceResponse{0, "", "", {}};  // dropped: the emulator is stopping
        case ConsentMode::Approve:
            break;
    }
    // 36 random bytes encode to 48 characters. The code stays in codes_ until a successful
    // exchange.
    const std::string code = "4/0A" + randomText(36);
    const std::string scope = *request.queryValue("scope");
    codes_[code] = PendingCode{*request.queryValue("client_id"), redirectUri,
                               *request.queryValue("code_challenge"), scope};
    return redirect(redirectUri, {{"state", state}, {"code", code}, {"scope", scope}});
}

std::optional<ServiceResponse> OAuthService::checkClient(const std::string& id,
                                                         const std::string& secret) const {
    if (id.empty()) {
        return tokenError(400, "invalid_request", "Could not determine client ID from request.");
    }
    // With no required client, any non-empty id and any secret pass.
    if (client_ && client_->id != id) {
        return tokenError(401, "invalid_client", "The OAuth client was not found.");
    }
    if (client_ && client_->secret != secret) {
        return tokenError(401, "invalid_client", "Unauthorized");
    }
    return std::nullopt;
}

ServiceResponse OAuthService::token(const ServiceRequest& request) {
    std::lock_guard lock(mutex_);
    // The body is read as form-urlencoded.
    const NameValueList form = parseQueryText(request.body);
    const std::string grantType = firstValue(form, "grant_type").value_or("");
    ++grantCounts_[grantType];
    if (grantType != "authorization_code" && grantType != "refresh_token") {
        return tokenError(400, "unsupported_grant_type", "Invalid grant_type: " + grantType);
    }
    const auto [clientId, secret] = clientCredentials(form, request);
    if (std::optional<ServiceResponse> refused = checkClient(clientId, secret)) return *refused;
    // The client id goes along so a code can only be redeemed by the client it was issued to.
    return grantType == "authorization_code" ? exchangeCode(form, clientId) : refresh(form);
}

ServiceResponse OAuthService::exchangeCode(const NameValueList& form, const std::string& clientId) {
    const auto pending = codes_.find(firstValue(form, "code").value_or(""));
    // A failed check leaves the code pending so it can be retried; only success erases it.
    if (pending == codes_.end() || pending->second.clientId != clientId) {
        return tokenError(400, "invalid_grant", "Bad Request");
    }
    // Must equal the authorize redirect URI exactly; an absent one compares unequal and fails.
    if (firstValue(form, "redirect_uri") != pending->second.redirectUri) {
        return tokenError(400, "redirect_uri_mismatch", "Bad Request");
    }
    const std::optional<std::string> verifier = firstValue(form, "code_verifier");
    if (!verifier || verifier->empty())
        return tokenError(400, "invalid_grant", "Missing code verifier.");
    if (s256(*verifier) != pending->second.challenge) {
        return tokenError(400, "invalid_grant", "Invalid code verifier.");
    }
    const std::string scope = pending->second.scope;
    codes_.erase(pending);
    // 48 random bytes give 64 characters. issueAccessToken locks the recursive mutex again, which
    // is allowed while it is held.
    const std::string refreshToken = "1//0" + randomText(48);
    refreshTokens_[refreshToken] = scope;
    Json answer;
    answer["access_token"] = issueAccessToken(scope);
    answer["expires_in"] = kExpiresInSeconds;
    answer["refresh_token"] = refreshToken;
    answer["scope"] = scope;
    answer["token_type"] = "Bearer";
    return jsonResponse(ServiceRequest{}, answer);
}

ServiceResponse OAuthService::refresh(const NameValueList& form) {
    // The refresh token is neither rotated nor tied to a client; its stored scope is reused, and
    // the answer carries no new refresh_token.
    const auto known = refreshTokens_.find(firstValue(form, "refresh_token").value_or(""));
    if (known == refreshTokens_.end()) {
        return tokenError(400, "invalid_grant", "Token has been expired or revoked.");
    }
    Json answer;
    // With refuseRefreshed_ set, the new token is stored as already invalid.
    answer["access_token"] = addToken(newAccessTokenText(), known->second, !refuseRefreshed_);
    answer["expires_in"] = kExpiresInSeconds;
    answer["scope"] = known->second;
    answer["token_type"] = "Bearer";
    return jsonResponse(ServiceRequest{}, answer);
}

std::string OAuthService::newAccessTokenText() {
    return "ya29.a0" + randomText(48);
}

std::string OAuthService::randomText(size_t bytes) {
    std::string raw;
    // Each draw contributes its low byte; the web-safe Base64 has its padding removed, so 48 bytes
    // give 64 characters.
    for (size_t i = 0; i < bytes; ++i) raw.push_back(static_cast<char>(random_() & 0xFF));
    std::string text = webSafeBase64Encode(raw);
    std::erase(text, '=');
    return text;
}

}  // namespace brisvane::fake
