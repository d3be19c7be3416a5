// The pages of a list joined into one answer, as "fetch all pages" hands it
// back. Input: the item member's key on the first line, then one page answer
// a line (the last takes the rest of the input). Each is read as an answer
// is read; what the run would not join (no JSON, too deep, no list) is left
// out. Whatever the pages, the joined answer holds every page's items in page
// order, and its other members are the first page's, in place, without its
// page token.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/rest/json_object.h"
#include "platform/rest/page_join.h"

using namespace brisvane;
using rest::Json;

namespace {

constexpr size_t kMaxPages = 8;

// The object's members other than the given keys, in their order.
Json without(const Json& object, const std::string& key, const std::string& other) {
    Json rest = Json::object();
    for (const auto& [name, value] : object.items()) {
        if (name != key && name != other) rest[name] = value;
    }
    return rest;
}

// The place of a member among an object's members; none when absent.
std::optional<size_t> placeOf(const Json& object, const std::string& key) {
    size_t place = 0;
    for (const auto& member : object.items()) {
        if (member.key() == key) return place;
        ++place;
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = fuzz::fields(fuzz::asText(data, size), kMaxPages + 1);
    const std::string key(input[0]);
    const std::string token = "nextPageToken";
    // No list keeps its items under its page token.
    if (key == token) return 0;

    std::vector<Json> pages;
    for (size_t i = 1; i < input.size(); ++i) {
        Json page = rest::parseJson(input[i]);
        if (!page.is_discarded() && rest::isListPage(page, key)) pages.push_back(std::move(page));
    }
    if (pages.empty()) return 0;

    Json items = Json::array();
    for (const Json& page : pages) {
        auto found = page.find(key);
        if (found != page.end() && found->is_array())
            items.insert(items.end(), found->begin(), found->end());
    }
    const Json first = pages.front();

    const Json joined = rest::joinPages(std::move(pages), key);

    fuzz::require(joined.is_object(), "the joined answer is an object");
    auto found = joined.find(key);
    if (found == joined.end()) {
        fuzz::require(items.empty(), "no item is lost");
        fuzz::require(!first.contains(key), "the first page's item member is kept");
    } else {
        fuzz::require(found->is_array(), "the items are an array");
        fuzz::require(found->size() == items.size(), "as many items as the pages hold");
        fuzz::require(*found == items, "the items in page order");
    }
    fuzz::require(!joined.contains(token), "no page token is left");
    fuzz::require(without(joined, key, token) == without(first, key, token),
                  "the other members are the first page's");
    if (first.contains(key)) {
        fuzz::require(placeOf(without(joined, token, token), key) ==
                          placeOf(without(first, token, token), key),
                      "the item member keeps its place");
    }
    return 0;
}
