// Where every Google endpoint lives: the one table the REST services and the
// OAuth layer read. BRISVANE_GOOGLE_API_ROOT (environment) replaces every
// root by one, for the local emulator; paths under it are Google's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brisvane::http {

// A REST API: a method's URL is rootUrl + servicePath + the method's path.
struct ApiEndpoint {
    std::string rootUrl;      // ends with "/"
    std::string servicePath;  // "" or ends with "/"
};

struct GoogleEndpoints {
    ApiEndpoint gmail;
    // Where Gmail takes a message as a media upload: the same method paths
    // under "upload/".
    ApiEndpoint gmailUpload;
    ApiEndpoint calendar;
    ApiEndpoint people;
    ApiEndpoint tasks;
    ApiEndpoint drive;
    std::string apiRoot;     // Google's API root, no "/" at the end (explicit URLs are built on it)
    std::string peopleRoot;  // the People API's root, no "/" at the end
    std::string tokenUrl;
    std::string authorizationUrl;
};

// The table for a given root, or Google's own without one. An empty root is none.
GoogleEndpoints googleEndpointsFor(std::optional<std::string_view> root);

// The table for the environment. BRISVANE_GOOGLE_API_ROOT is read on every
// call, so a test may point it at an emulator started on a fresh port.
GoogleEndpoints googleEndpoints();

}  // namespace brisvane::http
