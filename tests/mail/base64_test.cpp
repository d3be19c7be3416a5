// The web-safe Base64 that Gmail's raw messages, bodies and attachments use.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "services/mail/bv_mail.h"

namespace brisvane {
namespace {

struct Coded {
    std::string text;
    std::string webSafe;
};

const Coded kCoded[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"?>?", "Pz4_"},            // "/" in standard Base64
    {">>>", "Pj4-"},            // "+" in standard Base64
    {"\u00fc?~", "w7w_fg=="},   // padding kept beside a replaced "/"
    {"\u00e9>>?", "w6k-Pj8="},  // outside ASCII, with a "+"
    {"Gr\u00fc\u00dfe \U0001F600?", "R3LDvMOfZSDwn5iAPw=="},
};

TEST(MailBase64Test, EncodesWithTheWebSafeAlphabetAndPaddingAndDecodesBack) {
    for (const Coded& c : kCoded) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BVMail::base64Encode(c.text), c.webSafe);
        EXPECT_EQ(BVMail::base64Decode(c.webSafe), c.text);
    }
}

TEST(MailBase64Test, DecodingReadsTheStandardAlphabetToo) {
    EXPECT_EQ(BVMail::base64Decode("Pj4+"), ">>>");
    EXPECT_EQ(BVMail::base64Decode("Pz4/"), "?>?");
}

TEST(MailBase64Test, DecodingIsStrictAndRefusesBytesThatAreNotUtf8) {
    const char* const refused[] = {
        "Zg",        // padding missing
        "Zg=",       // padding cut short
        "Zg==\r\n",  // a line break
        "Zg==\n",    //
        "Z g==",     // a blank
        "Zg=*",      // outside the alphabet
        "Zg==Zm8=",  // padding in the middle
        "=Zg=",      //
        "_w==",      // the byte FF
        "7aCA",      // an encoded surrogate, ED A0 80
        "wA==",      // a lead byte with nothing after it
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(BVMail::base64Decode(text), std::nullopt);
    }
}

}  // namespace
}  // namespace brisvane
