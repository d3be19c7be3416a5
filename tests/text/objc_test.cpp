#include "platform/text/objc.h"

#include <gtest/gtest.h>

TEST(BoolValue, FollowsTheFirstSignificantCharacter) {
    struct Case {
        const char* in;
        bool out;
    };
    const Case cases[] = {
        {"yes", true},  {"Y", true},   {"true", true}, {"T", true},    {"1", true},
        {" 7", true},   {"-3", true},  {"+0009", true}, {"\t\nyes", true},
        {"", false},    {"on", false}, {"no", false},  {"0", false},   {"000", false},
        {"false", false}, {" ", false}, {"+", false},  {"- 1", false}, {"0.5", false},
    };
    for (const auto& c : cases) EXPECT_EQ(brisvane::text::boolValue(c.in), c.out) << '"' << c.in << '"';
}
