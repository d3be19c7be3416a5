// The JSON reader every answer goes through: whatever the text, the document
// it gives is the one the JSON library's own parser gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rest/json_object.h"

namespace brisvane {
namespace {

using rest::Json;

std::string nested(size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

std::vector<std::string> texts() {
    std::string manyItems = R"({"kind":"calendar#events","items":[)";
    for (int i = 0; i < 600; ++i) {
        if (i > 0) manyItems += ",";
        manyItems += R"({"id":"e)" + std::to_string(i) +
                     R"(","summary":"Meeting","start":{"dateTime":"2025-03-10T10:00:00Z"},)"
                     R"("attendees":[{"email":"ann@example.com","optional":true}],"sequence":)" +
                     std::to_string(i) + "}";
    }
    manyItems += R"(],"nextPageToken":"p2"})";
    return {
        // What Google answers, large and small.
        manyItems,
        R"({"id":"L1","name":"Work","messagesTotal":12,"labelListVisibility":null,"x":[]})",
        // Named twice: the first place, the last value, also for a container.
        R"({"a":1,"b":2,"a":3})",
        R"({"a":{"x":[1,2]},"b":true,"a":[3,{"a":1,"a":[]}]})",
        // Numbers as the library types them: unsigned without a sign, signed
        // with one, floating with a fraction or an exponent.
        "[0,-0,5,-5,9223372036854775807,9223372036854775808,18446744073709551615]",
        "[-9223372036854775808,1.5,-0.0,1e2,1E-2,2.2250738585072011e-308,0.1e-400]",
        "[123456789012345678901234567890.5,1.7976931348623157e308]",
        "[18446744073709551616]",  // beyond 64 bits: a floating number
        "[-9223372036854775809]",
        "[1e400]",  // beyond a double: refused
        // Strings.
        R"(["\" \\ \/ \b \f \n \r \t","\u00e9\u20ac","\ud83d\ude00","\u0000",""])",
        "[\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"]",
        "[\"\xFF\"]",          // not UTF-8
        "[\"\xC0\x80\"]",      // an overlong form
        "[\"\xED\xA0\x80\"]",  // a surrogate written in UTF-8
        R"(["\udc00"])",       // lone surrogates
        R"(["\ud800"])",
        R"(["\ud800\u0041"])",
        "[\"a\x01z\"]",  // a raw control character
        R"(["\x"])",
        // Literals, scalars at the top, empty containers.
        "[true,false,null]",
        "true",
        "null",
        "7",
        R"("text")",
        "{}",
        "[]",
        "[{},[],{\"a\":{}}]",
        // Around the document.
        " \t\r\n{\"a\":1} \n",
        "\xEF\xBB\xBF{\"a\":1}",  // a byte order mark
        std::string("{\"a\":1}\0", 8),
        "{\"a\":1} x",
        "{\"a\":1}{}",
        "",
        "   ",
        // Not JSON.
        R"({"a":1,})",
        "[1,]",
        R"({"a" 1})",
        "{a:1}",
        "[01]",
        "[1.]",
        "[.5]",
        "[+1]",
        "[-]",
        "[tru]",
        "[nul]",
        R"({"a":1)",
        "[[1]",
        "[1]]",
        R"({"a":"x)",
        "'a'",
        // Nesting at the bound and past it.
        nested(rest::kMaxJsonDepth),
        nested(rest::kMaxJsonDepth + 1),
        R"({"a":)" + nested(rest::kMaxJsonDepth - 1) + R"(,"b":1})",
    };
}

template <class Document>
void readsAsTheLibrary(const std::string& text, size_t bound) {
    const Document read = rest::parseJson<Document>(text);
    const Document expected = rest::nestsWithin(text, bound)
                                  ? Document::parse(text, nullptr, false)
                                  : Document(Document::value_t::discarded);
    ASSERT_EQ(read.is_discarded(), expected.is_discarded());
    if (read.is_discarded()) return;
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.dump(), expected.dump());  // the members' order too
    // CBOR tells integers from floating numbers and the 64-bit unsigned ones.
    EXPECT_EQ(Document::to_cbor(read), Document::to_cbor(expected));
}

TEST(JsonReaderTest, ReadsEveryTextAsTheLibrarysParserDoes) {
    for (const std::string& text : texts()) {
        SCOPED_TRACE(text.substr(0, 200));
        readsAsTheLibrary<Json>(text, rest::kMaxJsonDepth);
        readsAsTheLibrary<nlohmann::json>(text, rest::kMaxJsonDepth);
    }
}

// An empty view may point nowhere: it is unreadable, and nothing reads
// through its null pointer (the sanitizer build catches that).
TEST(JsonReaderTest, AnEmptyViewWithoutABufferIsUnreadable) {
    EXPECT_TRUE(rest::parseJson(std::string_view()).is_discarded());
}

// A text past the size of the reader kept per thread is read by one of its
// own, and the kept one reads the next small text as before.
TEST(JsonReaderTest, ReadsALargeTextAndThenASmallOne) {
    const std::string large = R"({"raw":")" + std::string(3 << 20, 'A') + R"(","id":"m1"})";
    const Json read = rest::parseJson(large);
    ASSERT_TRUE(read.is_object());
    EXPECT_EQ(read.at("raw").get_ref<const std::string&>().size(), size_t{3 << 20});
    EXPECT_EQ(read.at("id"), "m1");
    EXPECT_EQ(rest::parseJson(R"({"id":"m2"})"), Json({{"id", "m2"}}));
}

}  // namespace
}  // namespace brisvane
