// The emulator's own reading of mail: codecs, MIME structure, dates and snippets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/fake_google/mail_date.h"
#include "testing/fake_google/mail_text.h"
#include "testing/fake_google/mailbox.h"
#include "testing/fake_google/mime_codec.h"
#include "testing/fake_google/mime_message.h"

namespace brisvane::fake {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

TEST(Base64, EncodesBothAlphabetsWithPadding) {
    // 0xFB 0xFF 0xBF gives the two digits that differ between the alphabets.
    EXPECT_EQ(base64Encode("\xFB\xFF\xBF"), "+/+/");
    EXPECT_EQ(webSafeBase64Encode("\xFB\xFF\xBF"), "-_-_");
    // Each group of four digits covers three input bytes, so "ab" fills two of them and is padded
    // with one "=", "a" fills one and is padded with two, and empty input gives empty output.
    EXPECT_EQ(webSafeBase64Encode("ab"), "YWI=");
    EXPECT_EQ(webSafeBase64Encode("a"), "YQ==");
    EXPECT_EQ(webSafeBase64Encode(""), "");
}

TEST(Base64, StrictDecodingRefusesForeignCharacters) {
    // The strict decoder takes digits of either alphabet in one call, so both spellings give back
    // the same three bytes.
    EXPECT_THAT(base64Decode("-_-_"), Optional(std::string("\xFB\xFF\xBF")));
    EXPECT_THAT(base64Decode("+/+/"), Optional(std::string("\xFB\xFF\xBF")));
    EXPECT_THAT(base64Decode("YWI"), Optional(std::string("ab")));  // padding may be left out
    // Strict decoding rejects any character outside the two alphabets, line breaks and blanks
    // included. It also rejects lengths no group can form: "YWI==" has one pad too many, and a
    // lone digit, padded or not, carries only six bits.
    EXPECT_EQ(base64Decode("YW\nI="), std::nullopt);
    EXPECT_EQ(base64Decode("YW I="), std::nullopt);
    EXPECT_EQ(base64Decode("YWI=="), std::nullopt);
    EXPECT_EQ(base64Decode("Y"), std::nullopt);
    EXPECT_EQ(base64Decode("Y==="), std::nullopt);
}

TEST(Base64, MimeBodiesSkipLineBreaks) {
    // Unlike the strict decoder, this one drops the CRLF after each line, so three lines of
    // encoded text join into one twelve-byte result.
    EXPECT_EQ(mimeBase64Decode("SGVs\r\nbG8s\r\nIHdvcmxk\r\n"), "Hello, world");
}

TEST(QuotedPrintable, DecodesEscapesAndSoftBreaks) {
    // "=E9" becomes one raw byte and "=3D" becomes an equals sign. An "=" at a line end, before
    // CRLF or before a bare LF, removes the break itself.
    EXPECT_EQ(quotedPrintableDecode("caf=E9 na=\r\nive=3D=\nyes"), "caf\xE9 naive=yes");
    EXPECT_EQ(quotedPrintableDecode("a = b"), "a = b");  // a lone "=" is kept
}

TEST(EncodedWords, DecodeToUtf8) {
    struct Case {
        const char* header;
        const char* text;
    };
    // Each row pairs a header as sent with the UTF-8 text expected after decoding. The lower-case
    // "utf-8" and "q" rows show that charset and encoding letters match without regard to case.
    const Case cases[] = {
        {"=?UTF-8?B?R3LDvMOfZQ==?=",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"=?ISO-8859-1?Q?Jos=E9_Garc=EDa?= <j@example.es>",
         "Jos\xC3\xA9 Garc\xC3\xAD"
         "a <j@example.es>"},
        {"=?utf-8?q?a?= =?utf-8?q?b?=", "ab"},  // blanks between encoded words go
        {"x =?utf-8?q?a?= y", "x a y"},         // blanks next to plain text stay
        {"=?UTF-8*en?Q?hi?=", "hi"},            // a language suffix
        {"=?broken", "=?broken"},
        {"plain text", "plain text"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeEncodedWords(c.header), c.text) << c.header;
}

TEST(Charsets, ConvertToUtf8AndKeepEveryByte) {
    // The result is UTF-8: a Latin-1 byte above 0x7F becomes a two-byte sequence, and the
    // windows-1252 row shows that its 0x80 is mapped by that charset's table rather than read as
    // Latin-1.
    EXPECT_EQ(charsetToUtf8("caf\xE9", "ISO-8859-1"), "caf\xC3\xA9");
    EXPECT_EQ(charsetToUtf8("\x80", "windows-1252"), "\xE2\x82\xAC");
    EXPECT_EQ(charsetToUtf8("caf\xE9", "utf-8"),
              "caf\xC3\xA9");  // not UTF-8 after all: read as Latin-1
    // An unknown charset name gets the same Latin-1 reading, so no input byte is dropped.
    EXPECT_EQ(charsetToUtf8("caf\xE9", "x-unknown"), "caf\xC3\xA9");
}

TEST(MimeMessage, ReadsHeadersUnfoldedAndDecoded) {
    const MimePart message = parseMimeMessage(
        "Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n and more\r\n"
        "X-Empty:\r\n"
        "From: A <a@example.com>\r\n"
        "\r\n"
        "Body\r\n");
    // There are three headers, not two Subject lines: the indented line continues the one above
    // and is joined to it, and X-Empty is kept with an empty value.
    ASSERT_EQ(message.headers.size(), 3u);
    EXPECT_EQ(message.headers[0].value,
              "Gr\xC3\xBC\xC3\x9F"
              "e and more");
    EXPECT_EQ(message.headers[1].value, "");
    // Header names are looked up without regard to case.
    EXPECT_THAT(message.header("from"), Optional(std::string("A <a@example.com>")));
    // With no Content-Type the part counts as text/plain, and a single-part message keeps its
    // body's final line break.
    EXPECT_EQ(message.mimeType, "text/plain");
    EXPECT_EQ(message.body, "Body\r\n");
}

// Uses bare LF line ends, one quoted and one unquoted boundary, and text before the first
// delimiter and after the closing one that must be dropped. The tree is a mixed root with three
// children: an alternative pair, a base64 attachment with an RFC 2231 file name, and inline text
// carrying a name parameter.
constexpr const char* kNested =
    "From: a@example.com\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\n"
    "\n"
    "preamble to ignore\n"
    "--outer\n"
    "Content-Type: multipart/alternative; boundary=inner\n"
    "\n"
    "--inner\n"
    "Content-Type: text/plain; charset=ISO-8859-1\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "caf=E9\n"
    "--inner\n"
    "Content-Type: text/html\n"
    "\n"
    "<p>caf&eacute;</p>\n"
    "--inner--\n"
    "--outer\n"
    "Content-Type: application/octet-stream\n"
    "Content-Disposition: attachment; filename*=UTF-8''na%C3%AFve%20plan.bin\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "AAEC\n"
    "/w==\n"
    "--outer\n"
    "Content-Type: text/plain; name=\"notes.txt\"\n"
    "Content-Disposition: inline\n"
    "\n"
    "inline notes\n"
    "--outer--\n"
    "epilogue to ignore\n";

TEST(MimeMessage, ReadsNestedMultipartIntoATree) {
    const MimePart message = parseMimeMessage(kNested);
    EXPECT_EQ(message.mimeType, "multipart/mixed");
    ASSERT_EQ(message.parts.size(), 3u);
    const MimePart& alternative = message.parts[0];
    ASSERT_EQ(alternative.parts.size(), 2u);
    // Charset names come back lower-cased.
    EXPECT_EQ(alternative.parts[0].charset, "iso-8859-1");
    EXPECT_EQ(alternative.parts[0].body, "caf\xE9");  // transfer encoding undone, charset kept
    // The line break before each delimiter belongs to the delimiter, so neither child body ends in
    // a newline, unlike the single-part body above.
    EXPECT_EQ(alternative.parts[1].body, "<p>caf&eacute;</p>");
    // The extended filename* value is percent-decoded in the charset it declares.
    EXPECT_EQ(message.parts[1].filename, "na\xC3\xAFve plan.bin");
    // The base64 body spans two lines, "AAEC" and "/w==", and decodes to four bytes. The explicit
    // length keeps the leading zero byte in the expected string.
    EXPECT_EQ(message.parts[1].body, std::string("\x00\x01\x02\xFF", 4));
    EXPECT_EQ(message.parts[2].filename, "notes.txt");
    EXPECT_EQ(message.parts[2].disposition, "inline");
}

TEST(MimeMessage, ReadsParametersInEveryFormMailersWrite) {
    struct Case {
        const char* form;
        const char* header;
        const char* filename;
    };
    // Each row is one Content-Disposition value paired with the file name expected once all of its
    // forms are combined.
    const Case cases[] = {
        {"sections, extended and plain",
         "attachment; filename*0*=UTF-8''Gr%C3%BC; filename*1*=%C3%9Fe; filename*2=\".txt\"",
         "Gr\xC3\xBC\xC3\x9F"
         "e.txt"},
        {"a character split between sections",
         "attachment; filename*0*=UTF-8''%E6%97; filename*1*=%A5.txt", "\xE6\x97\xA5.txt"},
        {"a plain section keeps its percent sign",
         "attachment; filename*0*=UTF-8''a%20b; filename*1=\"%41.txt\"", "a b%41.txt"},
        {"one extended value in another charset", "attachment; filename*=ISO-8859-1'fr'caf%E9.txt",
         "caf\xC3\xA9.txt"},
        {"the extended form wins, written first",
         "attachment; filename*=UTF-8''real.txt; filename=\"fallback.txt\"", "real.txt"},
        {"the extended form wins, written last",
         "attachment; filename=\"fallback.txt\"; filename*=UTF-8''real.txt", "real.txt"},
        {"encoded words in a quoted value, folded between them",
         "attachment; filename=\"=?UTF-8?B?5pel5pys?= =?UTF-8?B?6Kqe?=.txt\"",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"},
        // The words are decoded after the value is read: a quote or a ";"
        // inside them is part of the name.
        {"a quote and a semicolon inside encoded words",
         "attachment; filename=\"=?UTF-8?B?YSI7Yi50eHQ=?=\"; size=3", "a\";b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        // Sections are joined in number order before percent-decoding, so a three-byte character
        // split over two sections comes out whole. A section written without "*" is taken
        // literally, percent sign and all.
        const HeaderValue value = parseHeaderValue(c.header);
        EXPECT_EQ(value.value, "attachment");
        EXPECT_EQ(value.params.at("filename"), c.filename);
    }
    // A parameter that follows an extended section is still read on its own.
    EXPECT_EQ(parseHeaderValue("attachment; filename*0*=UTF-8''a; size=3").params.at("size"), "3");
}

TEST(MimeMessage, FoldedParametersAreReadFromTheValueAsSent) {
    // Each parameter is folded onto its own line. The extended sections spell the same name as the
    // quoted encoded word, so the two forms agree whichever one wins.
    const MimePart message = parseMimeMessage(
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\n"
        "Content-Type: text/plain;\r\n name=\"=?UTF-8?B?YSI7Yi50eHQ=?=\"\r\n"
        "Content-Disposition: attachment;\r\n filename=\"=?UTF-8?B?YSI7Yi50eHQ=?=\";\r\n"
        " filename*0*=UTF-8''a%22%3B;\r\n filename*1*=b.txt\r\n"
        "\r\n"
        "x\r\n"
        "--b--\r\n");
    ASSERT_EQ(message.parts.size(), 1u);
    EXPECT_EQ(message.parts[0].filename, "a\";b.txt");
    EXPECT_EQ(message.parts[0].disposition, "attachment");
    EXPECT_EQ(message.parts[0].mimeType, "text/plain");
    // The header as a reader shows it: unfolded, its encoded words decoded.
    EXPECT_THAT(message.parts[0].header("Content-Type"),
                Optional(std::string("text/plain; name=\"a\";b.txt\"")));
}

TEST(MimeMessage, AttachmentPartsAreLeavesWithFileNamesExceptInlineText) {
    const MimePart message = parseMimeMessage(kNested);
    // A multipart container is not an attachment, and neither is a text body part without a file
    // name.
    EXPECT_FALSE(isAttachmentPart(message));
    EXPECT_FALSE(isAttachmentPart(message.parts[0].parts[0]));
    EXPECT_TRUE(isAttachmentPart(message.parts[1]));
    // notes.txt has a file name but is inline text, so it is not counted.
    EXPECT_FALSE(isAttachmentPart(message.parts[2]));
}

TEST(MailText, BodyTextPrefersPlainAndConvertsTheCharset) {
    // kNested offers plain and HTML alternatives; the plain one wins, and its ISO-8859-1 byte
    // comes out as UTF-8.
    EXPECT_EQ(bodyText(parseMimeMessage(kNested)), "caf\xC3\xA9");
    const MimePart htmlOnly = parseMimeMessage(
        "Content-Type: text/html\n\n<html><head><style>p{}</style></head><body><p>A &amp; "
        "B&#33;</p></body></html>");
    // With only HTML, the style block and tags are dropped and "&#33;" turns into "!". The "&" in
    // the snippet comes out escaped again as "&amp;".
    EXPECT_EQ(makeSnippet(bodyText(htmlOnly)), "A &amp; B!");
}

TEST(MailText, SnippetCollapsesEscapesAndCutsAtTwoHundredCharacters) {
    // Runs of blanks and line breaks shrink to one space, the ends are trimmed, and the characters
    // ', <, >, " and & are written as entities.
    EXPECT_EQ(makeSnippet("  Tom's   <b>\n\n\"x\" & y  "),
              "Tom&#39;s &lt;b&gt; &quot;x&quot; &amp; y");
    std::string long_text;
    for (int i = 0; i < 300; ++i) long_text += "\xC3\xA9";  // é, two bytes each
    EXPECT_EQ(makeSnippet(long_text).size(), 400u);         // 200 characters, none split
}

TEST(MailDate, ReadsDateHeaders) {
    struct Case {
        const char* header;
        std::optional<int64_t> millis;
    };
    // Rows one and two give the same instant, so the weekday is optional. Row three has no seconds
    // and lands 37000 ms earlier. The PDT row, 03:52:37 at -0700, is 10:52:37 UTC, two hours after
    // row one's 08:52:37 UTC, so it is 7200000 ms later. The -0100 row reaches UTC midnight and
    // gives a negative count, 1461 whole days before the epoch. Day 32 is refused.
    const Case cases[] = {
        {"Tue, 1 Jul 2003 10:52:37 +0200", 1057049557000},
        {"1 Jul 2003 10:52:37 +0200", 1057049557000},
        {"Tue, 01 Jul 2003 08:52 GMT", 1057049520000},
        {"Tue, 1 Jul 2003 03:52:37 PDT (Pacific)", 1057056757000},
        {"Thu, 1 Jan 70 00:00:01 +0000", 1000},  // a two-digit 70 is 1970
        {"Fri, 31 Dec 1965 23:00:00 -0100", -126230400000},
        {"not a date", std::nullopt},
        {"Tue, 32 Jul 2003 10:52:37 +0200", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseMailDateMillis(c.header), c.millis) << c.header;
}

TEST(Mailbox, PartIdsNameThePartsDepthFirst) {
    // std::recursive_mutex can be neither copied nor moved, so the Mailbox refers to this one.
    // Declaring it first means it is destroyed after the mailbox.
    std::recursive_mutex mutex;
    Mailbox mailbox(mutex);
    const GmailMessage message = *mailbox.message(mailbox.addMessage(kNested));
    // Part ids count from zero at each level and are joined with dots: the empty id is the root,
    // "1" is its second child, and "0.1" is the second child of its first child.
    EXPECT_EQ(message.part("")->mimeType, "multipart/mixed");
    EXPECT_EQ(message.part("0.1")->mimeType, "text/html");
    EXPECT_EQ(message.part("1")->filename, "na\xC3\xAFve plan.bin");
    // The root has three children, so "3" is past the end; a non-numeric id finds nothing either.
    EXPECT_EQ(message.part("3"), nullptr);
    EXPECT_EQ(message.part("x"), nullptr);
    // Only the base64 part qualifies as an attachment, and the map's value is its part id.
    ASSERT_EQ(message.attachmentParts.size(), 1u);
    EXPECT_EQ(message.attachmentParts.begin()->second, "1");
}

TEST(Mailbox, RepliesJoinTheThreadTheyName) {
    std::recursive_mutex mutex;
    Mailbox mailbox(mutex);
    // Each new message gets INBOX. A message that names no known Message-ID starts a thread whose
    // id is its own message id.
    const std::string first = mailbox.addMessage("Message-ID: <a@x>\nSubject: hi\n\nhello");
    const std::string reply = mailbox.addMessage("Message-ID: <b@x>\nIn-Reply-To: <a@x>\n\nre");
    // References lists an unknown id and then <b@x>, which already sits in the first thread, so
    // this message joins that thread. A shared subject alone joins nothing.
    const std::string later = mailbox.addMessage("References: <zzz@x> <b@x>\n\nre re");
    const std::string other = mailbox.addMessage("Subject: hi\n\nunrelated");
    EXPECT_EQ(mailbox.message(reply)->threadId, first);
    EXPECT_EQ(mailbox.message(later)->threadId, first);
    EXPECT_EQ(mailbox.message(other)->threadId, other);
    EXPECT_THAT(mailbox.message(first)->labelIds, ElementsAre("INBOX"));
}

}  // namespace
}  // namespace brisvane::fake
