// The Secret Service half of secret_store.h: libsecret's synchronous calls.
#include <libsecret/secret.h>

#include <memory>

#include "platform/keystore/secret_store.h"

namespace brisvane::keystore {

namespace {

// Items are matched by two string attributes, service and account. The null-named entry ends the
// attribute list, and the trailing zeros fill the schema's reserved fields.
const SecretSchema kSchema = {"org.brisvane.Keychain",
                              SECRET_SCHEMA_NONE,
                              {
                                  {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                              },
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

// Owns a GError so that it is freed on every return path.
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Secrets from libsecret are released with secret_password_free, which clears the memory before
// freeing it.
struct PasswordFree {
    void operator()(gchar* password) const { secret_password_free(password); }
};
using PasswordPtr = std::unique_ptr<gchar, PasswordFree>;

// No session bus (none set, or its socket gone), or nothing on the bus that
// provides the Secret Service (not running and not activatable).
bool isUnreachable(const GError& error) {
    if (error.domain == G_SPAWN_ERROR) return true;  // the bus could not be autolaunched
    // Any other I/O error, such as a session bus socket that cannot be opened, counts as
    // unreachable.
    if (error.domain == G_IO_ERROR) {
        // A cancelled or timed-out call reached a service that did not finish.
        return error.code != G_IO_ERROR_CANCELLED && error.code != G_IO_ERROR_TIMED_OUT;
    }
    // Errors of any other domain, libsecret's own among them, mean the service answered. They map
    // to kSecretServiceFailed, so the fallback store does not switch to memory.
    if (error.domain != G_DBUS_ERROR) return false;
    // A name no one owns, no bus server, a dropped connection, or a failed activation spawn all
    // mean there is no service to talk to. Other D-Bus errors, such as access denied, count as
    // refusals.
    switch (error.code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            return true;
        default:
            return false;
    }
}

// The GError's message becomes the details, empty when there is none. The code decides whether the
// fallback store switches to memory.
PlatformError fromGError(const GError& error) {
    const bool unreachable = isUnreachable(error);
    return PlatformError{unreachable ? "The Secret Service could not be reached."
                                     : "The Secret Service refused the request.",
                         unreachable ? kSecretServiceUnreachable : kSecretServiceFailed,
                         std::string(error.message ? error.message : "")};
}

}  // namespace

Lookup SecretServiceStore::find(const std::string& service, const std::string& account) {
    GError* raw = nullptr;
    PasswordPtr password(secret_password_lookup_sync(
        &kSchema, nullptr, &raw, "service", service.c_str(), "account", account.c_str(), nullptr));
    // Wrapped at once so that the error is freed whichever way the function returns.
    ErrorPtr error(raw);
    if (error) return fromGError(*error);
    // A locked or missing collection answers like a missing item.
    if (!password) return std::optional<std::string>();
    // The text is copied into the std::string before PasswordPtr wipes and frees libsecret's copy.
    return std::optional<std::string>(password.get());
}

std::optional<PlatformError> SecretServiceStore::store(const std::string& service,
                                                       const std::string& account,
                                                       const std::string& secret) {
    GError* raw = nullptr;
    // The service name also serves as the item's label. libsecret updates an item whose attributes
    // already match in the default collection instead of adding a second one.
    const gboolean stored = secret_password_store_sync(
        &kSchema, SECRET_COLLECTION_DEFAULT, service.c_str(), secret.c_str(), nullptr, &raw,
        "service", service.c_str(), "account", account.c_str(), nullptr);
    ErrorPtr error(raw);
    if (error) return fromGError(*error);
    // A false result with no GError still counts as a refusal, not as absence, so it carries
    // kSecretServiceFailed.
    if (!stored) {
        return PlatformError{"The Secret Service did not store the item.", kSecretServiceFailed,
                             std::nullopt};
    }
    return std::nullopt;
}

std::optional<PlatformError> SecretServiceStore::remove(const std::string& service,
                                                        const std::string& account) {
    GError* raw = nullptr;
    // Clears the items matching both attributes. False without an error means none matched,
    // reported as kItemNotFound, in line with the memory store.
    const gboolean removed = secret_password_clear_sync(
        &kSchema, nullptr, &raw, "service", service.c_str(), "account", account.c_str(), nullptr);
    ErrorPtr error(raw);
    if (error) return fromGError(*error);
    if (!removed) {
        return PlatformError{"The keychain item could not be found.", kItemNotFound, std::nullopt};
    }
    return std::nullopt;
}

}  // namespace brisvane::keystore
