// The two readers of every answer: simdjson first, and the JSON library's
// parser it falls back to. Input: any text. Whatever it is, both give the
// same document (members in order, numbers of the same kind) or both refuse
// it; a text nested past the bound is refused, and any other document is the
// one the library's own parser builds.
#include <nlohmann/json.hpp>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "platform/rest/json_object.h"

using namespace brisvane;

namespace {

// CBOR tells integers from floating numbers and unsigned from signed ones,
// and keeps the members' order, where == does not.
template <class Document>
bool same(const Document& a, const Document& b) {
    if (a.is_discarded() || b.is_discarded()) return a.is_discarded() == b.is_discarded();
    return Document::to_cbor(a) == Document::to_cbor(b);
}

template <class Document>
void readersAgree(std::string_view text) {
    const Document first = rest::parseJson<Document>(text);
    const Document library = rest::parseJsonWithLibrary<Document>(text);
    fuzz::require(same(first, library), "both readers read the same document or refuse");
    // The library's parser ends a text at a NUL byte: what follows one is no
    // part of the document, though the bracket scan counts it.
    if (text.find('\0') != std::string_view::npos) return;
    if (!rest::nestsWithin(text)) {
        fuzz::require(first.is_discarded(), "a text nested past the bound is refused");
        return;
    }
    fuzz::require(same(first, Document::parse(text, nullptr, false)),
                  "the document is the library's own parser's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::asText(data, size);
    readersAgree<rest::Json>(text);
    readersAgree<nlohmann::json>(text);
    return 0;
}
