/*
 * Resolves each build setting once, on its first call, into a function-local static: the
 * configured value when the build gave a non-empty one, otherwise a fixed development value, or
 * none for the success page. The returned references stay valid for the rest of the program.
 */
#include "platform/oauth/build_settings.h"

#include "platform/oauth/build_settings_values.h"

namespace brisvane::oauth {

namespace {

// Only the first character is looked at, so an empty configured string picks the development
// value; `configured` must not be null.
std::string orDevelopmentValue(const char* configured, const char* development) {
    return *configured ? configured : development;
}

}  // namespace

const std::string& buildClientId() {
    static const std::string value =
        orDevelopmentValue(BRISVANE_OAUTH_CLIENT_ID_VALUE, "brisvane-development-client");
    return value;
}

const std::string& buildClientSecret() {
    static const std::string value =
        orDevelopmentValue(BRISVANE_OAUTH_CLIENT_SECRET_VALUE, "brisvane-development-secret");
    return value;
}

const std::optional<std::string>& signInSuccessPage() {
    // An empty setting gives none rather than an empty string.
    static const std::optional<std::string> value =
        *BRISVANE_SIGNIN_SUCCESS_PAGE_VALUE
            ? std::optional<std::string>(BRISVANE_SIGNIN_SUCCESS_PAGE_VALUE)
            : std::nullopt;
    return value;
}

const std::string& keychainItemName() {
    static const std::string value =
        orDevelopmentValue(BRISVANE_KEYCHAIN_ITEM_VALUE, "Brisvane Development: Brisvane");
    return value;
}

}  // namespace brisvane::oauth
