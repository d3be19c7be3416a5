// What the engine pushes into every service adapter and reads back from it:
// the REST service object, the access-token text, the adapter's error record
// and the refresh-needed flag of the server edition's synchronous requests.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/rest/service.h"
#include "plugin/bv_error.h"

namespace brisvane {

class AdapterSession {
public:
    const std::shared_ptr<BVError>& lastError() const { return lastError_; }
    const std::shared_ptr<rest::Service>& service() const { return service_; }

    // "" until the engine sets it; none after sign-out.
    const std::optional<std::string>& accessTokenString() const { return accessTokenString_; }
    void setAccessTokenString(std::optional<std::string> token) {
        accessTokenString_ = std::move(token);
    }

    bool refreshNeeded() const { return refreshNeeded_; }
    void setRefreshNeeded(bool needed) { refreshNeeded_ = needed; }

protected:
    void setServiceObject(std::shared_ptr<rest::Service> service) { service_ = std::move(service); }

private:
    std::shared_ptr<BVError> lastError_ = BVError::init();
    std::shared_ptr<rest::Service> service_;
    std::optional<std::string> accessTokenString_ = std::string();
    bool refreshNeeded_ = false;
};

}  // namespace brisvane
