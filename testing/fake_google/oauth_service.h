// Google's OAuth 2.0 endpoints for installed applications: the authorization
// endpoint the browser visits (GET /o/oauth2/v2/auth) and the token endpoint
// (POST /token) with the authorization-code grant (PKCE, S256) and the
// refresh-token grant. It also keeps the access tokens the API routes accept.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fake_google/route_table.h"

namespace brisvane::fake {

enum class ConsentMode {
    Approve,  // redirect back with a code
    Refuse,   // redirect back with error=access_denied
    Never,    // the page never answers (the user walked away) until the emulator stops
};

class OAuthService {
public:
    // `waitForStop` blocks until the emulator stops; the Never mode waits in it.
    OAuthService(std::recursive_mutex& mutex, std::function<void()> waitForStop);
    void addRoutes(RouteTable& routes);

    void setConsentMode(ConsentMode mode);
    // Only this client is accepted from now on; by default any client id and secret are.
    void requireClient(std::string clientId, std::string clientSecret);

    // The scopes every token gets unless a grant names its own: full access
    // to Gmail, Calendar, Contacts, Tasks and Drive.
    static const std::string& fullAccessScope();

    bool isAccessTokenValid(const std::string& token) const;
    // None when the token was granted one of `scopes` (a method's, any one of
    // which admits it); else Google's 403 for insufficient scopes.
    std::optional<ServiceResponse> scopeRefusal(const std::string& token,
                                                const std::vector<std::string>& scopes,
                                                const std::string& methodId) const;
    // A new valid access token granted `scope` (scopes separated by blanks),
    // as if a grant had issued it.
    std::string issueAccessToken(const std::string& scope = fullAccessScope());
    void addAccessToken(const std::string& token, const std::string& scope = fullAccessScope());
    void addRefreshToken(const std::string& token, const std::string& scope);
    void expireAccessTokens();
    void expireAccessToken(const std::string& token);
    // Once `requests` more API requests (any route but the OAuth endpoints)
    // have been served, every access token issued until then expires, so the
    // next request is answered 401; a token issued after that, as by the
    // refresh the 401 calls for, stays valid. Setting it again replaces the
    // count; 0 expires them at once.
    void expireAccessTokensAfter(size_t requests);
    // Called by the emulator for each API request, before its token is checked.
    void countApiRequest();
    // From now on the refresh grant issues access tokens that are refused like
    // expired ones, as a service that keeps answering 401 after a refresh.
    void refuseRefreshedTokens(bool refuse = true);
    void revokeRefreshToken(const std::string& token);
    // Token endpoint calls made with this grant_type, answered with success or not.
    int grantCount(std::string_view grantType) const;

private:
    struct PendingCode {
        std::string clientId;
        std::string redirectUri;
        std::string challenge;
        std::string scope;
    };
    struct Client {
        std::string id;
        std::string secret;
    };

    ServiceResponse authorize(const ServiceRequest& request);
    ServiceResponse token(const ServiceRequest& request);
    std::optional<ServiceResponse> checkAuthorizationRequest(const ServiceRequest& request) const;
    std::optional<ServiceResponse> checkClient(const std::string& id,
                                               const std::string& secret) const;
    ServiceResponse exchangeCode(const NameValueList& form, const std::string& clientId);
    ServiceResponse refresh(const NameValueList& form);
    std::string randomText(size_t bytes);
    std::string newAccessTokenText();

    std::recursive_mutex& mutex_;
    std::function<void()> waitForStop_;
    ConsentMode mode_ = ConsentMode::Approve;
    std::optional<Client> client_;
    std::map<std::string, PendingCode> codes_;
    struct AccessToken {
        bool valid = true;
        std::string scope;  // granted scopes separated by blanks
    };
    std::string addToken(std::string token, std::string scope, bool valid);

    std::map<std::string, AccessToken> accessTokens_;
    // API requests still served before the tokens expire (expireAccessTokensAfter).
    std::optional<size_t> requestsBeforeExpiry_;
    bool refuseRefreshed_ = false;
    std::map<std::string, std::string> refreshTokens_;  // token -> scope
    std::map<std::string, int> grantCounts_;
    std::mt19937_64 random_;
};

}  // namespace brisvane::fake
