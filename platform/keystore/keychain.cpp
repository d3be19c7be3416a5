/*
 * Keeps each keychain item as a secret in the store plus a YES flag in the user defaults, and
 * keeps the two in step. A read needs both. A write sets the flag only after the secret is stored,
 * and puts the old secret back when the flag cannot be written. Removal clears both. write and
 * replace differ only in whether an existing item is an error.
 */
#include "platform/keystore/keychain.h"

namespace brisvane::keystore {

namespace {

PlatformError duplicateItem() {
    return PlatformError{"The keychain item already exists.", kDuplicateItem, std::nullopt};
}

}  // namespace

std::string defaultsKeyFor(const std::string& itemName) {
    return "OAuth2: " + itemName;
}

Keychain::Keychain(std::shared_ptr<SecretStore> store, UserDefaults defaults)
    : store_(std::move(store)), defaults_(std::move(defaults)) {}

std::optional<std::string> Keychain::read(const std::string& itemName) const {
    // The flag is checked first, so a secret left in the store without its flag reads as none, and
    // the store is not asked.
    if (!defaults_.boolForKey(defaultsKeyFor(itemName))) return std::nullopt;
    Lookup found = store_->find(itemName, kAccount);
    // A store that cannot be asked reads the same as a missing item.
    if (auto* data = std::get_if<std::optional<std::string>>(&found)) return *data;
    return std::nullopt;
}

std::optional<PlatformError> Keychain::write(const std::string& itemName, const std::string& data) {
    Lookup existing = store_->find(itemName, kAccount);
    if (auto* error = std::get_if<PlatformError>(&existing)) return *error;
    if (std::get<std::optional<std::string>>(existing)) return duplicateItem();
    return storeWithEntry(itemName, data, std::nullopt);
}

std::optional<PlatformError> Keychain::replace(const std::string& itemName,
                                               const std::string& data) {
    Lookup existing = store_->find(itemName, kAccount);
    if (auto* error = std::get_if<PlatformError>(&existing)) return *error;
    // The secret found, or none, is passed on so that a failed flag write can restore exactly what
    // was there.
    return storeWithEntry(itemName, data, std::get<std::optional<std::string>>(existing));
}

std::optional<PlatformError> Keychain::storeWithEntry(const std::string& itemName,
                                                      const std::string& data,
                                                      const std::optional<std::string>& before) {
    // The store adds or replaces in one step: a refusal leaves the old item.
    if (auto error = store_->store(itemName, kAccount, data)) return error;
    if (auto error = defaults_.setBool(defaultsKeyFor(itemName), true)) {
        // The rollback's own result is ignored; the caller gets the defaults error.
        if (before) {
            store_->store(itemName, kAccount, *before);
        } else {
            store_->remove(itemName, kAccount);
        }
        return error;
    }
    return std::nullopt;
}

std::optional<PlatformError> Keychain::remove(const std::string& itemName) {
    std::optional<PlatformError> itemError = store_->remove(itemName, kAccount);
    std::optional<PlatformError> entryError = defaults_.removeKey(defaultsKeyFor(itemName));
    // Both removals run even when the first fails. The store's error wins, so kItemNotFound is
    // reported even though the flag was cleared.
    return itemError ? itemError : entryError;
}

}  // namespace brisvane::keystore
