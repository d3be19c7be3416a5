/*
 * Looks up texts in the current edition's strings table under "ZORV n" keys and hands them to the
 * host as UTF-16, either in the host's buffer or as a text object. Both Do_GetString forms go
 * through Sub_OSXLoadString, so they share its rules for missing and too-long texts.
 */
#include "plugin/host_strings.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fmx/fmplugin.hpp"
#include "platform/text/utf.h"
#include "plugin/plugin_state.h"

namespace brisvane::plugin {
namespace {

constexpr size_t kHostTextBufferUnits = 1024;

// The entry of the edition's table; a missing key reads as the key itself,
// which counts as no entry.
std::optional<std::string_view> tableText(int stringId) {
    const std::string key = "ZORV " + std::to_string(stringId);
    const StringsTable* table = findTable(gBundle.tables, currentEdition().stringsTableName);
    if (!table) return std::nullopt;
    const std::optional<std::string_view> text = table->find(key);
    // A table that maps the key to itself would otherwise give back "ZORV 12" itself as the text.
    if (!text || *text == key) return std::nullopt;
    return text;
}

}  // namespace

size_t Sub_OSXLoadString(int stringId, uint16_t* buffer, uint64_t bufferSize) {
    if (!buffer || bufferSize < 2) return 0;
    const std::optional<std::string_view> text = tableText(stringId);
    if (!text) return 0;
    const std::u16string units = text::utf8ToUtf16(*text);
    // With a buffer of 10, texts of 9 and of 10 units are both refused, so at most 8 units plus
    // the NUL are written.
    if (units.size() >= bufferSize - 1) return 0;
    std::copy(units.begin(), units.end(), buffer);
    buffer[units.size()] = 0;
    return units.size();
}

void Do_GetString(int stringId, uint64_t, uint64_t bufferSize, uint16_t* buffer) {
    Sub_OSXLoadString(stringId, buffer, bufferSize);
}

void Do_GetString(int stringId, FMX_TextObj* text, bool cutAtParenthesis) {
    std::vector<uint16_t> buffer(kHostTextBufferUnits, 0);
    const size_t length = Sub_OSXLoadString(stringId, buffer.data(), buffer.size());
    // A length of 0, from a missing or too-long text, leaves this empty, so the text object is set
    // to empty text.
    std::u16string units(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(length));
    if (cutAtParenthesis) {
        const size_t parenthesis = units.find(u'(');
        if (parenthesis != std::u16string::npos) units.erase(parenthesis);
    }
    fmx::assignUnits(text, units);
}

}  // namespace brisvane::plugin
