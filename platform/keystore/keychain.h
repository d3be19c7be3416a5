// The keychain item that keeps the authorization: a secret in the secret store
// under (service = the item name, account "OAuth"), and beside it the boolean
// user-defaults entry "OAuth2: " + the item name, YES while the item exists.
// Reading finds nothing unless that entry is YES and the item exists; writing
// fails when an item of that name exists (callers remove it first, or replace it).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/error/platform_error.h"
#include "platform/keystore/secret_store.h"
#include "platform/keystore/user_defaults.h"

namespace brisvane::keystore {

inline constexpr const char* kAccount = "OAuth";

// The user-defaults key of an item: "OAuth2: " followed by the item name.
std::string defaultsKeyFor(const std::string& itemName);

class Keychain {
public:
    // The process-wide secret store and this user's defaults file by default.
    explicit Keychain(std::shared_ptr<SecretStore> store = defaultSecretStore(),
                      UserDefaults defaults = UserDefaults());

    // The stored data, or none: no entry, an entry that is not YES, no item,
    // or a store that cannot be asked.
    std::optional<std::string> read(const std::string& itemName) const;

    // Stores the item and sets its entry to YES. kDuplicateItem when an item
    // of that name exists; a store or defaults failure otherwise (a stored
    // item whose entry could not be written is taken out again).
    std::optional<PlatformError> write(const std::string& itemName, const std::string& data);

    // Stores the item in place of any of that name and sets its entry to
    // YES. On a failure the item there before, or none, stays as it was.
    std::optional<PlatformError> replace(const std::string& itemName, const std::string& data);

    // Removes the item and its entry. Fails with kItemNotFound when there was
    // no item, or with the store's or the defaults file's error; the entry is
    // removed in every case.
    std::optional<PlatformError> remove(const std::string& itemName);

    SecretStore& store() const { return *store_; }
    const UserDefaults& defaults() const { return defaults_; }

private:
    // Stores the item and sets its entry; when the entry cannot be written,
    // what was there before (`before`, or no item) is put back.
    std::optional<PlatformError> storeWithEntry(const std::string& itemName,
                                                const std::string& data,
                                                const std::optional<std::string>& before);

    std::shared_ptr<SecretStore> store_;
    UserDefaults defaults_;
};

}  // namespace brisvane::keystore
