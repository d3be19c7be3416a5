/*
 * Builds the endpoint table: the fixed Google hosts by default, or every endpoint under one given
 * root. Both builders fill the same fields, so callers read one shape whichever source is in use.
 */
#include "platform/http/google_endpoints.h"

#include <cstdlib>

namespace brisvane::http {

namespace {

GoogleEndpoints googleOwn() {
    GoogleEndpoints e;
    e.gmail = {"https://gmail.googleapis.com/", ""};
    e.gmailUpload = {"https://gmail.googleapis.com/", "upload/"};
    e.calendar = {"https://www.googleapis.com/", "calendar/v3/"};
    e.people = {"https://people.googleapis.com/", ""};
    e.tasks = {"https://tasks.googleapis.com/", ""};
    e.drive = {"https://www.googleapis.com/", "drive/v3/"};
    e.apiRoot = "https://www.googleapis.com";
    e.peopleRoot = "https://people.googleapis.com";
    e.tokenUrl = "https://oauth2.googleapis.com/token";
    e.authorizationUrl = "https://accounts.google.com/o/oauth2/v2/auth";
    return e;
}

// Trailing slashes are removed first, so a root R// gives apiRoot R, rootUrl R/ and tokenUrl
// R/token, never a doubled slash.
GoogleEndpoints underOneRoot(std::string_view root) {
    while (!root.empty() && root.back() == '/') root.remove_suffix(1);
    const std::string base(root);
    const std::string slash = base + "/";
    GoogleEndpoints e;
    e.gmail = {slash, ""};
    e.gmailUpload = {slash, "upload/"};
    e.calendar = {slash, "calendar/v3/"};
    e.people = {slash, ""};
    e.tasks = {slash, ""};
    e.drive = {slash, "drive/v3/"};
    e.apiRoot = base;
    e.peopleRoot = base;
    e.tokenUrl = base + "/token";
    e.authorizationUrl = base + "/o/oauth2/v2/auth";
    return e;
}

}  // namespace

GoogleEndpoints googleEndpointsFor(std::optional<std::string_view> root) {
    // An absent root and an empty root both select the fixed table.
    if (!root || root->empty()) return googleOwn();
    return underOneRoot(*root);
}

GoogleEndpoints googleEndpoints() {
    const char* root = std::getenv("BRISVANE_GOOGLE_API_ROOT");
    return googleEndpointsFor(root ? std::optional<std::string_view>(root) : std::nullopt);
}

}  // namespace brisvane::http
