// The host's values and how they become the objects a bundle sees.
#include <algorithm>

#include "brisvane_host/host.hpp"
#include "host/sdk/numbers.h"
#include "host/sdk/objects.h"
#include "platform/text/utf.h"

namespace brisvane::host {

// Linear search; the first stream of that type wins, and null means there is none.
const std::vector<uint8_t>* Container::stream(std::string_view type) const {
    const auto found =
        std::ranges::find_if(streams, [&](const auto& stream) { return stream.first == type; });
    return found == streams.end() ? nullptr : &found->second;
}

// Text is always held as UTF-16 units, so both factories end in text16.
Value Value::text(std::string utf8) {
    return text16(text::utf8ToUtf16(utf8));
}

Value Value::text16(std::u16string units) {
    Value v;
    v.kind_ = Kind::Text;
    v.units_ = std::move(units);
    return v;
}

Value Value::number(long double n) {
    Value v;
    v.kind_ = Kind::Number;
    v.number_ = n;
    return v;
}

Value Value::container(Container c) {
    Value v;
    v.kind_ = Kind::Container;
    v.container_ = std::move(c);
    return v;
}

std::string Result::text() const {
    return text::utf16ToUtf8(units);
}

// All units must still hold kUntouched; an empty buffer counts as untouched, since all_of on
// nothing is true.
bool StringBuffer::untouched() const {
    return std::ranges::all_of(units, [](uint16_t unit) { return unit == kUntouched; });
}

std::u16string StringBuffer::text() const {
    // The text ends at the first zero unit, or at the buffer's end when there is none.
    const auto end = std::ranges::find(units, uint16_t{0});
    return std::u16string(units.begin(), end);
}

namespace sdk {

FMX_BinaryDataObj toBinaryData(const Container& container) {
    // Streams keep their order; the file name, when set, goes last as a stream of its UTF-8 bytes.
    FMX_BinaryDataObj binary{container.streams};
    if (container.fileName) {
        const std::string& name = *container.fileName;
        binary.streams.emplace_back(kFileNameStream,
                                    std::vector<uint8_t>(name.begin(), name.end()));
    }
    return binary;
}

Container toContainer(const FMX_BinaryDataObj& binary) {
    Container container;
    for (const auto& [type, bytes] : binary.streams) {
        // Only the first file-name stream becomes the file name; any later one is kept as an
        // ordinary stream.
        if (type == kFileNameStream && !container.fileName) {
            container.fileName = std::string(bytes.begin(), bytes.end());
        } else {
            container.streams.emplace_back(type, bytes);
        }
    }
    return container;
}

namespace {

// A text reads as the number it starts with; a number reads as its shortest
// decimal text; a container reads as its file name and the number 0.
ArgumentForms formsOf(const Value& value) {
    ArgumentForms forms;
    switch (value.kind()) {
        case Value::Kind::Text:
            forms.text.units = value.units();
            // "12abc" gives 12 and "abc" gives 0; the binary form stays empty.
            forms.number.value = leadingNumber(text::utf16ToUtf8(value.units()));
            break;
        case Value::Kind::Number:
            // The number 1.9 gives the text "1.9", and the number keeps its full long double
            // value.
            forms.text.units = text::utf8ToUtf16(shortestDecimal(value.numberValue()));
            forms.number.value = value.numberValue();
            break;
        case Value::Kind::Container:
            // A container without a file name gives empty text; its number stays at the default 0.
            forms.text.units = text::utf8ToUtf16(value.containerValue().fileName.value_or(""));
            forms.binary = toBinaryData(value.containerValue());
            break;
    }
    return forms;
}

}  // namespace

FMX_DataVectObj makeArguments(const std::vector<Value>& args) {
    FMX_DataVectObj vect;
    // One item per argument, in the same order.
    vect.items.reserve(args.size());
    for (const Value& value : args) vect.items.push_back(formsOf(value));
    return vect;
}

}  // namespace sdk
}  // namespace brisvane::host
