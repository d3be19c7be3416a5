/*
 * Implements the engine's setup, session, account and error operations. The constructor wires the
 * sign-in object, the adapters and the token renewal, then installs a runner that counts time-outs
 * and empties the cursor state. authorize, disconnect and saveSession run inside guarded;
 * loadSession catches on its own and logs each step. On a successful sign-in or load, the state
 * flags are reset and the service objects and token go to the adapters; on failure, the sign-in
 * object's record is copied. Every error lands in the one record lastError_.
 */
#include "engine/bv_funcs.h"

#include "engine/engine_errors.h"
#include "platform/http/transport_error.h"
#include "platform/syslog/syslog.h"

namespace brisvane {

namespace {

namespace label = engine_errors::label;

// The text saveSession answers on failure, and the value it compares the sign-in object's answer
// against.
const std::string kErrorResult(answers::kError);
// The user identifier the mail adapter always works for.
constexpr const char* kMailUser = "me";

}  // namespace

std::shared_ptr<BVFuncs> BVFuncs::init() {
    return init(BVAuth::init());
}

std::shared_ptr<BVFuncs> BVFuncs::init(std::shared_ptr<BVAuth> authHandler) {
    return std::make_shared<BVFuncs>(std::move(authHandler));
}

// authHandler_ is declared before renewal_, so it is already moved in when the renewal receives
// it. The renewal's callback captures this, which is why the class cannot be copied.
BVFuncs::BVFuncs(std::shared_ptr<BVAuth> authHandler)
    : authHandler_(std::move(authHandler)),
      calHandler_(std::make_shared<BVCal>()),
      mailHandler_(std::make_shared<BVMail>()),
      cntctHandler_(std::make_shared<BVContact>()),
      taskHandler_(std::make_shared<BVTask>()),
      driveHandler_(std::make_shared<BVDrive>()),
      renewal_(std::make_shared<TokenRenewal>(authHandler_, [this] { refreshSessionValues(); })) {
    // requestForm_ still holds its default here, so every adapter starts with the awaited form.
    // The reset calls come after the handlers exist because resetStateFlags reaches into the mail
    // adapter.
    installRunner(awaitedRunner());
    resetLists();
    resetObjects();
    resetStateFlags();
}

void BVFuncs::useRequestForm(editions::RequestForm form) {
    // This is stored before installRunner, because installRunner hands requestForm_ to every
    // adapter.
    requestForm_ = form;
    authHandler_->useRequestForm(form);
    installRunner(runnerFor(form, renewal_));
}

void BVFuncs::installRunner(std::shared_ptr<RequestRunner> runner) {
    // Wrapping counts every time-out into waitTally_, which requestTimedOut compares with
    // timeOutMark_. requestRunner_ keeps the wrapped runner so that one-call requests are counted
    // too.
    runner = tallyingRunner(std::move(runner), waitTally_);
    requestRunner_ = runner;
    for (const ServiceKind kind : kServiceKinds) {
        // Only the adapters reachable through withAdapter receive the runner; the Drive object
        // gets nothing.
        withAdapter(kind, [&](auto access) {
            access.adapter.setRequestRunner(runner);
            access.adapter.setRequestForm(requestForm_);
        });
    }
}

void BVFuncs::recordTimeOut(std::string_view label) {
    // The extended text is the operation's label, so the record names the operation that waited.
    setError(http::kTimedOutDescription, static_cast<int32_t>(http::kTimedOut), label);
}

void BVFuncs::resetLists() {
    m_recordsMail_.reset();
    m_recordsCalendar_.reset();
    m_recordsContact_.reset();
    m_recordsTask_.reset();
    m_foldersMail_.reset();
    m_foldersCalendar_.reset();
    m_foldersContact_.reset();
    m_foldersTask_.reset();
    m_intAcctIdx_ = 0;
    m_intFolderIdx_ = 0;
    m_intRecordIdx_ = 0;
}

void BVFuncs::resetObjects() {
    m_objCurrentRecord_.reset();
    m_objCurrentFolder_.reset();
}

void BVFuncs::resetStateFlags() {
    m_bNewRecord_ = false;
    m_bOpenedCalendar_ = false;
    filter_.m_bFilterByLastMod = false;
    filter_.m_bFilterByFilterString = false;
    // The flags reset with a folder or session change: nothing read ahead
    // for the walk before it is kept.
    mailHandler_->forgetReadAhead();
}

void BVFuncs::clearError() {
    lastError_->clearError();
}

std::string BVFuncs::getLastError() const {
    // For example, message "x", code 5 and an empty extended text give "Message: x\r\nCode: 5".
    const BVError record(*lastError_);  // one consistent reading of the three fields
    std::string text =
        "Message: " + record.Message() + "\r\nCode: " + std::to_string(record.Code());
    if (!record.Extended().empty()) text += "\r\nExtended: " + record.Extended();
    return text;
}

bool BVFuncs::isAuthenticated() {
    // The Gmail, People and Drive getters create their objects, so in effect
    // this asks whether the calendar and tasks objects exist.
    BVAuth& auth = *authHandler_;
    // Evaluation stops at the first missing object, so later getters are not called.
    return auth.calService() && auth.peopleService() && auth.gmailService() && auth.taskService() &&
           auth.driveService();
}

// This runs after authorize and loadSession succeed, and also from the renewal callback once a
// token is renewed. Each adapter gets its service and then the same token.
void BVFuncs::refreshSessionValues() {
    BVAuth& auth = *authHandler_;
    const std::optional<std::string>& token = auth.accessTokenString();
    calHandler_->setService(auth.calService());
    calHandler_->setAccessTokenString(token);
    mailHandler_->setService(auth.gmailService(), kMailUser);
    mailHandler_->setAccessTokenString(token);
    cntctHandler_->setService(auth.peopleService());
    cntctHandler_->setAccessTokenString(token);
    taskHandler_->setService(auth.taskService());
    taskHandler_->setAccessTokenString(token);
}

bool BVFuncs::authorize() {
    // Clearing first means any record left afterwards belongs to this call alone.
    clearError();
    return guarded(label::kAuthorize, false, [&] {
        if (requestForm_ == editions::RequestForm::sessionBearer) {
            // A server has no browser and no user to sign in.
            setError(engine_errors::kServerSignInRefusedMessage,
                     engine_errors::kServerSignInRefused, "");
            return false;
        }
        if (!authHandler_->authenticate()) {
            copyError(*authHandler_->lastError());
            return false;
        }
        // Resetting the flags before handing out the new services drops mail read-ahead left over
        // from the previous session.
        resetStateFlags();
        refreshSessionValues();
        return true;
    });
}

bool BVFuncs::disconnect() {
    clearError();
    return guarded(label::kDisconnect, false, [&] {
        if (!authHandler_->disconnect()) {
            copyError(*authHandler_->lastError());
            return false;
        }
        resetStateFlags();
        // The adapters lose their service and token; their lists and the cursor stay as they were.
        calHandler_->setService(nullptr);
        calHandler_->setAccessTokenString(std::nullopt);
        mailHandler_->setService(nullptr, kMailUser);
        mailHandler_->setAccessTokenString(std::nullopt);
        cntctHandler_->setService(nullptr);
        cntctHandler_->setAccessTokenString(std::nullopt);
        taskHandler_->setService(nullptr);
        taskHandler_->setAccessTokenString(std::nullopt);
        return true;
    });
}

std::string BVFuncs::saveSession() {
    clearError();
    return guarded(label::kSaveSession, std::string(kErrorResult), [&] {
        // The sign-in object signals failure through the string itself, so the answer is compared
        // with kErrorResult rather than tested as a boolean.
        if (!signedInFor(label::kSaveSession)) return std::string(kErrorResult);
        std::string session = authHandler_->saveSession();
        if (session == kErrorResult) copyError(*authHandler_->lastError());
        return session;
    });
}

bool BVFuncs::loadSession(const std::string& sessionString) {
    using systemlog::syslogLine;
    syslogLine("Entered BVFuncs::loadSession");
    syslogLine("Clearing error");
    clearError();
    bool loaded = false;
    // This does not go through guarded, so no token-renewal operation or wait watch surrounds the
    // load, and a time-out is not recorded.
    try {
        // An empty string is refused before the sign-in object sees it, with the operation's label
        // as the extended text.
        if (sessionString.empty()) {
            syslogLine("ERROR - Session data parameter cannot be empty.");
            setError(engine_errors::kEmptySessionDataMessage, engine_errors::kEmptySessionData,
                     label::kLoadSession);
        } else {
            syslogLine("Calling [authHandler loadSession]..");
            loaded = authHandler_->loadSession(sessionString);
            if (loaded) {
                syslogLine("Resetting state flags");
                resetStateFlags();
                refreshSessionValues();
            } else {
                copyError(*authHandler_->lastError());
                // The message is logged after the copy, so the log shows the sign-in object's
                // reason.
                syslogLine("ERROR - " + lastError_->Message());
            }
        }
    } catch (const std::exception& raised) {
        loaded = false;
        recordException(label::kLoadSession, raised.what());
        syslogLine(std::string("ERROR - ") + raised.what());
    } catch (...) {
        loaded = false;
        recordException(label::kLoadSession, "unknown exception");
        syslogLine("ERROR - unknown exception");
    }
    syslogLine("Exiting BVFuncs::loadSession");
    return loaded;
}

std::string BVFuncs::getFirstAccount() {
    clearError();
    // There is one implicit account, so only the record is cleared.
    return "0";
}

std::string BVFuncs::getNextAccount() {
    clearError();
    return "0";
}

bool BVFuncs::openAccount(const std::optional<std::string>&) {
    clearError();
    return false;
}

bool BVFuncs::signedInFor(std::string_view label) {
    if (isAuthenticated()) return true;
    setError(engine_errors::kNotAuthenticatedMessage, engine_errors::kNotAuthenticated, label);
    return false;
}

void BVFuncs::copyError(const BVError& callee) {
    lastError_->setErrorWithError(callee);
}

void BVFuncs::keepOpenFailure(const BVError& adapterError) {
    const int32_t code = adapterError.Code();
    // For example, code 0 or a no-such-object code returns without copying, while code 500 is
    // copied.
    if (code == 0 || adapter_errors::meansNoSuchObject(code)) return;
    copyError(adapterError);
}

void BVFuncs::recordException(std::string_view label, std::string_view description) {
    // For example, a description of "boom" becomes the prefix followed by "boom", with code
    // kException.
    setError(std::string(engine_errors::kExceptionPrefix) + std::string(description),
             engine_errors::kException, label);
}

void BVFuncs::setError(std::string_view message, int32_t code, std::string_view extended) {
    // The views are turned into strings here because the record keeps its own text and a view may
    // refer to a temporary.
    lastError_->setErrorWithText(std::string(message), code, std::string(extended));
}

}  // namespace brisvane
