// The pages of a list answered as one: what "fetch all pages" hands back
// after following every page token.
#pragma once

#include <string>
#include <vector>

#include "platform/rest/json_object.h"

namespace brisvane::rest {

// An object whose items, when it has any, are an array. Anything else is
// handed on as it came, for the typed view to refuse rather than the join to
// hide as an empty list.
bool isListPage(const Json& page, const std::string& itemsKey);

// The pages, in the order they came, as one answer: the first page without
// its nextPageToken, holding the items of every page in order under
// itemsKey. The other members of later pages are dropped. The member is left
// out, as the service leaves out an empty array, unless some page has items
// or the first page has the member. Every page must be a list page, and
// there must be at least one.
Json joinPages(std::vector<Json> pages, const std::string& itemsKey);

}  // namespace brisvane::rest
