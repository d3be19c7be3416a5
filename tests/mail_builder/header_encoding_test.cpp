// Header values beyond ASCII: written as UTF-8 encoded words that a mail
// reader decodes back to the text as set, display names alone in address
// lists, and folded so no line passes 78 characters; ASCII values folded but
// not encoded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "built_mail.h"
#include "platform/text/base64.h"
#include "platform/text/utf.h"
#include "services/mail/qrv_mail_msg.h"

using brisvane::QRVMailMsg;
using testing::HasSubstr;
using testing::Not;

namespace {

// Matches only the upper-case "=?UTF-8?B?" Base64 form, and its payload class excludes blanks and
// line feeds, so a match never spans a fold and any other form of encoded word goes uncounted by
// the helpers below.
const std::regex kEncodedWord(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)");

// Every encoded word in the text.
std::vector<std::string> encodedWordsIn(const std::string& text) {
    std::vector<std::string> words;
    // Matches come back in text order, each as the whole word from "=?" to "?=", not just the
    // captured payload.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kEncodedWord);
         it != std::sregex_iterator(); ++it) {
        words.push_back(it->str());
    }
    return words;
}

// The header lines of the raw text, folds counted as lines of their own.
std::vector<std::string> headerBlockLines(const std::string& raw) {
    // Covers only the top header block: the text is cut at the first empty line, or kept whole
    // when there is none, and each fold becomes a line of its own, so the limit is checked per
    // physical line.
    return mime_reader::lines(raw.substr(0, raw.find("\n\n")));
}

// Scans the raw text as a whole: top header lines against 78 characters, and every encoded word
// found anywhere in it against 75 characters and against holding whole UTF-8 characters.
void expectWellFormedWords(const std::string& raw) {
    for (const std::string& line : headerBlockLines(raw)) EXPECT_LE(line.size(), 78u) << line;
    for (const std::string& word : encodedWordsIn(raw)) {
        EXPECT_LE(word.size(), 75u) << word;
        // Each word holds whole characters: it decodes to UTF-8 on its own.
        const std::string payload = word.substr(10, word.size() - 12);
        // 10 is the length of "=?UTF-8?B?" and 12 adds the closing "?=", so a 30-character word
        // leaves an 18-character Base64 payload; decoding each word alone and finding valid UTF-8
        // shows no multi-byte character was split between two words.
        const auto bytes = brisvane::text::base64Decode(payload);
        ASSERT_TRUE(bytes) << word;
        EXPECT_TRUE(brisvane::text::isValidUtf8(*bytes)) << word;
    }
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

}  // namespace

TEST(HeaderEncoding, UnstructuredValuesBeyondAsciiBecomeWordsThatDecodeBack) {
    // Cases: non-ASCII at the start, blanks at both ends that must survive decoding, a long CJK
    // run and four-byte emoji that need several words, and a long ASCII lead with one accented
    // character at the very end.
    const std::string subjects[] = {
        "Grüße aus Köln",
        "  leading and trailing blanks ü  ",
        repeated("東京の会議 ", 20),
        "Emoji 🎉 party " + repeated("🎉", 30),
        "A long ASCII start before the one non-ASCII character at the very end: é",
    };
    for (const std::string& subject : subjects) {
        SCOPED_TRACE(subject);
        auto msg = QRVMailMsg::init();
        msg->setSubject(subject);
        // X-Priority is also set beyond ASCII, so it must be encoded the same way as Subject.
        msg->setPriority("Höchste");
        const BuiltMail mail = readBuiltMail(*msg);
        const std::string written = mail.top.header("Subject").value_or("");
        // The raw "ü" bytes may appear only inside Base64, never as written text.
        EXPECT_THAT(written, Not(HasSubstr("ü")));
        EXPECT_TRUE(brisvane::text::isValidUtf8(written));
        // Exact equality, so blanks at the ends and between words must come back unchanged.
        EXPECT_EQ(mime_reader::decodeEncodedWords(written), subject);
        EXPECT_EQ(mime_reader::decodeEncodedWords(mail.top.header("X-Priority").value_or("")),
                  "Höchste");
        expectWellFormedWords(mail.raw);
    }
}

TEST(HeaderEncoding, AsciiValuesAreFoldedAtTheirBlanksButNotEncoded) {
    // Twelve "plain words " make 144 characters ending in a blank, too long for one line.
    const std::string longSubject = repeated("plain words ", 12);
    auto msg = QRVMailMsg::init();
    msg->setSubject(longSubject);
    msg->setTo("Ann Smith <ann@example.com>, bob@example.com");
    const BuiltMail mail = readBuiltMail(*msg);
    std::string subject = mail.top.header("Subject").value_or("");
    EXPECT_NE(subject.find('\n'), std::string::npos);
    // A fold inserts only a line feed before a blank already in the value, so removing the line
    // feeds restores the value exactly.
    std::erase(subject, '\n');
    EXPECT_EQ(subject, longSubject);
    expectWellFormedWords(mail.raw);
    // A short address list fits on one line and is written unchanged.
    EXPECT_EQ(mail.top.header("To"), "Ann Smith <ann@example.com>, bob@example.com");
    // Pure ASCII must not produce an encoded word anywhere in the message.
    EXPECT_TRUE(encodedWordsIn(mail.raw).empty());
}

TEST(HeaderEncoding, AddressListsEncodeOnlyTheDisplayNames) {
    // keptAsWritten lists substrings that must appear literally in the written header, outside any
    // encoded word.
    struct Case {
        std::string list;
        std::string decoded;  // as a reader shows it
        std::vector<std::string> keptAsWritten;
    };
    // Covers a single named member, a mix where the missing blank after a comma is added, quoted
    // names holding commas that keep their quotes only when ASCII, and a bare non-ASCII address
    // that stays literal.
    const Case cases[] = {
        {"Jörg Müller <jm@example.com>", "Jörg Müller <jm@example.com>", {"<jm@example.com>"}},
        {"ann@example.com, Zoë <zoe@example.com>,Ann Smith <ann@x.example>",
         "ann@example.com, Zoë <zoe@example.com>, Ann Smith <ann@x.example>",
         {"ann@example.com,", "<zoe@example.com>", "Ann Smith <ann@x.example>"}},
        // A quoted name with a comma stays one member, its quotes dropped.
        {"\"Müller, Jörg\" <jm@example.com>, \"Smith, Ann\" <ann@example.com>",
         "Müller, Jörg <jm@example.com>, \"Smith, Ann\" <ann@example.com>",
         {"<jm@example.com>,", "\"Smith, Ann\" <ann@example.com>"}},
        // A bare address beyond ASCII has no display name to encode.
        {"jörg@bücher.example, Åsa <asa@example.com>",
         "jörg@bücher.example, Åsa <asa@example.com>",
         {"jörg@bücher.example,"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        auto msg = QRVMailMsg::init();
        msg->setFrom(c.list);
        msg->setReplyTo(c.list);
        msg->setTo(c.list);
        msg->setCc(c.list);
        msg->setBcc(c.list);
        const BuiltMail mail = readBuiltMail(*msg);
        for (const char* header : {"From", "Reply-To", "To", "Cc", "Bcc"}) {
            const std::string written = mail.top.header(header).value_or("");
            EXPECT_EQ(mime_reader::decodeEncodedWords(written), c.decoded) << header;
            for (const std::string& kept : c.keptAsWritten) {
                EXPECT_THAT(written, HasSubstr(kept)) << header;
            }
            // Each encoded word decodes to display-name text only; an "@" inside one would mean an
            // address was encoded, and value_or("@") makes an undecodable word fail as well.
            for (const std::string& word : encodedWordsIn(written)) {
                const auto bytes = brisvane::text::base64Decode(word.substr(10, word.size() - 12));
                EXPECT_EQ(bytes.value_or("@").find('@'), std::string::npos) << word;
            }
        }
        expectWellFormedWords(mail.raw);
    }
}

TEST(HeaderEncoding, LongListsAndLongNamesAreFoldedWithinTheLineLimit) {
    std::string list;
    std::string decoded;
    // Twelve members of about 40 characters each, all names beyond ASCII, joined with ", ", so the
    // To line must fold between members.
    for (int i = 0; i < 12; ++i) {
        const std::string member =
            "Ünal Çelik-Øster " + std::to_string(i) + " <u" + std::to_string(i) + "@example.com>";
        list += (i ? ", " : "") + member;
    }
    // The list is already in the form a reader shows, so it is its own expected decoding.
    decoded = list;
    // Fifteen "Дмитрий " make a 120-character display name that one encoded word cannot hold.
    const std::string longName = repeated("Дмитрий ", 15) + "<dmitri@example.com>";
    auto msg = QRVMailMsg::init();
    msg->setTo(list);
    msg->setCc(longName);
    const BuiltMail mail = readBuiltMail(*msg);
    EXPECT_EQ(mime_reader::decodeEncodedWords(mail.top.header("To").value_or("")), decoded);
    EXPECT_EQ(mime_reader::decodeEncodedWords(mail.top.header("Cc").value_or("")), longName);
    // A lower bound only, showing that both long headers were folded into many lines.
    EXPECT_GT(headerBlockLines(mail.raw).size(), 20u);  // folded, not one long line each
    expectWellFormedWords(mail.raw);
}

TEST(HeaderEncoding, LineBreaksAreFlattenedBeforeEncoding) {
    auto msg = QRVMailMsg::init();
    // The CR and the LF each become one blank, so "Bcc:" stays inside the subject text.
    msg->setSubject("Grüße\r\nBcc: spy@example.com");
    const BuiltMail mail = readBuiltMail(*msg);
    EXPECT_EQ(mime_reader::decodeEncodedWords(mail.top.header("Subject").value_or("")),
              "Grüße  Bcc: spy@example.com");
    // No header line named Bcc exists, so the text after the line break did not start one.
    EXPECT_EQ(mail.top.header("Bcc"), std::nullopt);
}
