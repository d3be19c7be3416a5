// Where the keychain keeps its secrets: one text per (service, account). The
// Secret Service through libsecret, or process memory when no Secret Service
// answers. Tests and the engine's tests put a store of their own in place.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/error/platform_error.h"

namespace brisvane::keystore {

// The codes of keychain failures.
inline constexpr int64_t kSecretServiceUnreachable =
    -17101;                                              // no D-Bus session or no Secret Service
inline constexpr int64_t kSecretServiceFailed = -17102;  // it answered with an error (its message)
inline constexpr int64_t kDuplicateItem = -17103;        // writing: an item of that name exists
inline constexpr int64_t kItemNotFound = -17104;         // removing: there is no such item

// A look-up's answer: the secret, none when there is no such item, or why the
// store could not be asked.
using Lookup = std::variant<std::optional<std::string>, PlatformError>;

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual Lookup find(const std::string& service, const std::string& account) = 0;
    // Adds or replaces the item.
    virtual std::optional<PlatformError> store(const std::string& service,
                                               const std::string& account,
                                               const std::string& secret) = 0;
    // kItemNotFound when there was none.
    virtual std::optional<PlatformError> remove(const std::string& service,
                                                const std::string& account) = 0;
};

// Items in this process's memory only; never written anywhere.
class MemorySecretStore : public SecretStore {
public:
    Lookup find(const std::string& service, const std::string& account) override;
    std::optional<PlatformError> store(const std::string& service, const std::string& account,
                                       const std::string& secret) override;
    std::optional<PlatformError> remove(const std::string& service,
                                        const std::string& account) override;

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> items_;
};

// The user's Secret Service (default collection) through libsecret. Items
// carry the attributes "service" and "account" under the schema
// "org.brisvane.Keychain", and the service as their label.
class SecretServiceStore : public SecretStore {
public:
    Lookup find(const std::string& service, const std::string& account) override;
    std::optional<PlatformError> store(const std::string& service, const std::string& account,
                                       const std::string& secret) override;
    std::optional<PlatformError> remove(const std::string& service,
                                        const std::string& account) override;

    // Failures carry kSecretServiceUnreachable when no Secret Service could
    // be reached at all (no D-Bus session, or nothing on it provides one),
    // else kSecretServiceFailed.
};

// The Secret Service while it answers; once it is found unreachable (no D-Bus
// session, no Secret Service on it), process memory for the rest of the
// process's life. Other Secret Service failures are reported as they are.
class SecretServiceWithMemoryFallback : public SecretStore {
public:
    explicit SecretServiceWithMemoryFallback(
        std::shared_ptr<SecretStore> secretService = std::make_shared<SecretServiceStore>());

    Lookup find(const std::string& service, const std::string& account) override;
    std::optional<PlatformError> store(const std::string& service, const std::string& account,
                                       const std::string& secret) override;
    std::optional<PlatformError> remove(const std::string& service,
                                        const std::string& account) override;

    bool isUsingMemory() const;

private:
    // True when `error` is the Secret Service's absence: memory is used from now on.
    bool fallBackOn(const PlatformError& error);

    std::shared_ptr<SecretStore> secretService_;
    MemorySecretStore memory_;
    mutable std::mutex mutex_;
    bool usingMemory_ = false;
};

// The process-wide store: the Secret Service with the memory fallback.
std::shared_ptr<SecretStore> defaultSecretStore();

}  // namespace brisvane::keystore
