// fmhost's line syntax.
#include "host/console/script.h"

#include <gtest/gtest.h>

namespace {

using brisvane::fmhost::Argument;
using brisvane::fmhost::parseLine;
using brisvane::fmhost::SyntaxError;
using Kind = brisvane::fmhost::Argument::Kind;

TEST(ScriptSyntaxTest, ACallWithEveryKindOfArgument) {
    const auto s = parseLine(
        R"(  $kept = ZORV_Open ( "a\"b\\c\n\r\t#" ; -12, 1.9 ;.5; $other ; File ( "x y.png" ) )  # note)");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->variable, "kept");
    EXPECT_EQ(s->function, "ZORV_Open");
    EXPECT_EQ(s->callText,
              R"(ZORV_Open ( "a\"b\\c\n\r\t#" ; -12, 1.9 ;.5; $other ; File ( "x y.png" ) ))");
    ASSERT_EQ(s->args.size(), 6u);
    EXPECT_EQ(s->args[0].kind, Kind::Text);
    EXPECT_EQ(s->args[0].text, "a\"b\\c\n\r\t#");
    EXPECT_EQ(s->args[1].kind, Kind::Number);
    EXPECT_EQ(s->args[1].number, -12);
    EXPECT_EQ(s->args[2].number, 1.9L);
    EXPECT_EQ(s->args[3].number, 0.5L);
    EXPECT_EQ(s->args[4].kind, Kind::Variable);
    EXPECT_EQ(s->args[4].text, "other");
    EXPECT_EQ(s->args[5].kind, Kind::File);
    EXPECT_EQ(s->args[5].text, "x y.png");
}

TEST(ScriptSyntaxTest, CallsWithoutArguments) {
    const struct {
        const char* line;
        const char* callText;
    } cases[] = {{"ZORV_Version", "ZORV_Version"},
                 {" ZORV_Version  # note", "ZORV_Version"},
                 {"ZORV_Version()", "ZORV_Version()"},
                 {"ZORV_Version ( )  #", "ZORV_Version ( )"}};
    for (const auto& c : cases) {
        const auto s = parseLine(c.line);
        ASSERT_TRUE(s) << c.line;
        EXPECT_EQ(s->function, "ZORV_Version");
        EXPECT_EQ(s->callText, c.callText);
        EXPECT_TRUE(s->args.empty());
        EXPECT_FALSE(s->variable);
    }
}

TEST(ScriptSyntaxTest, BlankAndCommentLinesHoldNoStatement) {
    for (const char* line : {"", "   \t", "# only a comment", "   # indented comment"}) {
        EXPECT_FALSE(parseLine(line)) << line;
    }
}

TEST(ScriptSyntaxTest, MalformedLinesAreSyntaxErrors) {
    for (const char* line : {
             R"(F()",             // unclosed call
             R"(F("a))",          // unterminated text
             R"(F("a\)",          // backslash at the end of the line
             R"(F("a\))",         // an escaped ")" leaves the text open
             R"(F("\q"))",        // unknown escape
             R"(F(a))",           // bare word
             R"(F(1;))",          // missing argument
             R"(F(;1))",          // missing argument
             R"(F("a" "b"))",     // missing separator
             R"(F(-))",           // sign without digits
             R"(F(1.2.3))",       // two decimal points
             R"(F(12abc))",       // number followed by letters
             R"(F() extra)",      // text after the call
             R"($ = F())",        // no variable name
             R"($x F())",         // no "="
             R"(= F())",          // no variable
             R"($x = )",          // no call
             R"(F(File(p)))",     // unquoted path
             R"(F(File "p"))",    // File without parentheses
             R"(F(FileX("p")))",  // not File
             R"("text")",         // not a call
         }) {
        EXPECT_THROW(parseLine(line), SyntaxError) << line;
    }
}

}  // namespace
