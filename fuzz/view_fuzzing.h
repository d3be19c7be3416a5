// What the view targets share: an answer parsed as the service parses it, the
// view the adapter would be handed (only when the conversion takes the
// answer), and every field name read under every type and written back.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/rest/outcome.h"
#include "platform/rest/service.h"
#include "platform/text/utf.h"

namespace brisvane::fuzz {

// An answer as the service reads one: none when it is not JSON.
inline std::optional<rest::Json> parsedAnswer(const uint8_t* data, size_t size) {
    rest::Json json = rest::parseJson(asText(data, size));
    if (json.is_discarded()) return std::nullopt;
    return json;
}

// The view the adapters are handed for this answer, or none where the
// conversion refuses it (as it refuses it from the service).
template <class View>
std::optional<View> convertedAs(const rest::Json& json) {
    auto outcome = rest::Outcome<rest::Json>::answered(json).as<View>();
    if (outcome.isFailed() || !outcome.result()) return std::nullopt;
    return *outcome.result();
}

// An adapter with a service that is never called: reading and writing fields
// sends nothing. `make` runs once per target.
template <class Adapter, class Make>
Adapter& offlineAdapter(Make make) {
    static const std::shared_ptr<Adapter> adapter = [&] {
        std::shared_ptr<Adapter> made = make();
        made->setService(std::make_shared<rest::Service>("http://127.0.0.1:9/", ""));
        return made;
    }();
    return *adapter;
}

inline constexpr std::initializer_list<const char*> kTypes = {
    "", "work", "home", "other", "mobile", "required", "optional"};

// A field's text is UTF-8 whatever the answer held.
inline void requireText(const std::optional<std::string>& text) {
    if (text) require(text::isValidUtf8(*text), "a field reads as UTF-8");
}

// Reads every name with no type, as a list's items are read.
template <class Adapter, class View, class Names>
void readEveryField(Adapter& adapter, const View& view, const Names& names) {
    for (const char* name : names) requireText(adapter.getFieldData(view, name, std::nullopt));
}

// Reads every name under every type, writes each (with a few values) into a
// copy and reads it back.
template <class Adapter, class View, class Names>
void readAndWriteEveryField(Adapter& adapter, const View& view, const Names& names) {
    for (const char* name : names) {
        for (const char* type : kTypes) {
            const std::optional<std::string> typeArgument =
                *type ? std::optional<std::string>(type) : std::nullopt;
            requireText(adapter.getFieldData(view, name, typeArgument));
        }
    }
    for (const char* name : names) {
        for (const char* value : {"", "Grüße", "2024-02-29 10:30:00", "1\n\n2", "true"}) {
            View copy = view.template copy<View>();
            adapter.setFieldData(copy, name, std::string(value), std::string("work"));
            requireText(adapter.getFieldData(copy, name, std::string("work")));
        }
        View cleared = view.template copy<View>();
        adapter.setFieldData(cleared, name, std::nullopt, std::nullopt);
    }
}

}  // namespace brisvane::fuzz
