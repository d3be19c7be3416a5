/*
 * Holds the emulator's routes in the order they were added and resolves a request to one of them.
 * A route qualifies when its HTTP method matches exactly and its path template matches the raw
 * path. Among the routes that qualify, the template with the most literal text wins.
 */
#include "testing/fake_google/route_table.h"

#include <algorithm>

namespace brisvane::fake {

bool isOutsideDiscovery(std::string_view methodId) {
    return std::find(kRoutesOutsideDiscovery.begin(), kRoutesOutsideDiscovery.end(), methodId) !=
           kRoutesOutsideDiscovery.end();
}

void RouteTable::add(std::string methodId, std::string httpMethod, std::string pathTemplate,
                     RouteHandler handler, bool needsAccessToken) {
    routes_.push_back(Route{std::move(methodId), std::move(httpMethod),
                            PathTemplate(std::move(pathTemplate)), std::move(handler),
                            needsAccessToken});
}

std::optional<RouteTable::Match> RouteTable::match(std::string_view httpMethod,
                                                   std::string_view rawPath) const {
    std::optional<Match> best;
    for (const Route& route : routes_) {
        if (route.httpMethod != httpMethod) continue;
        auto params = route.path.match(rawPath);
        if (!params) continue;
        // The strict comparison keeps the earlier route on a tie. Match points into routes_, so a
        // later add that makes the vector reallocate leaves that pointer dangling.
        if (!best || route.path.literalLength() > best->route->path.literalLength()) {
            best = Match{&route, std::move(*params)};
        }
    }
    return best;
}

}  // namespace brisvane::fake
