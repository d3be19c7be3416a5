// The JSON reader every answer goes through: whatever the text, the document
// it gives is the one the JSON library's own parser gives, its fallback
// reader gives the same, both read a wide object in linear time whatever its
// names, and both refuse a text of more values than the bound.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/rest/json_object.h"
#include "platform/rest/large_string.h"
#include "tests/support/colliding_names.h"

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
void readsAs(const Document& read, const Document& expected) {
    ASSERT_EQ(read.is_discarded(), expected.is_discarded());
    if (read.is_discarded()) return;
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.dump(), expected.dump());  // the members' order too
    // CBOR tells integers from floating numbers and the 64-bit unsigned ones.
    EXPECT_EQ(Document::to_cbor(read), Document::to_cbor(expected));
}

template <class Document>
void readsAsTheLibrary(const std::string& text, size_t bound) {
    const Document expected = rest::nestsWithin(text, bound)
                                  ? Document::parse(text, nullptr, false)
                                  : Document(Document::value_t::discarded);
    {
        SCOPED_TRACE("simdjson first");
        readsAs(rest::parseJson<Document>(text), expected);
    }
    {
        SCOPED_TRACE("simdjson first, in place past the text's end");
        std::string spare = text;
        spare.reserve(text.size() + 64);
        readsAs(rest::parseJson<Document>(spare, spare.capacity() - spare.size()), expected);
    }
    {
        SCOPED_TRACE("the library's parser alone");
        readsAs(rest::parseJsonWithLibrary<Document>(text), expected);
    }
}

TEST(JsonReaderTest, ReadsEveryTextAsTheLibrarysParserDoes) {
    for (const std::string& text : texts()) {
        SCOPED_TRACE(text.substr(0, 200));
        readsAsTheLibrary<Json>(text, rest::kMaxJsonDepth);
        readsAsTheLibrary<nlohmann::json>(text, rest::kMaxJsonDepth);
    }
}

struct InnermostCase {
    std::string name;
    std::string innermost;  // what the deepest container holds, written inside its brackets
    bool array;
};

// `levels` arrays and objects, alternating from the outermost one, around
// `innermost`; an answer beside a number beyond 64 bits, which simdjson does
// not take, when `wideNumber`.
std::string nestedAround(size_t levels, const InnermostCase& c, bool wideNumber) {
    std::string open;
    std::string close;
    for (size_t level = 1; level < levels; ++level) {
        const bool array = level % 2 == 1;
        open += array ? "[" : R"({"k":)";
        close.insert(0, array ? "]" : "}");
    }
    open += c.array ? "[" : "{";
    close.insert(0, c.array ? "]" : "}");
    const std::string text = open + c.innermost + close;
    return wideNumber ? "[18446744073709551616," + text + "]" : text;
}

// The bound counts every level, whatever the innermost holds: kMaxJsonDepth
// levels are read, one more refused, by simdjson and by the library's
// parser alike.
TEST(JsonReaderTest, ReadsNestingToTheBoundWhateverTheInnermostHolds) {
    const std::vector<InnermostCase> cases = {
        {"an array holding a number", "1", true},
        {"an empty array", "", true},
        {"an object holding a member", R"("a":1)", false},
        {"an empty object", "", false},
        {"an array holding a text with brackets", R"("[[{")", true},
    };
    for (const auto& c : cases) {
        for (const bool wideNumber : {false, true}) {
            // The wide number's array is one level more.
            const size_t bound = rest::kMaxJsonDepth - (wideNumber ? 1 : 0);
            for (const size_t levels : {bound, bound + 1}) {
                const std::string text = nestedAround(levels, c, wideNumber);
                SCOPED_TRACE(c.name + (wideNumber ? " beside a wide number, " : ", ") +
                             std::to_string(levels) + " levels");
                const Json read = rest::parseJson(text);
                const Json library = rest::parseJsonWithLibrary(text);
                if (levels > bound) {
                    EXPECT_TRUE(read.is_discarded());
                    EXPECT_TRUE(library.is_discarded());
                } else {
                    const Json expected = Json::parse(text);
                    readsAs(read, expected);
                    readsAs(library, expected);
                }
            }
        }
    }
}

// One object of `count` members "m0", "m1", ... holding their place, then
// `tail` (members that repeat earlier names, or others).
std::string wideObject(size_t count, const std::string& tail) {
    std::string text = "{";
    text.reserve(count * 16);
    for (size_t i = 0; i < count; ++i) {
        text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    return text + tail + "}";
}

// A wide object is read in time linear in its size, members in the order
// sent, a name sent again keeping its first place and taking its last value,
// whichever reader reads it. The bound is the point and is far from both
// sides: a linear reader takes well under a second for 300,000 members even
// on a loaded machine or under a sanitizer, one placing each member by a
// scan of those before it makes some 45 billion name comparisons (minutes).
TEST(JsonReaderTest, ReadsAWideObjectInLinearTime) {
    constexpr size_t kMembers = 300'000;
    const std::string repeats = R"("m5":"again","m0":{"x":[1]},"m5":"last","end":true)";
    const std::vector<std::pair<std::string, std::string>> answers = {
        {"simdjson", "[" + wideObject(kMembers, repeats) + "]"},
        // A number beyond 64 bits sends the whole answer to the library's parser.
        {"the library's parser", "[" + wideObject(kMembers, repeats) + ",18446744073709551616]"},
    };
    for (const auto& [reader, text] : answers) {
        SCOPED_TRACE(reader);
        const auto start = std::chrono::steady_clock::now();
        const Json read = rest::parseJson(text);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(20));
        ASSERT_TRUE(read.is_array());
        const Json& object = read.at(0);
        ASSERT_EQ(object.size(), kMembers + 1);
        size_t place = 0;
        for (const auto& [name, value] : object.items()) {
            if (place == kMembers) {
                EXPECT_EQ(name, "end");
                EXPECT_EQ(value, true);
                break;
            }
            ASSERT_EQ(name, "m" + std::to_string(place));
            if (place == 0) {
                EXPECT_EQ(value, Json::parse(R"({"x":[1]})"));
            } else if (place == 5) {
                EXPECT_EQ(value, "last");
            } else {
                ASSERT_EQ(value, place);
            }
            ++place;
        }
    }
}

// Names chosen to share one hash value are read as fast as any: 128 k such
// names take a reader that finds repeats by a hash table of the names some
// 8 billion name comparisons (well over a minute, as a server choosing its
// names could make every answer), a sorting one a few million. The bound is
// far from both, and the last name, sent again, keeps its first place and
// takes its last value.
TEST(JsonReaderTest, ReadsAnObjectOfNamesSharingOneHashInLinearTime) {
    const std::vector<std::string> names = testing::collidingNames(17);
    std::unordered_set<size_t> hashes;
    for (const std::string& name : names) hashes.insert(std::hash<std::string_view>{}(name));
    ASSERT_EQ(hashes.size(), 1u) << "the names do not collide: the test shows nothing";

    // The same object with names of the same length that do not collide: the
    // time it takes is the measure, so the verdict holds on any machine.
    const auto objectOf = [&names](const std::function<std::string(size_t)>& nameAt) {
        std::string text = "{";
        for (size_t i = 0; i < names.size(); ++i)
            text += '"' + nameAt(i) + "\":" + std::to_string(i) + ',';
        return text + '"' + nameAt(0) + "\":\"last\"}";
    };
    const std::string text = objectOf([&names](size_t i) { return names[i]; });
    const std::string plain = objectOf([&names](size_t i) {
        std::string name = std::to_string(i);
        return std::string(names[i].size() - name.size(), 'n') + name;
    });
    const std::vector<std::pair<std::string, std::function<Json(const std::string&)>>> readers = {
        {"simdjson", [](const std::string& t) { return rest::parseJson(t); }},
        {"the library's parser",
         [](const std::string& t) { return rest::parseJsonWithLibrary(t); }},
    };
    for (const auto& [reader, read] : readers) {
        SCOPED_TRACE(reader);
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(read(plain).size(), names.size());
        const auto plainTime = std::chrono::steady_clock::now() - start;
        start = std::chrono::steady_clock::now();
        const Json object = read(text);
        // A hash that chosen names defeat made this quadratic: hundreds of
        // times the plain object's time, where sorting keeps it alike.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  20 * plainTime + std::chrono::seconds(1));
        ASSERT_TRUE(object.is_object());
        ASSERT_EQ(object.size(), names.size());
        EXPECT_EQ(object.begin().key(), names[0]);
        EXPECT_EQ(object.begin().value(), "last");
        EXPECT_EQ((--object.end()).key(), names.back());
    }
}

// Every value but the first of a text, array or object follows a comma; an
// empty array or object holds none.
TEST(JsonReaderTest, CountsTheValuesAParserMeets) {
    struct Case {
        std::string text;
        bool withinThree;
    };
    const std::vector<Case> cases = {
        {"[1,2]", true},
        {"[1,2,3]", false},
        {R"(["a,b,c,[d", "{e"])", true},
        {R"({"a" : 1 , "b":2})", true},
        {R"({"a":1,"b":2,"c":3})", false},
        {R"({"a":[1]})", true},
        {R"({"a":[1,2]})", false},
        {"[[ ],{\n},[\t]]", false},
        {"[ [],   {} ]", true},
        {"[ [0],   {} ]", false},
        {R"(["a\",b","c\\",1,2,3])", false},
        {R"(["a\",b,c,d,e"])", true},
    };
    for (const Case& c : cases) EXPECT_EQ(rest::valuesWithin(c.text, 3), c.withinThree) << c.text;
}

// A text packed with values, short or empty ones, is refused by every
// reader; one holding as many as the bound reads whole.
TEST(JsonReaderTest, RefusesATextOfMoreValuesThanTheBound) {
    // [v,v,...,v] with `count` values in all, the array itself one of them.
    const auto packed = [](size_t count, const std::string& value) {
        std::string text = "[";
        text.reserve(count * (value.size() + 1) + 2);
        for (size_t i = 1; i < count; ++i) text += value + ',';
        text.back() = ']';
        return text;
    };
    const std::vector<std::pair<std::string, std::function<Json(std::string)>>> readers = {
        {"simdjson", [](std::string t) { return rest::parseJson(t); }},
        {"the library's parser", [](std::string t) { return rest::parseJsonWithLibrary(t); }},
        {"a large string's reader",
         [](std::string t) { return rest::parseWithLargeString(t, "raw"); }},
    };
    for (const std::string value : {"0", "[]", "{}"}) {
        const std::string atTheBound = packed(rest::kMaxJsonValues, value);
        const std::string past = packed(rest::kMaxJsonValues + 1, value);
        for (const auto& [reader, read] : readers) {
            SCOPED_TRACE(reader + " of " + value);
            const Json read1 = read(atTheBound);
            ASSERT_TRUE(read1.is_array());
            EXPECT_EQ(read1.size(), rest::kMaxJsonValues - 1);
            EXPECT_TRUE(read(past).is_discarded());
        }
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
