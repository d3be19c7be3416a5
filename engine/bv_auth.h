// The sign-in object: it owns the five REST service objects through which
// every Google request is made, sets the current authorization on them, and
// keeps that authorization in the user's keychain (desktop edition) so later
// sign-ins, in this process and in later ones, need no browser. It also turns
// the authorization into a session string and back.
//
// No operation clears the error record: each failure overwrites it, and the
// engine copies it whenever an operation fails. No token, code, secret,
// session or persistence string ever reaches the system log or the record.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/bv_error.h"
#include "common/edition.h"
#include "platform/keystore/keychain.h"
#include "platform/oauth/authorization.h"
#include "platform/oauth/browser.h"
#include "platform/oauth/redirect_listener.h"
#include "platform/oauth/sign_in.h"
#include "platform/rest/service.h"

namespace brisvane {

// The browser sign-in waits this many runs of the run loop of this many
// seconds (each scaled by BRISVANE_WAIT_SCALE) for the user to come back.
inline constexpr int kSignInSlices = 60;
inline constexpr double kSignInSliceSeconds = 1.0;

class BVAuth : public std::enable_shared_from_this<BVAuth> {
public:
    // What the sign-in object works with. Tests put a keychain over a store
    // of their own, a scripted browser or unusable listener addresses in place.
    struct Environment {
        std::shared_ptr<keystore::Keychain> keychain;
        oauth::BrowserLauncher launcher;
        std::string keychainItemName;
        std::optional<std::string> successPage;  // none: the listener's own page
        std::vector<std::string> listenerHosts;

        // The user's keychain, the default browser and the build's settings.
        static Environment standard();
    };

    // No service objects, no access token, no listener, a clear record.
    static std::shared_ptr<BVAuth> init(Environment environment = Environment::standard());

    // The server edition (sessionBearer) keeps the authorization in memory
    // (serverAuth) instead of the keychain, opens no listener and renews the
    // access token with refreshToken(); the desktop edition is the default.
    void useRequestForm(editions::RequestForm form) { form_ = form; }

    // Signs in: silently with the authorization stored in the keychain, else
    // through the browser, waiting for the user's answer. Holds the object's
    // recursive lock from just before the browser opens until the wait ends.
    bool authenticate();

    // Signs out: removes the stored authorization and drops the listener and
    // the service objects. Answers yes without changing anything when nothing
    // is stored. The server edition forgets its authorization and token.
    bool disconnect();

    // The session string of the stored authorization, or "!!ERROR!!".
    std::string saveSession();

    // Signs in from a session string and stores the authorization; yes only
    // when the keychain took it. The server edition keeps it in memory and,
    // for a string this system wrote (the "MAC" form), refreshes its token
    // first and answers whether that worked. A load that answers no changes
    // nothing: the sign-in in force before it, or none, stays whole.
    bool loadSession(const std::string& sessionString);

    // Server edition: a new access token for the authorization in memory,
    // sent synchronously; no with the record filled when there is no
    // authorization, the token endpoint cannot be reached or refuses the
    // refresh (the current token is then kept).
    bool refreshToken();
    // A refresh that failed in any way: "Failed to generate a persistence
    // string. Please reauthenticate." (-16001, "refreshToken"), with the
    // platform's cause after the label unless Google refused the grant.
    // A grant Google refused, or an authorization without a refresh token,
    // can never be renewed: the session ends as at a sign-out (the stored
    // authorization removed, the service objects and token dropped), so
    // nothing goes out with its token any more and no session string is
    // handed out until a sign-in succeeds.
    void recordRefreshFailure(const PlatformError& cause);
    // Rebuilds an authorization from the persistence string and makes it the
    // current one (in memory, and on the service objects that exist).
    bool savePersistenceString(const std::string& persistenceString);

    // The creating getters: each makes its service object on first use.
    std::shared_ptr<rest::Service> gmailService();
    std::shared_ptr<rest::Service> calendarService();
    std::shared_ptr<rest::Service> peopleService();
    std::shared_ptr<rest::Service> tasksService();
    std::shared_ptr<rest::Service> driveService();

    // The plain getters: none until calendarService() or tasksService() made
    // the object, and again after sign-out.
    std::shared_ptr<rest::Service> calService() const { return calService_; }
    std::shared_ptr<rest::Service> taskService() const { return taskService_; }

    // The access token of the authorization set last; none until then.
    const std::optional<std::string>& accessTokenString() const { return accessTokenString_; }

    std::shared_ptr<BVError> lastError() const;
    void setLastError(std::shared_ptr<BVError> record);

    // The authorization the server edition keeps in memory; unused on the desktop.
    std::shared_ptr<oauth::Authorization> serverAuth() const;
    void setServerAuth(std::shared_ptr<oauth::Authorization> authorization);

    // The listener of the latest sign-in or session load; none until the first.
    const oauth::RedirectListener* redirectHTTPHandler() const {
        return _redirectHTTPHandler.get();
    }

    explicit BVAuth(Environment environment);

private:
    struct SignInWait;

    // Sets the authorization on the five service objects (creating them) and
    // caches its access token.
    void setAuthorization(const std::shared_ptr<oauth::Authorization>& authorization);
    std::shared_ptr<oauth::Authorization> storedAuthorization() const;
    // Removes the stored item and writes this one in its place; answers whether the write worked.
    bool replaceStoredAuthorization(const oauth::Authorization& authorization);
    // A new listener, started; none with the record filled.
    std::unique_ptr<oauth::RedirectListener> startedRedirectListener();
    void completeSignIn(oauth::AuthorizationResult result, SignInWait& wait);
    void dropServices();
    // The authorization and everything made from it forgotten: the stored
    // item or the server's, the service objects and the access token.
    void forgetAuthorization();
    bool keepsAuthorizationInMemory() const {
        return form_ == editions::RequestForm::sessionBearer;
    }
    // The server edition's load after the authorization was rebuilt.
    bool keepLoadedAuthorization(std::shared_ptr<oauth::Authorization> authorization, bool macForm);
    // A refresh-token grant for `authorization`: the persistence string of the
    // authorization it renews, or none with the record filled. Nothing in
    // force changes, unless Google refuses for good an authorization that is
    // `inForce`: that session then ends (recordRefreshFailure).
    std::optional<std::string> renewedPersistenceString(const oauth::Authorization& authorization,
                                                        bool inForce);
    // The record of a failed refresh, as recordRefreshFailure fills it.
    void recordRefreshError(const PlatformError& cause);
    // The server's authorization rebuilt from a persistence string; none
    // with the record filled.
    std::shared_ptr<oauth::Authorization> serverAuthorizationFrom(
        const std::string& persistenceString);
    void setError(const std::string& message, int32_t code, const std::string& extended);

    const Environment environment_;
    editions::RequestForm form_ = editions::RequestForm::awaited;
    std::recursive_mutex signInLock_;

    std::unique_ptr<oauth::RedirectListener> _redirectHTTPHandler;
    mutable std::mutex recordLock_;
    std::shared_ptr<BVError> lastError_ = BVError::init();
    std::shared_ptr<rest::Service> driveService_;
    std::shared_ptr<rest::Service> taskService_;
    std::shared_ptr<rest::Service> gmailService_;
    std::shared_ptr<rest::Service> peopleService_;
    std::shared_ptr<rest::Service> calService_;
    std::optional<std::string> accessTokenString_;
    std::shared_ptr<oauth::Authorization> serverAuth_;
};

}  // namespace brisvane
