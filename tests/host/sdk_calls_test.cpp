// The host's text and container calls, called directly as a bundle calls them.
#include <gtest/gtest.h>

#include <string>

#include "fmx/fmplugin.hpp"

namespace {

// Overloading unary & lets a test write &err and hand the inner FMX_ErrorRec* straight to the raw
// SDK functions.
struct Record {
    FMX_ErrorRec rec{FMX_ERR_VERSION, FMX_ERR_NONE};
    FMX_ErrorRec* operator&() { return &rec; }
    int32_t code() const { return rec.code; }
};

// fmx::call supplies the error record, so callers pass only the SDK arguments.
fmx::Text utf8Text(const char* utf8) {
    fmx::Text text;
    fmx::call(FM_Text_Assign, text.get(), utf8, int32_t{FMX_ENC_UTF8});
    return text;
}

// The first call, with no buffer and size 0, only asks for the size needed; the second fills the
// buffer, and the resize trims it to the bytes actually written, which leaves out the terminating
// NUL counted in the first answer.
std::string bytesOf(const FMX_TextObj* text) {
    const uint32_t needed = fmx::call(FM_Text_GetBytes, text, nullptr, 0u, int32_t{FMX_ENC_NATIVE});
    std::string bytes(needed, '\0');
    const uint32_t written =
        fmx::call(FM_Text_GetBytes, text, bytes.data(), needed, int32_t{FMX_ENC_NATIVE});
    bytes.resize(written);
    return bytes;
}

// "Grüße 𝄞" is 12 UTF-8 bytes (ü and ß two each, the clef four), and the size query counts one
// more for the NUL, giving 13; the native encoding round-trips as UTF-8 too.
TEST(SdkTextTest, ByteTextsAreUtf8BothWays) {
    const fmx::Text text = utf8Text("Grüße 𝄞");
    EXPECT_EQ(fmx::textUnits(text.get()), u"Grüße 𝄞");
    EXPECT_EQ(fmx::call(FM_Text_GetSize, text.get()), 8u);  // the clef is two units
    EXPECT_EQ(bytesOf(text.get()), "Grüße 𝄞");
    EXPECT_EQ(fmx::call(FM_Text_GetBytes, text.get(), nullptr, 0u, int32_t{FMX_ENC_UTF8}), 13u);
}

// Only whole characters are written, with one byte always kept for the NUL: a buffer of 4 takes
// "aü" (3 bytes), 7 still takes "aü" because 𝄞 needs four more bytes plus the NUL, and 8 takes all
// 7; a buffer of 1 holds just the NUL.
TEST(SdkTextTest, ASmallByteBufferGetsTheWholeCharactersThatFit) {
    const fmx::Text text = utf8Text("aü𝄞");  // 1 + 2 + 4 bytes
    const struct {
        uint32_t size;
        std::string expected;
    } cases[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "aü"}, {7, "aü"}, {8, "aü𝄞"}, {20, "aü𝄞"}};
    for (const auto& c : cases) {
        std::string buffer(c.size, 'X');
        Record err;
        const uint32_t written =
            FM_Text_GetBytes(text.get(), buffer.data(), c.size, FMX_ENC_UTF8, &err);
        EXPECT_EQ(err.code(), 0);
        EXPECT_EQ(written, c.expected.size()) << c.size;
        EXPECT_EQ(buffer.substr(0, written), c.expected);
        EXPECT_EQ(buffer[written], '\0') << "not terminated with a buffer of " << c.size;
    }
}

// Offsets count UTF-16 units: "ZORV_Ünï" is 8 units, so the first "(" is at 8, and the second is
// at 19 because the clef takes units 14 and 15.
TEST(SdkTextTest, FindDeleteAndSetTextWorkOnUnits) {
    fmx::Text prototype = utf8Text("ZORV_Ünï( a ; 𝄞 ) (x)");
    const fmx::Text paren = utf8Text("(");
    EXPECT_EQ(fmx::call(FM_Text_Find, prototype.get(), paren.get(), 0u), 8);
    EXPECT_EQ(fmx::call(FM_Text_Find, prototype.get(), paren.get(), 9u), 19);
    EXPECT_EQ(fmx::call(FM_Text_Find, prototype.get(), paren.get(), 20u), FMX_TEXT_NOT_FOUND);
    // A start past the end gives FMX_TEXT_NOT_FOUND rather than an error code.
    EXPECT_EQ(fmx::call(FM_Text_Find, prototype.get(), paren.get(), 500u), FMX_TEXT_NOT_FOUND);

    fmx::Text part;
    // Six units from offset 10 are "a ; 𝄞", the clef counting as two.
    fmx::call(FM_Text_SetText, part.get(), prototype.get(), 10u, 6u);
    EXPECT_EQ(fmx::textUnits(part.get()), u"a ; 𝄞");
    fmx::call(FM_Text_SetText, part.get(), prototype.get(), 19u, 100u);  // source ends first
    EXPECT_EQ(fmx::textUnits(part.get()), u"(x)");

    // A count past the end deletes through to the end of the text.
    fmx::call(FM_Text_DeleteText, prototype.get(), 8u, 0xFFFFFFFFu);
    EXPECT_EQ(fmx::textUnits(prototype.get()), u"ZORV_Ünï");
}

// Each failing request sets code 2: a range of 3 units from offset 1 overruns "abc", an offset of
// 0xFFFFFFFF plus 2 wraps in 32-bit arithmetic and is still refused, a start of 4 lies beyond the
// length 3, the target is empty, the encoding value 7 is refused, and the source is null.
TEST(SdkTextTest, OutOfRangeAndInvalidRequestsReportAGeneralError) {
    const fmx::Text text = utf8Text("abc");
    fmx::Text target;
    uint16_t buffer[4] = {7, 7, 7, 7};
    const auto codeOf = [](auto call) {
        Record err;
        call(&err);
        return err.code();
    };
    EXPECT_EQ(codeOf([&](auto e) { FM_Text_GetUnicode(text.get(), buffer, 1, 3, e); }), 2);
    EXPECT_EQ(buffer[0], 7) << "a failed copy wrote into the buffer";
    EXPECT_EQ(codeOf([&](auto e) { FM_Text_GetUnicode(text.get(), buffer, 0xFFFFFFFF, 2, e); }), 2);
    EXPECT_EQ(codeOf([&](auto e) { FM_Text_SetText(target.get(), text.get(), 4, 1, e); }), 2);
    EXPECT_EQ(codeOf([&](auto e) { FM_Text_DeleteText(target.get(), 1, 1, e); }), 2);
    EXPECT_EQ(codeOf([&](auto e) { FM_Text_Assign(target.get(), "x", 7, e); }), 2);
    EXPECT_EQ(codeOf([&](auto e) { FM_Text_AssignUnicode(target.get(), nullptr, e); }), 2);

    // A call that succeeds clears a record that still holds an earlier code.
    Record reused;
    // Starts the record at 2 so the check shows a successful call resets the code to 0.
    reused.rec.code = 2;
    FM_Text_GetUnicode(text.get(), buffer, 0, 3, &reused);
    EXPECT_EQ(reused.code(), 0);
    EXPECT_EQ(buffer[2], u'c');
}

// Streams are indexed in the order added, JPEG 0 and FILE 1; AddFNAMData stores the name as UTF-8,
// and "naïve.txt" is 9 characters but 10 bytes.
TEST(SdkBinaryDataTest, StreamsAreReadByTypeAndRange) {
    fmx::BinaryData data;
    const fmx::QuadChar file('F', 'I', 'L', 'E'), jpeg('J', 'P', 'E', 'G'), pdf('P', 'D', 'F', ' ');
    const std::string bytes("0123456789", 10);
    fmx::call(FM_BinaryData_Add, data.get(), jpeg.get(), 3u, static_cast<const void*>("jpg"));
    fmx::call(FM_BinaryData_Add, data.get(), file.get(), 10u,
              static_cast<const void*>(bytes.data()));
    const fmx::Text name = utf8Text("naïve.txt");
    EXPECT_TRUE(fmx::call(FM_BinaryData_AddFNAMData, data.get(), name.get()));

    EXPECT_EQ(fmx::call(FM_BinaryData_GetIndex, data.get(), jpeg.get()), 0);
    EXPECT_EQ(fmx::call(FM_BinaryData_GetIndex, data.get(), file.get()), 1);
    EXPECT_EQ(fmx::call(FM_BinaryData_GetIndex, data.get(), pdf.get()), FMX_STREAM_NOT_FOUND);
    const fmx::QuadChar fnam('F', 'N', 'A', 'M');
    const int32_t nameIndex = fmx::call(FM_BinaryData_GetIndex, data.get(), fnam.get());
    EXPECT_EQ(fmx::call(FM_BinaryData_GetSize, data.get(), nameIndex), 10u);  // UTF-8 bytes

    char part[4] = {};
    // Four bytes from offset 6 of "0123456789" are "6789", and a successful read returns 0.
    EXPECT_EQ(fmx::call(FM_BinaryData_GetData, data.get(), 1, 6u, 4u, static_cast<void*>(part)), 0);
    EXPECT_EQ(std::string(part, 4), "6789");

    const struct {
        int32_t index;
        uint32_t offset, amount;
    } outside[] = {{1, 7u, 4u}, {1, 11u, 0u}, {1, 0xFFFFFFFFu, 2u}, {3, 0u, 0u}, {-1, 0u, 0u}};
    for (const auto& c : outside) {
        Record err;
        EXPECT_NE(FM_BinaryData_GetData(data.get(), c.index, c.offset, c.amount, part, &err), 0);
        EXPECT_EQ(err.code(), 2) << c.index << " " << c.offset << " " << c.amount;
    }
    Record sizeErr;
    // A bad index gives size 0 along with code 2.
    EXPECT_EQ(FM_BinaryData_GetSize(data.get(), 3, &sizeErr), 0u);
    EXPECT_EQ(sizeErr.code(), 2);
}

}  // namespace
