// The engine's filters. Input: the folder type, the field name and the value
// (or time stamp), one a line. Whatever they are, at most one mode is on
// afterwards and the token says which.
#include "engine/filters.h"
#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_input.h"

using namespace brisvane;

namespace {

void checkToken(const FilterState& state) {
    fuzz::require(!(state.m_bFilterByFilterString && state.m_bFilterByLastMod),
                  "at most one filter mode is on");
    const std::string token = filterToken(state);
    if (state.m_bFilterByLastMod) {
        fuzz::require(token == "lastmod|" + state.m_strFilterLastMod, "a last-modified token");
    } else if (state.m_bFilterByFilterString) {
        fuzz::require(token == "filterstring|" + state.m_strFilterString, "a field token");
    } else {
        fuzz::require(token.empty(), "no token without a mode");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFixedLocaleAndZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = fuzz::fields(fuzz::asText(data, size), 3);
    const std::optional<std::string> folderType(input[0]);
    const std::string_view field = input[1];
    const std::string_view value = input[2];

    FilterState state;
    applyFieldFilter(state, folderType, field, value, false);
    checkToken(state);
    applyFieldFilter(state, folderType, value, field, true);
    checkToken(state);
    applyLastModifiedFilter(state, folderType, std::string(value));
    checkToken(state);
    applyLastModifiedFilter(state, std::nullopt, std::nullopt);
    checkToken(state);

    ToMailQFilterName(field);
    ConvertSuperStarToFilterValue(value);
    ToCalFilterName(field, value);
    ToTaskFilterName(field, value);
    FilterTSToUnixTS(std::string(value));
    return 0;
}
