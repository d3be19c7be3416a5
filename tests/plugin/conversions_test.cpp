// The answer and yes/no rules every handler shares.
#include "plugin/conversions.h"

#include <gtest/gtest.h>

using namespace brisvane::plugin;

// A word is yes only if it matches true, 1, yes, on or y exactly, in any letter case. There is no
// trimming and no numeric reading, so " yes", "01" and "t" are all false.
TEST(Conversions, YesWordsAreTrue1YesOnAndYInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"TRUE", true}, {"true", true}, {"1", true},     {"yes", true},   {"On", true},
        {"y", true},    {"Y", true},    {"", false},     {"2", false},    {"no", false},
        {"t", false},   {"01", false},  {" yes", false}, {"yes ", false}, {"onn", false},
    };
    for (const auto& [word, yes] : cases) EXPECT_EQ(isYesWord(word), yes) << word;
}

// Yes becomes "0" and no becomes the error marker. An absent text becomes "", and a text equal to
// the marker passes through unchanged. Counts are written in decimal even beyond 32 bits, and a
// negative count becomes the marker.
TEST(Conversions, AnswersBecomeResultTexts) {
    EXPECT_EQ(answerFromYesNo(true), "0");
    EXPECT_EQ(answerFromYesNo(false), "!!ERROR!!");
    EXPECT_EQ(answerFromText(std::nullopt), "");
    EXPECT_EQ(answerFromText(std::string("END")), "END");
    EXPECT_EQ(answerFromText(std::string("!!ERROR!!")), "!!ERROR!!");
    EXPECT_EQ(answerFromCount(0), "0");
    EXPECT_EQ(answerFromCount(12345678901L), "12345678901");
    EXPECT_EQ(answerFromCount(-1), "!!ERROR!!");
}
