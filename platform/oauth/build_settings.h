// The settings a build is made with (CMake cache: BRISVANE_OAUTH_CLIENT_ID,
// BRISVANE_OAUTH_CLIENT_SECRET, BRISVANE_SIGNIN_SUCCESS_PAGE,
// BRISVANE_KEYCHAIN_ITEM). A setting left empty gives an obviously-not-real
// development value that works against the local emulator only. None of them
// is ever logged.
#pragma once

#include <optional>
#include <string>

namespace brisvane::oauth {

// The installed application's client identifier; "brisvane-development-client" when unset.
const std::string& buildClientId();

// Its client secret; "brisvane-development-secret" when unset.
const std::string& buildClientSecret();

// The https page the browser is sent to once the redirect has arrived; none
// when unset, and the redirect listener then serves a page of its own.
const std::optional<std::string>& signInSuccessPage();

// The name of the keychain item that keeps the authorization;
// "Brisvane Development: Brisvane" when unset.
const std::string& keychainItemName();

}  // namespace brisvane::oauth
