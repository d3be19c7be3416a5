// The emulator's routes: each serves one Google method (by its discovery id)
// at its documented HTTP method and path template. Every service adds its own;
// the contract test reads the whole table back.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fake_google/path_template.h"
#include "testing/fake_google/service_exchange.h"

namespace brisvane::fake {

using RouteHandler = std::function<ServiceResponse(const ServiceRequest&)>;

struct Route {
    std::string methodId;  // "gmail.users.labels.list"
    std::string httpMethod;
    PathTemplate path;
    RouteHandler handler;
    bool needsAccessToken = true;
};

// Routes that no discovery document describes: Google's OAuth endpoints. Drive
// is not described either; none of its methods is served.
inline constexpr std::array<std::string_view, 2> kRoutesOutsideDiscovery = {"oauth2.authorize",
                                                                            "oauth2.token"};
bool isOutsideDiscovery(std::string_view methodId);

class RouteTable {
public:
    void add(std::string methodId, std::string httpMethod, std::string pathTemplate,
             RouteHandler handler, bool needsAccessToken = true);

    struct Match {
        const Route* route = nullptr;
        std::map<std::string, std::string> pathParams;
    };
    // The most specific route for an HTTP method and a raw path.
    std::optional<Match> match(std::string_view httpMethod, std::string_view rawPath) const;
    const std::vector<Route>& routes() const { return routes_; }

private:
    std::vector<Route> routes_;
};

}  // namespace brisvane::fake
