// The engine's record filters: the filter state, the two operations that set
// it, the token the adapters receive, and the conversions of a field name and
// value into each service's own filter syntax.
//
// Nothing here filters records: the state is handed to the adapters as a
// token and read back by the calendar and contact post-filters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisvane {

// At most one of the two modes is on. A folder operation or a session change
// switches both off and keeps the texts, so appending can continue an earlier
// text.
struct FilterState {
    // Field mode: conditions in the current folder type's syntax.
    bool m_bFilterByFilterString = false;
    std::string m_strFilterString;
    // Last-modified mode: the normalised time stamp.
    bool m_bFilterByLastMod = false;
    std::string m_strFilterLastMod;
};

// Why a filter operation answered no. The engine records it with the
// operation's label as extended text.
struct FilterRefusal {
    int32_t code;
    std::string_view message;
    bool operator==(const FilterRefusal&) const = default;
};

inline constexpr FilterRefusal kCannotFilterFolderType{0,
                                                       "Cannot apply filter for this folder type."};
inline constexpr FilterRefusal kInvalidTimestamp{
    -4, "Invalid timestamp provided. Please verify the format of the timestamp."};

// Adds the condition field = value in the syntax of `folderType` ("mail",
// "calendar", "task" or "contact", compared exactly) and switches field mode
// on and last-modified mode off. Without `append` the text is emptied first,
// even when the type is then refused. Answers none when applied.
std::optional<FilterRefusal> applyFieldFilter(FilterState& state,
                                              const std::optional<std::string>& folderType,
                                              std::string_view field, std::string_view value,
                                              bool append);

// Switches last-modified mode on with `stamp` read by the date input patterns
// and written back in its normal form: with the pattern that read it for mail,
// calendar and contact, as RFC 3339 UTC for tasks (what the tasks service
// takes). A stamp that does not read changes nothing; a type that takes no
// filter switches last-modified mode off. Answers none when applied.
std::optional<FilterRefusal> applyLastModifiedFilter(FilterState& state,
                                                     const std::optional<std::string>& folderType,
                                                     const std::optional<std::string>& stamp);

// "lastmod|<stamp>" in last-modified mode, else "filterstring|<text>" in
// field mode, else "".
std::string filterToken(const FilterState& state);

// The Gmail search operator for a field name, matched lower-cased ("from"
// gives "from:"); "" for an unknown name, so the value becomes a plain search
// word.
std::string ToMailQFilterName(std::string_view field);

// The label token of a Gmail star or bang name ("yellow-star" gives
// "^ss_sy"), matched exactly; any other text unchanged.
std::string ConvertSuperStarToFilterValue(std::string_view name);

// "<key>=<value>" of a calendar filter: the key chosen by the lower-cased
// field name, "q" for any unknown name.
std::string ToCalFilterName(std::string_view field, std::string_view value);

// "<key>=<value>" of a task filter, chosen by the lower-cased field name; ""
// for an unknown name.
std::string ToTaskFilterName(std::string_view field, std::string_view value);

// The whole seconds from 1970 (cut toward zero) of a date read by the date
// input patterns in the local zone, as a decimal; a text no pattern reads is
// answered unchanged, none as none.
std::optional<std::string> FilterTSToUnixTS(const std::optional<std::string>& stamp);

}  // namespace brisvane
