#include "platform/rest/large_string.h"

#include <gtest/gtest.h>

#include <string>

using brisvane::rest::Json;
using brisvane::rest::parseWithLargeString;

// Whatever the answer, the document is the one a full parse gives: the
// member's text taken whole, the rest read as it always was, and any fault
// anywhere in the answer refused.
TEST(LargeString, ReadsEveryAnswerAsAFullParseDoes) {
    const std::string answers[] = {
        R"({"size": 3, "data": "QUJD"})",
        "{ \"data\" :\n\"QUJD\" ,\t\"size\":3 }",
        R"({"data": ""})",
        R"({"size": 3})",
        R"({})",
        R"({"data": "AAAA", "data": "QUJD"})",  // named twice: the last counts
        R"({"data": "QUJD", "data": 5})",       // the last is no text
        R"({"data": null, "size": 1})",
        R"({"inner": {"data": "WA=="}, "data": "QUJD", "list": ["data", {"data": 1}]})",
        R"({"inner": {"data": "WA=="}})",
        R"({"d\u0061ta": "QUJD"})",  // an escaped name
        R"({"data": "QU\/JD"})",     // escapes in the text
        R"({"data": "QUJD\nQUJD"})",
        R"({"data": "QUJD\u00e9"})",
        "{\"data\": \"caf\xC3\xA9\"}",  // text beyond ASCII
        R"([{"data": "QUJD"}])",        // no object
        R"("data")",
        R"(7)",
        // Not JSON, in the member, around it or elsewhere.
        R"({"data": "QUJD")",
        R"({"data": "QUJD",})",
        R"({"data": "QUJD"} trailing)",
        R"({"size": 01, "data": "QUJD"})",
        R"({"size": tru, "data": "QUJD"})",
        R"({"data": "QUJD" "size": 3})",
        R"({data: "QUJD"})",
        "{\"a\": \"x\x01y\", \"data\": \"QUJD\"}",  // a raw control character
        "{\"data\": \"QU\x01JD\"}",
        "{\"data\": \"QUJD\xFF\"}",  // not UTF-8
        "{\"a\": \"\xC3\", \"data\": \"QUJD\"}",
    };
    for (const std::string& answer : answers) {
        SCOPED_TRACE(answer);
        const Json expected = Json::parse(answer, nullptr, false);
        std::string given = answer;
        const Json read = parseWithLargeString(given, "data");
        ASSERT_EQ(read.is_discarded(), expected.is_discarded());
        if (read.is_discarded()) {
            EXPECT_EQ(given, answer);  // kept for the error's details
        }
        if (!expected.is_discarded()) {
            EXPECT_EQ(read, expected);
            EXPECT_EQ(read.dump(), expected.dump());  // the members' order too
        }
    }
}

TEST(LargeString, TakesALargeTextWholeWhateverRoomItsBufferHas) {
    const std::string text(3'000'000, 'Q');
    const std::string answer = "{\"size\": 2250000, \"data\": \"" + text + "\", \"x\": [1]}";
    std::string roomy;
    roomy.reserve(answer.size() + 4096);
    roomy = answer;
    for (std::string given : {answer, roomy}) {
        const Json read = parseWithLargeString(given, "data");
        ASSERT_TRUE(read.is_object());
        EXPECT_EQ(read["data"].get_ref<const std::string&>(), text);
        EXPECT_EQ(read["size"], 2250000);
        EXPECT_EQ(read["x"], Json::array({1}));
    }
}
