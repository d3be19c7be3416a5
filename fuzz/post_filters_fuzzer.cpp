// The second pass over calendar and contact lists. Input: a first line
// "lastmod <stamp>" or anything else for field mode, a JSON array of events
// or people on the second line, the filter text after it. The answer keeps a
// subset of the input in its order, whatever the JSON holds.
#include "engine/post_filters.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_input.h"

using namespace brisvane;

namespace {

FilterState stateOf(std::string_view mode, std::string_view filterText) {
    FilterState state;
    if (mode.starts_with("lastmod ")) {
        state.m_bFilterByLastMod = true;
        state.m_strFilterLastMod = std::string(mode.substr(8));
    } else {
        state.m_bFilterByFilterString = true;
    }
    state.m_strFilterString = std::string(filterText);
    return state;
}

template <class View>
std::vector<View> viewsOf(const rest::Json& list) {
    std::vector<View> views;
    if (!list.is_array()) return views;
    for (const rest::Json& element : list) views.emplace_back(element);
    return views;
}

// The kept views are the input's own, in order.
template <class View>
void checkSubsequence(const std::vector<View>& kept, const std::vector<View>& all) {
    size_t at = 0;
    for (const View& view : kept) {
        while (at < all.size() && all[at].node() != view.node()) ++at;
        fuzz::require(at < all.size(), "a filter keeps input records in input order");
        ++at;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFixedLocaleAndZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = fuzz::fields(fuzz::asText(data, size), 3);
    const rest::Json list = rest::parseJson(input[1]);
    if (list.is_discarded()) return 0;
    const FilterState state = stateOf(input[0], input[2]);

    const auto events = viewsOf<rest::calendar::Event>(list);
    checkSubsequence(applyCalendarFilter(state, events), events);
    const auto people = viewsOf<rest::people::Person>(list);
    checkSubsequence(applyContactFilter(state, people), people);

    const auto entries = viewsOf<rest::JsonObject>(list);
    for (const char* key :
         {"givenname", "familyname", "displayname", "organizationname", "userdefined"})
        ElementExistsInArray(entries, key, input[2]);
    return 0;
}
