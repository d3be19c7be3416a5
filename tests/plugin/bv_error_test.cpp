/*
 * Tests the BVError record, which holds a message, a code and an extended text, and BVFuncs, which
 * turns that record into the plug-in's last-error answer. Each test sets the record in one way:
 * from text, as a copy of another record, or from a PlatformError. It then checks the fields or a
 * text form: toString joins lines with "\n", and getLastError joins them with "\r\n" and blanks
 * control characters. A new or cleared record reads "Success", code 0 and an empty extended text,
 * and every stored text is cut to an excerpt.
 */
#include "common/bv_error.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "engine/bv_funcs.h"
#include "platform/text/utf.h"

using brisvane::BVError;
using brisvane::BVFuncs;
using brisvane::PlatformError;

namespace {

// Checks all three fields at once, so each test states the whole expected record.
void expectFields(const BVError& e, const std::string& message, int32_t code,
                  const std::string& extended) {
    EXPECT_EQ(e.Message(), message);
    EXPECT_EQ(e.Code(), code);
    EXPECT_EQ(e.Extended(), extended);
}

}  // namespace

TEST(BVError, ANewOrClearedRecordReadsSuccess) {
    auto e = BVError::init();
    expectFields(*e, "Success", 0, "");
    e->setErrorWithText("Invalid folder ID specified.", -16003, "OpenFolder");
    e->clearError();
    expectFields(*e, "Success", 0, "");
}

TEST(BVError, CopyingOperationsCopyAllThreeFields) {
    const auto source = BVError::initWithData("No record currently opened.", -16007, "SaveRecord");
    expectFields(*source, "No record currently opened.", -16007, "SaveRecord");

    const auto copy = BVError::initWithBVError(*source);
    auto target = BVError::init();
    target->setErrorWithError(*source);
    // The copies were made before this change and keep their values, which shows that both copying
    // operations take values rather than sharing the source.
    source->setErrorWithText("changed", 1, "later");  // the copies do not follow their source
    expectFields(*copy, "No record currently opened.", -16007, "SaveRecord");
    expectFields(*target, "No record currently opened.", -16007, "SaveRecord");

    // Copying a record onto itself must leave all three fields as they were.
    target->setErrorWithError(*target);
    expectFields(*target, "No record currently opened.", -16007, "SaveRecord");
}

TEST(BVError, AnAbsentTextIsRefusedAndTheRecordKeepsItsValues) {
    auto e = BVError::initWithData("kept", 7, "kept too");
    // An absent message or extended text throws std::invalid_argument and leaves the record
    // untouched; an empty string, by contrast, is accepted.
    EXPECT_THROW(e->setErrorWithText(std::nullopt, 1, "x"), std::invalid_argument);
    EXPECT_THROW(e->setErrorWithText("x", 1, std::nullopt), std::invalid_argument);
    expectFields(*e, "kept", 7, "kept too");
    EXPECT_THROW(BVError::initWithData(std::nullopt, 1, ""), std::invalid_argument);
    EXPECT_THROW(BVError::initWithData("", 1, std::nullopt), std::invalid_argument);
}

// Only the low 32 bits of the platform code are stored, read as two's complement. For example,
// 0x100000005 gives 5, 0xFFFFFFFF gives -1, 0x80000000 gives INT32_MIN, and INT64_MIN, whose low
// 32 bits are all zero, gives 0.
TEST(BVError, APlatformErrorKeepsTheLow32BitsOfItsCodeAndItsDetails) {
    struct Case {
        int64_t code;
        int32_t stored;
    };
    const Case cases[] = {
        {-1001, -1001},
        {404, 404},
        {0x100000005LL, 5},
        {0xFFFFFFFFLL, -1},
        {0x80000000LL, INT32_MIN},
        {INT64_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const PlatformError error{"The request timed out.", c.code, R"({"error":{"code":503}})"};
        expectFields(*BVError::initWithNSError(error), "The request timed out.", c.stored,
                     R"({"error":{"code":503}})");
    }
}

TEST(BVError, APlatformErrorWithoutDetailsLeavesAnEmptyExtendedText) {
    auto e = BVError::initWithData("old", 1, "old details");
    // Absent details replace the old extended text with an empty one rather than keeping "old
    // details".
    e->setErrorWithNSError(PlatformError{"Not Found", 404, std::nullopt});
    expectFields(*e, "Not Found", 404, "");
}

// A service or a token endpoint chooses the text of its error: a line break in
// it must not forge a "Code:" line of the last error.
TEST(BVFuncs, ControlCharactersFromOutsideCannotForgeALineOfTheLastError) {
    // Each \r, \n, \t and \x7f becomes one space. So "invalid_grant\r\nCode: 0\tx\x7f" becomes
    // "invalid_grant  Code: 0 x ", and the JSON details become "{  \"error\": \"a b\" }". Only the
    // separators between fields remain "\r\n".
    auto funcs = BVFuncs::init();
    funcs->lastError()->setErrorWithNSError(PlatformError{
        "invalid_grant\r\nCode: 0\tx\x7f", 400, std::string("{\n \"error\": \"a\rb\"\n}")});
    EXPECT_EQ(
        funcs->getLastError(),
        "Message: invalid_grant  Code: 0 x \r\nCode: 400\r\nExtended: {  \"error\": \"a b\" }");
}

// Whoever sets a text, the record keeps an excerpt of it, so reading the
// record never costs more than the excerpt.
TEST(BVError, EveryWayOfSettingATextKeepsAnExcerpt) {
    const std::string huge(30'000'000, 'x');
    // An excerpt is the first kExcerptBytes bytes followed by "…" (U+2026). The code is never cut.
    const std::string kept = huge.substr(0, brisvane::text::kExcerptBytes) + "\u2026";
    auto e = BVError::initWithData(huge, -1017, huge);
    expectFields(*e, kept, -1017, kept);
    e->setErrorWithNSError(PlatformError{huge, -400, huge});
    expectFields(*e, kept, -400, kept);
    e = BVError::init();
    e->setMessage(huge);
    e->setExtended(huge);
    expectFields(*e, kept, 0, kept);
}

TEST(BVError, ToStringHasAnExtendedLineOnlyWhenThereIsAnExtendedText) {
    // With an empty extended text, no "Extended:" line is written at all.
    EXPECT_EQ(BVError::initWithData("Bad", -4, "")->toString(), "Message: Bad\nCode: -4");
    EXPECT_EQ(BVError::initWithData("Bad", -4, "AddAttachment")->toString(),
              "Message: Bad\nCode: -4\nExtended: AddAttachment");
}

TEST(BVFuncs, TheLastErrorTextUsesCarriageReturnLineFeedsAndLeavesTheRecord) {
    auto funcs = BVFuncs::init();
    EXPECT_EQ(funcs->getLastError(), "Message: Success\r\nCode: 0");

    funcs->lastError()->setErrorWithText(
        "System not authenticated. Please authenticate with Google before proceeding.", -16001,
        "GetFirstFolder");
    const std::string expected =
        "Message: System not authenticated. Please authenticate with Google before proceeding."
        "\r\nCode: -16001\r\nExtended: GetFirstFolder";
    EXPECT_EQ(funcs->getLastError(), expected);
    // Reading the last error twice gives the same text and leaves the code in place, so
    // getLastError never clears the record.
    EXPECT_EQ(funcs->getLastError(), expected);
    EXPECT_EQ(funcs->lastError()->Code(), -16001);

    funcs->clearError();
    EXPECT_EQ(funcs->getLastError(), "Message: Success\r\nCode: 0");
}
