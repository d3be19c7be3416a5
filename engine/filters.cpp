/*
 * Turns a script's field and value into each service's filter text and keeps it in a FilterState,
 * which reaches the adapters only through filterToken. applyFieldFilter builds a Condition for the
 * folder type and appends it with that type's separator, switching last-modified mode off.
 * applyLastModifiedFilter parses a stamp, writes it back in the service's form and switches field
 * mode off, so after either succeeds only one mode is on. Mail conditions go through an operator
 * table: date operators get seconds since 1970, and star names in a has: value become label
 * tokens. Calendar, task and contact conditions become key=value lines.
 */
#include "engine/filters.h"

#include <array>
#include <chrono>
#include <utility>

#include "platform/dates/date_format.h"
#include "platform/dates/input_date.h"
#include "platform/dates/rfc3339.h"
#include "platform/text/objc.h"

namespace brisvane {
namespace {

using NamePair = std::pair<std::string_view, std::string_view>;

// Field name to Gmail's published search operator, tested in this order.
constexpr std::array<NamePair, 23> kMailOperators{{
    {"from", "from:"},
    {"to", "to:"},
    {"subject", "subject:"},
    {"-", "-"},
    {"around", "around:"},
    {"label", "label:"},
    {"has", "has:"},
    {"in", "in:"},
    {"is", "is:"},
    {"cc", "cc:"},
    {"bcc", "bcc:"},
    {"after", "after:"},
    {"before", "before:"},
    {"older", "older:"},
    {"newer", "newer:"},
    {"older_than", "older_than:"},
    {"deliveredto", "deliveredto:"},
    {"category", "category:"},
    {"size", "size:"},
    {"larger", "larger:"},
    {"smaller", "smaller:"},
    {"+", "+"},
    {"rfc822msgid", "rfc822msgid:"},
}};

// mailCondition lower-cases the value before looking it up here, so "Yellow-Star" still matches,
// while "yellow-star-x" contains a mark but finds no entry and becomes "l:yellow-star-x".
constexpr std::array<NamePair, 12> kSuperStars{{
    {"yellow-star", "^ss_sy"},
    {"blue-star", "^ss_sb"},
    {"red-star", "^ss_sr"},
    {"orange-star", "^ss_so"},
    {"green-star", "^ss_sg"},
    {"purple-star", "^ss_sp"},
    {"red-bang", "^ss_cr"},
    {"yellow-bang", "^ss_cy"},
    {"blue-info", "^ss_cb"},
    {"orange-guillemet", "^ss_co"},
    {"green-check", "^ss_cg"},
    {"purple-question", "^ss_cp"},
}};

// The parts of a star or bang name that make a "has:" value a label token.
constexpr std::array<std::string_view, 6> kSuperStarMarks{"-star",  "-bang",     "-info",
                                                          "-check", "-question", "-guillemet"};

// Operators whose value is a date: Gmail takes seconds since 1970 there.
constexpr std::array<std::string_view, 4> kDateOperators{"before:", "after:", "newer:", "older:"};

// ToCalFilterName falls back to "q" for any other name, so field "Subject" with value x gives
// "q=x".
constexpr std::array<NamePair, 4> kCalendarKeys{{
    {"maxresults", "maxResults"},
    {"timemax", "timeMax"},
    {"timemin", "timeMin"},
    {"updatedmin", "updatedMin"},
}};

constexpr std::array<NamePair, 9> kTaskKeys{{
    {"maxresults", "maxResults"},
    {"completedmax", "completedMax"},
    {"completedmin", "completedMin"},
    {"duemax", "dueMax"},
    {"duemin", "dueMin"},
    {"showcompleted", "showCompleted"},
    {"showdeleted", "showDeleted"},
    {"showhidden", "showHidden"},
    {"updatedmin", "updatedMin"},
}};

// A linear scan answering the value of the first entry whose key equals name exactly, or none.
// Callers lower-case the name first where case must not matter.
template <size_t N>
std::optional<std::string_view> lookUp(const std::array<NamePair, N>& table,
                                       std::string_view name) {
    for (const auto& [from, to] : table) {
        if (from == name) return to;
    }
    return std::nullopt;
}

template <size_t N>
bool isOneOf(const std::array<std::string_view, N>& texts, std::string_view text) {
    for (std::string_view candidate : texts) {
        if (candidate == text) return true;
    }
    return false;
}

// A substring test, so any value containing a mark such as "-star" counts, not only the names in
// kSuperStars.
bool containsSuperStarMark(std::string_view value) {
    for (std::string_view mark : kSuperStarMarks) {
        if (value.find(mark) != std::string_view::npos) return true;
    }
    return false;
}

std::string keyValueLine(std::string_view key, std::string_view value) {
    std::string line(key);
    line += '=';
    line += value;
    return line;
}

// An unknown field gives an empty operator, leaving the bare value as a search word. The
// dereference holds because FilterTSToUnixTS answers none only for none, and a present text that
// does not parse comes back unchanged.
std::string mailCondition(std::string_view field, std::string_view value) {
    std::string op = ToMailQFilterName(field);
    std::string converted(value);
    if (isOneOf(kDateOperators, op)) {
        converted = *FilterTSToUnixTS(converted);
    } else if (op == "has:" && containsSuperStarMark(value)) {
        op = "l:";
        converted = ConvertSuperStarToFilterValue(text::lowercase(value));
    }
    return op + converted;
}

// One condition in a folder type's syntax, and what joins it to the text so
// far.
struct Condition {
    std::string text;
    // Placed between this condition and a non-empty text: a space between mail terms, a line feed
    // between key=value lines, and nothing before the first.
    std::string_view separator;
};

// The type is compared case-sensitively; no type or any other name gives none, which
// applyFieldFilter turns into a refusal.
std::optional<Condition> conditionFor(const std::optional<std::string>& folderType,
                                      std::string_view field, std::string_view value) {
    if (!folderType) return std::nullopt;
    if (*folderType == "mail") return Condition{mailCondition(field, value), " "};
    if (*folderType == "calendar") return Condition{ToCalFilterName(field, value), "\n"};
    // An unknown task field gives an empty line, which still adds its line feed.
    if (*folderType == "task") return Condition{ToTaskFilterName(field, value), "\n"};
    if (*folderType == "contact") {
        return Condition{keyValueLine(text::lowercase(field), value), "\n"};
    }
    return std::nullopt;
}

// The folder types whose service takes a last-modified stamp.
bool takesLastModified(const std::optional<std::string>& folderType) {
    return folderType && (*folderType == "mail" || *folderType == "calendar" ||
                          *folderType == "contact" || *folderType == "task");
}

// The stamp as the folder type's service reads it back. A task list's is
// RFC 3339, none when the instant lies outside the years RFC 3339 takes.
std::optional<std::string> normalisedStamp(const std::string& folderType,
                                           const dates::InputDate& parsed) {
    if (folderType == "task") return dates::formatRfc3339(parsed.instant);
    return dates::format(parsed.instant, parsed.pattern, dates::kCurrentLocale, dates::kLocalZone);
}

}  // namespace

std::optional<FilterRefusal> applyFieldFilter(FilterState& state,
                                              const std::optional<std::string>& folderType,
                                              std::string_view field, std::string_view value,
                                              bool append) {
    if (!append) state.m_strFilterString.clear();
    auto condition = conditionFor(folderType, field, value);
    if (!condition) return kCannotFilterFolderType;

    // In mail, appending subject x to "from:a" gives "from:a subject:x".
    if (!state.m_strFilterString.empty()) state.m_strFilterString += condition->separator;
    state.m_strFilterString += condition->text;
    state.m_bFilterByFilterString = true;
    // Switching field mode on clears last-modified mode and its stamp, keeping FilterState to one
    // mode.
    state.m_bFilterByLastMod = false;
    state.m_strFilterLastMod.clear();
    return std::nullopt;
}

std::optional<FilterRefusal> applyLastModifiedFilter(FilterState& state,
                                                     const std::optional<std::string>& folderType,
                                                     const std::optional<std::string>& stamp) {
    // An absent stamp counts as one no pattern reads. The stamp is checked before the type, so a
    // bad stamp on a type that takes no filter leaves last-modified mode as it was.
    const auto parsed = stamp ? dates::parseInputDate(*stamp) : std::nullopt;
    if (!parsed) return kInvalidTimestamp;
    // Field mode and its text are left untouched here.
    if (!takesLastModified(folderType)) {
        state.m_bFilterByLastMod = false;
        return kCannotFilterFolderType;
    }
    auto normalised = normalisedStamp(*folderType, *parsed);
    // A stamp that cannot be written back changes nothing, like one that does not parse.
    if (!normalised) return kInvalidTimestamp;

    state.m_bFilterByLastMod = true;
    state.m_strFilterLastMod = std::move(*normalised);
    state.m_bFilterByFilterString = false;
    state.m_strFilterString.clear();
    return std::nullopt;
}

std::string filterToken(const FilterState& state) {
    // Last-modified mode wins if both flags are set, though the apply functions never leave both
    // on.
    if (state.m_bFilterByLastMod) return "lastmod|" + state.m_strFilterLastMod;
    if (state.m_bFilterByFilterString) return "filterstring|" + state.m_strFilterString;
    return "";
}

std::string ToMailQFilterName(std::string_view field) {
    return std::string(lookUp(kMailOperators, text::lowercase(field)).value_or(""));
}

std::string ConvertSuperStarToFilterValue(std::string_view name) {
    return std::string(lookUp(kSuperStars, name).value_or(name));
}

std::string ToCalFilterName(std::string_view field, std::string_view value) {
    return keyValueLine(lookUp(kCalendarKeys, text::lowercase(field)).value_or("q"), value);
}

std::string ToTaskFilterName(std::string_view field, std::string_view value) {
    const auto key = lookUp(kTaskKeys, text::lowercase(field));
    return key ? keyValueLine(*key, value) : "";
}

std::optional<std::string> FilterTSToUnixTS(const std::optional<std::string>& stamp) {
    if (!stamp) return std::nullopt;
    const auto parsed = dates::parseInputDate(*stamp);
    if (!parsed) return stamp;
    // duration_cast cuts toward zero, also before 1970.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(parsed->instant.time_since_epoch());
    // An instant 1.5 seconds before 1970 gives "-1", not "-2".
    return std::to_string(seconds.count());
}

}  // namespace brisvane
