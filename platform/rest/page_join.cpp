/*
 * Tests and merges the pages of a list answer: items move out of each page in order, and the first
 * page carries the joined array back.
 */
#include "platform/rest/page_join.h"

namespace brisvane::rest {

bool isListPage(const Json& page, const std::string& itemsKey) {
    if (!page.is_object()) return false;
    auto found = page.find(itemsKey);
    return found == page.end() || found->is_array() || found->is_null();
}

Json joinPages(std::vector<Json> pages, const std::string& itemsKey) {
    Json items = Json::array();
    for (Json& page : pages) {
        auto found = page.find(itemsKey);
        if (found == page.end() || !found->is_array()) continue;
        for (Json& item : *found) items.push_back(std::move(item));
        found->clear();
    }
    Json joined = std::move(pages.front());
    joined.erase("nextPageToken");
    // An empty join keeps the member only where the first page had it, as an array even when that
    // page held null.
    if (!items.empty() || joined.contains(itemsKey)) joined[itemsKey] = std::move(items);
    return joined;
}

}  // namespace brisvane::rest
