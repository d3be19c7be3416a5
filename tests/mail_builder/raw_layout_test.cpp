// The layout of the message text: the header block, the plain and the HTML
// body part, the values chosen anew at each call, and header values that
// carry line breaks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "built_mail.h"
#include "services/mail/qrv_mail_msg.h"

using brisvane::QRVMailMsg;
using mime_reader::Header;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

// Needs a whole match: angle brackets around groups of eight, four, four, four and twelve
// upper-case hex digits, then "@" and a domain of letters, digits, dots and hyphens.
const std::regex kMessageIdForm(
    "<[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}@[A-Za-z0-9.-]+>");
// Thirty-two upper-case hex digits; used for both the outer and the inner boundary.
const std::regex kBoundaryForm("[0-9A-F]{32}");

// Compared with == on whole vectors, so names, values, order and count must all match.
const std::vector<Header> kPlainPartHeaders = {
    {"Content-Type", "text/plain; charset=\"utf-8\""},
    {"Content-Transfer-Encoding", "QUOTED-PRINTABLE"},
    {"Content-Disposition", "inline"},
};

const std::vector<Header> kHtmlPartHeaders = {
    {"Content-Type", "text/html; charset=\"utf-8\""},
    {"Content-Transfer-Encoding", "QUOTED-PRINTABLE"},
    {"Content-Disposition", "inline"},
};

// The date and the Message-ID change at every call; the rest must not.
std::vector<Header> withStampsMasked(std::vector<Header> headers) {
    // Works on a copy and replaces values only, so the names and their positions are still
    // checked.
    for (Header& h : headers) {
        if (h.name == "Date" || h.name == "Message-ID") h.value = "<stamp>";
    }
    return headers;
}

// Built from msg.boundary() whether it is called before or after building, which relies on the
// outer boundary staying the same across builds.
std::string mixedContentType(const QRVMailMsg& msg) {
    return "multipart/mixed; boundary=\"" + msg.boundary() + "\"";
}

// The plain body holds "plain-only" so tests can check that it is left out once HTML is chosen.
std::shared_ptr<QRVMailMsg> htmlMail(std::string html) {
    auto msg = QRVMailMsg::init();
    msg->setIsBodyHTML(true);
    msg->setHtmlBody(std::move(html));
    msg->setBody("plain-only text");
    return msg;
}

// Throws through at() when the mail has no part, and through boundaryParameter when the part has
// no Content-Type.
std::string innerBoundaryOf(const BuiltMail& mail) {
    return mime_reader::boundaryParameter(mail.parts.at(0).header("Content-Type").value_or(""));
}

}  // namespace

TEST(RawHeaders, ComeInTheirFixedOrderWhateverOrderTheFieldsWereSet) {
    // The fields are set in an order unlike the one they are written in.
    auto msg = QRVMailMsg::init();
    msg->setSubject("Quarterly figures");
    msg->setBcc("audit@example.com");
    msg->setPriority("1");
    msg->setCc("carol@example.com, dave@example.com");
    msg->setReplyTo("replies@example.com");
    msg->setTo("bob@example.com");
    msg->setFrom("alice@example.com");
    // "marker" in this value and in the body format is what the final check looks for.
    msg->setSender("sender-marker@example.com");
    msg->setBodyFormat("bodyformat-marker");
    msg->setBody("Hello");

    const BuiltMail mail = readBuiltMail(*msg);
    const std::vector<Header> expected = {
        {"Date", "<stamp>"},
        {"From", "alice@example.com"},
        {"Reply-To", "replies@example.com"},
        {"To", "bob@example.com"},
        {"Cc", "carol@example.com, dave@example.com"},
        {"Bcc", "audit@example.com"},
        {"Message-ID", "<stamp>"},
        {"Subject", "Quarterly figures"},
        {"X-Priority", "1"},
        {"MIME-Version", "1.0"},
        {"Content-Type", mixedContentType(*msg)},
    };
    EXPECT_EQ(withStampsMasked(mail.top.headers), expected);
    // Sender and body format are kept on the object only.
    EXPECT_THAT(mail.raw, Not(HasSubstr("marker")));
}

TEST(RawHeaders, EmptyFieldsLeaveOutTheirLinesExceptToAndSubject) {
    auto msg = QRVMailMsg::init();
    // Nothing is set: To and Subject are written empty, X-Priority defaults to "Normal", and the
    // optional address headers are absent.
    const BuiltMail mail = readBuiltMail(*msg);
    const std::vector<Header> expected = {
        {"Date", "<stamp>"},
        {"To", ""},
        {"Message-ID", "<stamp>"},
        {"Subject", ""},
        {"X-Priority", "Normal"},
        {"MIME-Version", "1.0"},
        {"Content-Type", mixedContentType(*msg)},
    };
    EXPECT_EQ(withStampsMasked(mail.top.headers), expected);
    // In the sent form lines end in CRLF, and the empty To keeps its blank after the colon.
    EXPECT_THAT(mail.sent, HasSubstr("\r\nTo: \r\n"));
}

TEST(RawHeaders, MimeVersionIsWrittenAsMajorDotZero) {
    // The version is an integer written with ".0", zero included.
    const std::pair<int32_t, std::string> cases[] = {{1, "1.0"}, {10, "10.0"}, {0, "0.0"}};
    for (const auto& [version, written] : cases) {
        auto msg = QRVMailMsg::init();
        msg->setMimeVersion(version);
        EXPECT_EQ(readBuiltMail(*msg).top.header("MIME-Version"), written) << version;
    }
}

TEST(RawHeaders, LineBreaksAndNulInAFieldCannotStartAnotherHeader) {
    struct Case {
        std::string header;
        // A pointer to a setter taking a std::string, so one loop covers all seven fields.
        void (QRVMailMsg::*set)(std::string);
    };
    const Case cases[] = {
        {"From", &QRVMailMsg::setFrom},
        {"Reply-To", &QRVMailMsg::setReplyTo},
        {"To", &QRVMailMsg::setTo},
        {"Cc", &QRVMailMsg::setCc},
        {"Bcc", &QRVMailMsg::setBcc},
        {"Subject", &QRVMailMsg::setSubject},
        {"X-Priority", &QRVMailMsg::setPriority},
    };
    // The length 4 is needed: built from the literal alone, the string would end at the NUL.
    const std::string hostile = "Hi\r\nBcc: spy@example.com\nX-Evil: 1\r" + std::string("\0end", 4);
    // Each CR, LF and NUL becomes one blank: "\r\n" gives two, the lone "\n" one, and "1\r"
    // followed by NUL and "end" gives "1  end".
    const std::string flattened = "Hi  Bcc: spy@example.com X-Evil: 1  end";
    const std::vector<std::string> optional = {"From", "Reply-To", "Cc", "Bcc"};
    const std::vector<std::string> order = {"Date",       "From",         "Reply-To",    "To",
                                            "Cc",         "Bcc",          "Message-ID",  "Subject",
                                            "X-Priority", "MIME-Version", "Content-Type"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        auto msg = QRVMailMsg::init();
        (msg.get()->*c.set)(hostile);
        const BuiltMail mail = readBuiltMail(*msg);
        EXPECT_EQ(mail.top.header(c.header), flattened);
        std::vector<std::string> expectedNames;
        for (const std::string& name : order) {
            // Every mandatory name is expected, and of the optional ones only the header under
            // test, so an injected "Bcc:" would show as an extra name.
            if (std::ranges::find(optional, name) == optional.end() || name == c.header) {
                expectedNames.push_back(name);
            }
        }
        EXPECT_EQ(mail.top.headerNames(), expectedNames);
    }
}

TEST(RawBody, PlainMessageEndsWithTheBodyAndTheCloseDelimiter) {
    auto msg = QRVMailMsg::init();
    msg->setBody("Line one\nLine two");
    const BuiltMail mail = readBuiltMail(*msg);
    const std::string b = msg->boundary();
    // The "\n" after "Line two" is the line end before the close delimiter; the final "\n" after
    // "--b--" is in the top body because readEntity keeps everything after the header block.
    EXPECT_EQ(mail.top.body, "--" + b +
                                 "\n"
                                 "Content-Type: text/plain; charset=\"utf-8\"\n"
                                 "Content-Transfer-Encoding: QUOTED-PRINTABLE\n"
                                 "Content-Disposition: inline\n"
                                 "\n"
                                 "Line one\nLine two\n"
                                 "--" +
                                 b + "--\n");
}

TEST(RawBody, PlainBodyIsQuotedPrintableAndTheHtmlBodyIsLeftOut) {
    // Mixes UTF-8, a 300-character run, characters that need escapes and a CRLF.
    const std::string body =
        "Grüße aus 東京\n" + std::string(300, 'x') + " a=b_c! \"q\" 100%\r\nend";
    auto msg = QRVMailMsg::init();
    msg->setBody(body);
    // setIsBodyHTML(true) is never called, so this HTML body is ignored and only the plain part is
    // written.
    msg->setHtmlBody("<i>html-only text</i>");

    const BuiltMail mail = readBuiltMail(*msg);
    ASSERT_EQ(mail.parts.size(), 1u);
    EXPECT_EQ(mail.parts[0].headers, kPlainPartHeaders);
    for (const std::string& line : mime_reader::lines(mail.parts[0].body)) {
        EXPECT_LE(line.size(), 76u) << line;
        // Only bytes 1 to 126 pass; a byte of 0x80 or more fails whether char is signed or not.
        EXPECT_TRUE(std::ranges::all_of(line, [](char c) { return c > 0 && c < 0x7F; })) << line;
    }
    // The CRLF of the text is one line break, as the LF is.
    EXPECT_EQ(mime_reader::decodeQuotedPrintable(mail.parts[0].body),
              "Grüße aus 東京\n" + std::string(300, 'x') + " a=b_c! \"q\" 100%\nend");
    // Only the line feed after the close delimiter follows it.
    EXPECT_EQ(mail.epilogue, "\n");
    EXPECT_THAT(mail.raw, Not(HasSubstr("html-only")));
}

TEST(RawBody, FileMakerParagraphsAndEveryLineBreakBecomeOneCrlf) {
    // A lone "\r" breaks a line as "\n" does, and "\r\r" gives an empty line; the last CRLF of
    // each expected text is the line end before the delimiter.
    const std::pair<std::string, std::string> cases[] = {
        {"one\rtwo\rthree", "one\r\ntwo\r\nthree\r\n"},
        {"one\r\ntwo\nthree\r", "one\r\ntwo\r\nthree\r\n\r\n"},
        {"blank\r\rline", "blank\r\n\r\nline\r\n"},
    };
    for (const auto& [body, written] : cases) {
        auto msg = QRVMailMsg::init();
        msg->setBody(body);
        const BuiltMail mail = readBuiltMail(*msg);
        // The sent body is found by the first three characters of the input, and only a prefix as
        // long as the expected text is compared.
        const std::string sentBody = mail.sent.substr(mail.sent.find(body.substr(0, 3)));
        EXPECT_EQ(sentBody.substr(0, written.size()), written) << body;
    }
}

TEST(RawBody, HtmlBodyIsTheOnlyPartOfAnAlternativeWithItsOwnBoundary) {
    auto msg = htmlMail("<p class=\"x\">Caf_e 100%!</p>\r\n<br>");
    const BuiltMail mail = readBuiltMail(*msg);

    ASSERT_EQ(mail.parts.size(), 1u);
    // The alternative wrapper carries its Content-Type header and nothing else.
    ASSERT_EQ(mail.parts[0].headers.size(), 1u);
    const std::string inner = innerBoundaryOf(mail);
    EXPECT_EQ(mail.parts[0].header("Content-Type"),
              "multipart/alternative; boundary=\"" + inner + "\"");
    EXPECT_TRUE(std::regex_match(inner, kBoundaryForm)) << inner;
    // The inner boundary must differ from the outer one.
    EXPECT_NE(inner, msg->boundary());

    const mime_reader::Multipart alternative =
        mime_reader::splitMultipart(mail.parts[0].body, inner);
    ASSERT_EQ(alternative.parts.size(), 1u);
    // Nothing follows the inner close delimiter; the line feed after it belongs to the outer
    // delimiter.
    EXPECT_EQ(alternative.epilogue, "");
    const mime_reader::Entity html = mime_reader::readEntity(alternative.parts[0]);
    EXPECT_EQ(html.headers, kHtmlPartHeaders);
    // "=", '"', "_", "%" and "!" become =3D, =22, =5F, =25 and =21; the CR becomes =0D while the
    // LF stays the line break.
    EXPECT_EQ(html.body, "<p class=3D=22x=22>Caf=5Fe 100=25=21</p>=0D\n<br>");
    EXPECT_EQ(mail.epilogue, "\n");
    EXPECT_THAT(mail.raw, Not(HasSubstr("plain-only")));
}

TEST(RawBody, EmptyHtmlBodyStillWritesTheHtmlPartWithAnEmptyLine) {
    auto msg = htmlMail("");
    const BuiltMail mail = readBuiltMail(*msg);
    ASSERT_EQ(mail.parts.size(), 1u);
    const std::string inner = innerBoundaryOf(mail);
    // After the headers come the empty separator line and then the empty body's one line; the part
    // ends at "--inner--" because the next "\n" belongs to the outer delimiter.
    EXPECT_EQ(mail.parts[0].body, "--" + inner +
                                      "\n"
                                      "Content-Type: text/html; charset=\"utf-8\"\n"
                                      "Content-Transfer-Encoding: QUOTED-PRINTABLE\n"
                                      "Content-Disposition: inline\n"
                                      "\n"
                                      "\n"
                                      "--" +
                                      inner + "--");
    EXPECT_THAT(mail.raw, Not(HasSubstr("plain-only")));
}

TEST(RawStamps, TwoCallsShareTheOuterBoundaryButNotTheMessageIdOrInnerBoundary) {
    auto msg = htmlMail("<p>hi</p>");
    // Read before building; building must not change it.
    const std::string boundary = msg->boundary();
    const BuiltMail first = readBuiltMail(*msg);
    const BuiltMail second = readBuiltMail(*msg);

    EXPECT_TRUE(std::regex_match(boundary, kBoundaryForm)) << boundary;
    EXPECT_EQ(first.boundary, boundary);
    EXPECT_EQ(second.boundary, boundary);
    EXPECT_EQ(msg->boundary(), boundary);

    const std::string firstId = first.top.header("Message-ID").value_or("");
    const std::string secondId = second.top.header("Message-ID").value_or("");
    EXPECT_TRUE(std::regex_match(firstId, kMessageIdForm)) << firstId;
    EXPECT_TRUE(std::regex_match(secondId, kMessageIdForm)) << secondId;
    EXPECT_NE(firstId, secondId);

    // Each build draws a new inner boundary.
    EXPECT_NE(innerBoundaryOf(first), innerBoundaryOf(second));
}

TEST(FormatHtml, WritesQuotedPrintableKeepingTheFiveEscapes) {
    // An existing "%E9" or "%21" is escaped like any "%". Tab and "~" stay as they are, DEL, other
    // control characters and NUL become escapes, and each byte beyond ASCII is escaped on its own.
    const std::pair<std::string, std::string> cases[] = {
        {"a=b_c!", "a=3Db=5Fc=21"},
        {"100%", "100=25"},
        {"caf%E9", "caf=25E9"},
        {"<a href=\"x\">", "<a href=3D=22x=22>"},
        {"one\r\ntwo\nthree", "one=0D\ntwo\nthree"},
        {"%21 and !", "=2521 and =21"},
        {"<b>Grüße</b>\tplain", "<b>Gr=C3=BC=C3=9Fe</b>\tplain"},
        {"tilde~ and DEL\x7F", "tilde~ and DEL=7F"},
        {"bell\x07 nul" + std::string(1, '\0'), "bell=07 nul=00"},
        // A blank must not end a line: it would be lost in transport.
        {"ends with blank \nand tab\t\nlast ", "ends with blank=20\nand tab=09\nlast=20"},
        {"", ""},
    };
    for (const auto& [html, formatted] : cases) {
        auto msg = QRVMailMsg::init();
        msg->setHtmlBody(html);
        EXPECT_EQ(msg->formatHTML(), formatted) << html;
        // formatHTML leaves the stored body as it was set.
        EXPECT_EQ(msg->htmlBody(), html);
    }
}

TEST(FormatHtml, KeepsEveryLineWithin76CharactersAndDecodesToTheHtml) {
    // The "=" at column 71 becomes "=3D" where a soft break is due, so the escape must move whole
    // onto the next line.
    const std::string longLine = std::string(70, 'a') + "=b" + std::string(200, 'x');
    const std::string escapes = "Grüße " + std::string(40, '!') + " 東京 " + std::string(90, '%');
    // 76 characters fit on one line as they are; 77 need a soft break.
    const std::string exactly76(76, 'y');
    const std::string exactly77(77, 'z');
    for (const std::string& html :
         {longLine, escapes, exactly76, exactly77, longLine + "\n" + escapes + "\r\n"}) {
        auto msg = QRVMailMsg::init();
        msg->setHtmlBody(html);
        const std::string formatted = msg->formatHTML();
        for (const std::string& line : mime_reader::lines(formatted)) {
            EXPECT_LE(line.size(), 76u) << line;
            // A soft break is an "=" at the end, never inside an escape.
            EXPECT_FALSE(line.size() >= 2 && line[line.size() - 2] == '=') << line;
        }
        // The decoder drops each "=\n" soft break, so the result must equal the HTML byte for
        // byte.
        EXPECT_EQ(mime_reader::decodeQuotedPrintable(formatted), html);
    }
    auto fits = QRVMailMsg::init();
    fits->setHtmlBody(exactly76);
    EXPECT_EQ(fits->formatHTML(), exactly76);  // no soft break on a line that just fits
}

TEST(RawStamps, MessageIdTakesTheDomainOfTheSenderElseTheHostName) {
    // Zero-filled and read into one byte less than the buffer, so the name stays terminated.
    char name[256] = {};
    const bool named = gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' &&
                       std::regex_match(std::string(name), std::regex("[A-Za-z0-9.-]+"));
    // A host name with any other character, or no name at all, falls back to "localhost".
    const std::string host = named ? name : "localhost";
    // The domain comes from the address in angle brackets, not from an "@" in a quoted name. An
    // empty From, one without an address, or one with a blank in its domain falls back to the
    // host.
    const std::pair<std::string, std::string> cases[] = {
        {"Ann Smith <ann@mail.example.org>", "mail.example.org"},
        {"bob@example.com", "example.com"},
        {"\"a@b\" <carol@example.net>", "example.net"},
        {"", host},
        {"no address at all", host},
        {"bad <x@exa mple.com>", host},
    };
    for (const auto& [from, domain] : cases) {
        auto msg = QRVMailMsg::init();
        msg->setFrom(from);
        const std::string id = readBuiltMail(*msg).top.header("Message-ID").value_or("");
        EXPECT_TRUE(std::regex_match(id, kMessageIdForm)) << id;
        EXPECT_TRUE(id.ends_with("@" + domain + ">")) << from << " gave " << id;
    }
}
