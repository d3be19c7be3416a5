// The plain and HTML bodies of a message, gathered from its tree of parts and
// read in each part's own charset.
#include <stdexcept>

#include "services/mail/mail_charset.h"
#include "tests/mail/mail_message_fixture.h"

namespace brisvane::testing {
namespace {

using Json = rest::Json;

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

struct Bodies {
    std::optional<std::string> plain;
    std::optional<std::string> html;
    std::optional<std::string> isHTML;
};

class MailBodyTest : public MessageTest {
protected:
    Bodies bodiesOf(const std::string& id) {
        const Message message = fetch(id);
        return {read(message, "body"), read(message, "htmlbody"), read(message, "isbodyhtml")};
    }
};

// A plain part, then a nested alternative, then a plain part that the walk
// never reaches: it follows the first part with parts of its own and stops.
TEST_F(MailBodyTest, TheWalkEntersTheFirstNestedMultipartAndStopsThere) {
    const std::string id = google_.gmail().addMessage(multipartMail(
        "mixed", {textSection("text/plain; charset=UTF-8", "First part. "),
                  nestedSection("alternative", "inner",
                                {textSection("text/plain; charset=UTF-8", "Nested plain."),
                                 textSection("text/html; charset=UTF-8", "<p>Nested</p>")}),
                  textSection("text/plain; charset=UTF-8", "Never read.")}));

    const Bodies bodies = bodiesOf(id);

    EXPECT_EQ(bodies.plain, "First part. Nested plain.");
    EXPECT_EQ(bodies.html, "<p>Nested</p>");
    EXPECT_EQ(bodies.isHTML, "true");
    expectClear(error());
}

TEST_F(MailBodyTest, ShapesOfRealMail) {
    struct Case {
        const char* messageId;
        const char* shape;
        std::string plain;
        std::string html;
        std::string isHTML;
    };
    const Case cases[] = {
        {"<demo-003@mail.example.com>", "single-part HTML", "",
         "<!DOCTYPE html>\r\n<html><head><style>p { color: #333; }</style></head><body>\r\n"
         "<h1>Spring reading list</h1>\r\n<p>Dear reader, our <b>spring list</b> is out &amp; "
         "every title is 20% off until Sunday.</p>\r\n<p><a "
         "href=\"https://cornerbooks.example/spring\">Browse the "
         "list</a></p>\r\n</body></html>\r\n",
         "true"},
        {"<demo-004@mail.example.com>", "alternative",
         // "=0A" in quoted-printable, then the line's own break.
         "Thank you for your payment of EUR 29.00 for the Team plan (January).\n\r\n"
         "Receipt number: NW-2025-0117",
         "<html><body><p>Thank you for your payment of <b>EUR 29.00</b> for the Team plan "
         "(January).</p><p>Receipt number: NW-2025-0117</p></body></html>",
         "true"},
        // The CSV and the text file are attachments: Gmail hands them out by
        // attachment id, without inline data.
        {"<demo-021@mail.example.com>", "mixed without HTML",
         "Numbers and notes from the sprint are attached.", "", "false"},
        {"<demo-025@mail.example.com>", "base64 UTF-8",
         "\u30b8\u30e7\u30fc\u30c0\u30f3\u3055\u3093\n\n\u304a\u898b\u7a4d\u3082\u308a\u3092"
         "\u6dfb\u4ed8\u306e\u901a\u308a\u304a\u9001\u308a\u3057\u307e\u3059\u3002\u3054\u78ba"
         "\u8a8d\u304f\u3060\u3055\u3044\u3002\n\n\u4f50\u85e4\n",
         "", "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const Bodies bodies = bodiesOf(demoMessage(c.messageId));
        EXPECT_EQ(bodies.plain, c.plain);
        EXPECT_EQ(bodies.html, c.html);
        EXPECT_EQ(bodies.isHTML, c.isHTML);
    }
}

// Each part is read in the charset its Content-Type names; a byte that does
// not belong to it becomes U+FFFD rather than failing the read.
TEST_F(MailBodyTest, EachPartIsReadInItsOwnCharset) {
    struct Case {
        const char* contentType;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"text/plain; charset=ISO-8859-1", "Caf\xe9 cr\xe8me \xbfs\xed?",
         "Caf\u00e9 cr\u00e8me \u00bfs\u00ed?"},
        {"text/plain; charset=\"iso-8859-1\"; format=flowed",
         "Gr\xfc\xdf"
         "e",
         "Gr\u00fc\u00dfe"},
        {"text/plain; charset=windows-1252", "\x93Quoted\x94 \x80 5 \x96 ok",
         "\u201cQuoted\u201d \u20ac 5 \u2013 ok"},
        {"text/plain; format=flowed; CHARSET=Windows-1252", "\x85", "\u2026"},
        {"text/plain; charset=UTF-8", "na\xc3\xafve", "na\u00efve"},
        {"text/plain; charset=UTF-8", "bad \xff byte",
         std::string("bad ") + kReplacement + " byte"},
        {"text/plain; charset=UTF-8", "cut \xc3", std::string("cut ") + kReplacement},
        // No charset, or one nobody knows: UTF-8.
        {"text/plain", "na\xc3\xafve \xe9", std::string("na\u00efve ") + kReplacement},
        {"text/plain; charset=x-no-such-charset", "na\xc3\xafve", "na\u00efve"},
        {"text/plain; charset=us-ascii", "plain \xe9", std::string("plain ") + kReplacement},
        {"text/html; charset=ISO-8859-15", "<p>\xa4</p>", "<p>\u20ac</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.contentType) + " / " + c.bytes);
        const Message message = fetch(google_.gmail().addMessage(textMail(c.contentType, c.bytes)));
        const bool html = std::string(c.contentType).starts_with("text/html");
        EXPECT_EQ(read(message, html ? "htmlbody" : "body"), c.text);
        expectClear(error());
    }
}

TEST_F(MailBodyTest, PartsOfDifferentCharsetsJoinAsOneText) {
    const std::string id = google_.gmail().addMessage(
        multipartMail("mixed", {textSection("text/plain; charset=ISO-8859-1", "Se\xf1or "),
                                textSection("text/plain; charset=windows-1252", "\x93hi\x94 "),
                                textSection("text/plain; charset=UTF-8", "\xe2\x9c\x93")}));

    EXPECT_EQ(bodiesOf(id).plain, "Se\u00f1or \u201chi\u201d \u2713");
}

TEST_F(MailBodyTest, LatinOneMailFromTheWildReadsAsText) {
    const Bodies eightBit = bodiesOf(demoMessage("<demo-008@mail.example.com>"));
    const Bodies quotedPrintable = bodiesOf(demoMessage("<demo-009@mail.example.com>"));

    EXPECT_EQ(eightBit.plain,
              "Hola Jordan,\r\n\r\n\u00bfPodemos mover la reuni\u00f3n del martes a las 11? La "
              "sala peque\u00f1a est\u00e1 ocupada.\r\n\r\nUn saludo,\r\nJos\u00e9\r\n");
    EXPECT_THAT(quotedPrintable.plain.value_or(""),
                ::testing::HasSubstr("Voici le r\u00e9sum\u00e9 de la r\u00e9union : budget "
                                     "valid\u00e9, prochaine \u00e9tape en f\u00e9vrier."));
}

// Gmail never sends a body that is not Base64, but a message built by hand
// may carry one: a single part then reads as no value, a part in the walk
// fails the read.
TEST_F(MailBodyTest, DataThatIsNotBase64) {
    const Json badPart = {{"mimeType", "text/plain"}, {"body", {{"data", "not base64!"}}}};
    const Json goodHtml = {{"mimeType", "text/html"},
                           {"body", {{"data", BVMail::base64Encode("<p>ok</p>")}}}};

    const Message single = messageOf(Json{{"payload", badPart}});
    EXPECT_EQ(read(single, "body"), std::nullopt);
    EXPECT_EQ(read(single, "htmlbody"), "");

    const Message multi = messageOf(
        Json{{"payload", {{"mimeType", "multipart/alternative"}, {"parts", {badPart, goodHtml}}}}});
    EXPECT_THROW(read(multi, "body"), std::runtime_error);
    // Only the parts of the wanted type are decoded.
    EXPECT_EQ(read(multi, "htmlbody"), "<p>ok</p>");
}

// Gmail's parts as it sends them: the walk's type test ignores case, the
// single part's does not.
TEST_F(MailBodyTest, TypeTestsOfTheSinglePartAndOfTheWalk) {
    const std::string data = BVMail::base64Encode("Shouted");
    const Json upperPlain = {{"mimeType", "TEXT/PLAIN"}, {"body", {{"data", data}}}};

    EXPECT_EQ(read(messageOf(Json{{"payload", upperPlain}}), "body"), "");
    EXPECT_EQ(read(messageOf(Json{{"payload", {{"parts", {upperPlain}}}}}), "body"), "Shouted");
    EXPECT_EQ(read(messageOf(Json{{"payload", {{"parts", Json::array()}}}}), "isbodyhtml"),
              "false");
}

TEST(MailCharsetParameterTest, FindsTheCharsetAmongTheParameters) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"text/plain; charset=UTF-8", "UTF-8"},
        {"text/plain;charset=\"ISO-8859-1\"", "ISO-8859-1"},
        {"text/plain; format=flowed; Charset = windows-1252 ; delsp=yes", "windows-1252"},
        {"text/plain; name=\"a;charset=b.txt\"; charset=koi8-r", "koi8-r"},
        {"text/plain; flowed; charset=utf-8", "utf-8"},
        {"text/plain", std::nullopt},
        {"text/plain; format=flowed", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [contentType, charset] : cases) {
        EXPECT_EQ(mail::charsetParameter(contentType), charset) << contentType;
    }
}

// Bytes on which ICU's SCSU decoder never returns (found by the fuzzer): a
// part naming SCSU is read as one of an unknown charset, UTF-8.
TEST(MailCharsetTest, APartInScsuIsReadAsUtf8AndTheReadingEnds) {
    const std::string bytes("s-\0\0\0$\v\0\xff\xff\nst \xff ayrbyte\xa2\xa2\xa2", 26);
    for (const char* charset : {"SCSU", "scsu/", "ibm-1212"}) {
        EXPECT_EQ(mail::charsetToUtf8(bytes, std::string(charset)),
                  mail::charsetToUtf8(bytes, std::nullopt))
            << charset;
    }
}

}  // namespace
}  // namespace brisvane::testing
