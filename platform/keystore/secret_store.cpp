/*
 * Implements the in-memory store and the fallback wrapper. The wrapper forwards each call to the
 * Secret Service until one fails with kSecretServiceUnreachable. From then on it serves that same
 * call and every later one from a memory store that lasts as long as the process. The switch is
 * one-way and guarded by a mutex, and defaultSecretStore hands out a single shared wrapper.
 */
#include "platform/keystore/secret_store.h"

namespace brisvane::keystore {

namespace {

PlatformError notFound() {
    return PlatformError{"The keychain item could not be found.", kItemNotFound, std::nullopt};
}

}  // namespace

// Keyed by the (service, account) pair. A missing pair gives an empty optional, never an error.
Lookup MemorySecretStore::find(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    const auto found = items_.find({service, account});
    if (found == items_.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
}

std::optional<PlatformError> MemorySecretStore::store(const std::string& service,
                                                      const std::string& account,
                                                      const std::string& secret) {
    std::lock_guard lock(mutex_);
    // Assignment adds or overwrites, so storing here cannot fail.
    items_[{service, account}] = secret;
    return std::nullopt;
}

std::optional<PlatformError> MemorySecretStore::remove(const std::string& service,
                                                       const std::string& account) {
    std::lock_guard lock(mutex_);
    // erase returns 0 when nothing was stored under the pair, which is reported as kItemNotFound.
    if (items_.erase({service, account}) == 0) return notFound();
    return std::nullopt;
}

SecretServiceWithMemoryFallback::SecretServiceWithMemoryFallback(
    std::shared_ptr<SecretStore> secretService)
    : secretService_(std::move(secretService)) {}

bool SecretServiceWithMemoryFallback::isUsingMemory() const {
    std::lock_guard lock(mutex_);
    return usingMemory_;
}

// Only the unreachable code switches. kSecretServiceFailed and every other code are handed back to
// the caller unchanged, and usingMemory_ is never cleared once set.
bool SecretServiceWithMemoryFallback::fallBackOn(const PlatformError& error) {
    if (error.code != kSecretServiceUnreachable) return false;
    std::lock_guard lock(mutex_);
    usingMemory_ = true;
    return true;
}

Lookup SecretServiceWithMemoryFallback::find(const std::string& service,
                                             const std::string& account) {
    // The flag is read under the wrapper's lock, which is released before the call, so each
    // underlying store does its own locking.
    if (isUsingMemory()) return memory_.find(service, account);
    Lookup found = secretService_->find(service, account);
    // The failed call is repeated against memory, so the caller sees the memory result instead of
    // the error. Items held in the Secret Service are not copied over, so a find right after the
    // switch misses them.
    if (auto* error = std::get_if<PlatformError>(&found); error && fallBackOn(*error)) {
        return memory_.find(service, account);
    }
    return found;
}

std::optional<PlatformError> SecretServiceWithMemoryFallback::store(const std::string& service,
                                                                    const std::string& account,
                                                                    const std::string& secret) {
    if (isUsingMemory()) return memory_.store(service, account, secret);
    auto error = secretService_->store(service, account, secret);
    // A store that hits the switch lands in memory and reports success there.
    if (error && fallBackOn(*error)) return memory_.store(service, account, secret);
    return error;
}

std::optional<PlatformError> SecretServiceWithMemoryFallback::remove(const std::string& service,
                                                                     const std::string& account) {
    if (isUsingMemory()) return memory_.remove(service, account);
    auto error = secretService_->remove(service, account);
    // After the switch, removing an item that only the Secret Service held gives kItemNotFound
    // from memory.
    if (error && fallBackOn(*error)) return memory_.remove(service, account);
    return error;
}

std::shared_ptr<SecretStore> defaultSecretStore() {
    // A function-local static is built once, on the first call, even under concurrent calls, and
    // the same pointer is returned afterwards.
    static const std::shared_ptr<SecretStore> store =
        std::make_shared<SecretServiceWithMemoryFallback>();
    return store;
}

}  // namespace brisvane::keystore
