// Long header values: every header line within 78 characters, folded at
// blanks (after the commas of an address list), a word no line can hold as
// encoded words, and a file name that needs it in the RFC 2231 form with
// encoded words beside it. The emulator's reader, as Gmail reads mail, must
// give back each value as it was set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "built_mail.h"
#include "services/mail/qrv_mail_msg.h"
#include "testing/fake_google/mime_message.h"

using brisvane::QRVMailMsg;
using brisvane::fake::parseHeaderValue;
using brisvane::fake::parseMimeMessage;
using testing::HasSubstr;
using testing::Not;

namespace {

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Words of one to twelve letters, `size` characters in all.
std::string wordsOf(size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) {
        if (!text.empty()) text += ' ';
        text += std::string(static_cast<size_t>(1 + i % 12), static_cast<char>('a' + i % 26));
    }
    text.resize(size);
    if (text.back() == ' ') text.back() = 'z';
    return text;
}

// The lines of the message's header blocks, the parts' included, as sent.
std::vector<std::string> headerLines(const std::string& raw) {
    std::vector<std::string> found;
    bool inHeaders = true;
    for (const std::string& line : mime_reader::lines(withLfLineEnds(raw))) {
        if (line.starts_with("--")) inHeaders = true;
        if (inHeaders) found.push_back(line);
        if (line.empty()) inHeaders = false;
    }
    return found;
}

void expectLinesWithin78(const std::string& raw) {
    for (const std::string& line : headerLines(raw)) EXPECT_LE(line.size(), 78u) << line;
}

// The lines of the message's first header of that name, folds included.
std::vector<std::string> linesOfHeader(const std::string& raw, const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& line : headerLines(raw)) {
        if (found.empty() ? line.starts_with(name + ": ") : line.starts_with(" ")) {
            found.push_back(line);
        } else if (!found.empty()) {
            break;
        }
    }
    return found;
}

// Without its blanks: how two forms of one address list compare.
std::string withoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

}  // namespace

TEST(HeaderFolding, UnstructuredValuesFoldWithinTheLineAndReadBackExactly) {
    struct Case {
        const char* name;
        std::string subject;
        bool onlyFolded;  // no encoded word: unfolding alone gives the value back
    };
    // Cases: long text of short words; tabs and runs of blanks that folding must keep; words too
    // long for any line; a blank between two such words, which must go inside a word because a
    // reader drops blanks between adjacent words; text that looks like encoded words and so must
    // be encoded itself; and a short value left alone.
    const Case cases[] = {
        {"2,000 characters of words", wordsOf(2000), true},
        {"tabs and runs of blanks", repeated("one\ttwo   three \t four ", 20) + "end", true},
        {"a word longer than a line", "before " + std::string(200, 'x') + " after " + wordsOf(100),
         false},
        {"2,000 characters without a blank", std::string(2000, 'a'), false},
        {"two long words: the blank between stays",
         std::string(100, 'a') + " " + std::string(100, 'b'), false},
        {"a long word after tabs, blanks after it", "x\t\t  " + std::string(90, 'y') + "   z",
         false},
        {"a run of 120 blanks", "a" + std::string(120, ' ') + "b", false},
        {"texts that read as encoded words", "Re: =?UTF-8?B?SGk=?= and x=?utf-8?q?y?=", false},
        {"a short value", "Quarterly numbers", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto msg = QRVMailMsg::init();
        msg->setSubject(c.subject);
        msg->setPriority(c.subject);
        // Built with raw() and read by parseMimeMessage, the fake reader, not by the mime_reader
        // helpers.
        const std::string raw = msg->raw();
        const brisvane::fake::MimePart read = parseMimeMessage(raw);
        EXPECT_EQ(read.header("Subject"), c.subject);
        EXPECT_EQ(read.header("X-Priority"), c.subject);
        if (c.onlyFolded) {
            // With no encoded word, rawHeader already equals the subject, so only folds were
            // added.
            EXPECT_EQ(read.rawHeader("Subject"), c.subject);
            EXPECT_THAT(raw, Not(HasSubstr("=?UTF-8?")));
        }
        expectLinesWithin78(raw);
    }
}

// A reader drops the blanks that open a value, so the fold may go there.
TEST(HeaderFolding, AValueOpeningWithABlankFoldsBeforeItsFirstWord) {
    // "Subject: " plus a blank plus 75 letters would make an 85-character line; folding before the
    // word leaves a 76-character continuation line.
    const std::string word(75, 'w');
    auto msg = QRVMailMsg::init();
    msg->setSubject(" " + word);
    const std::string raw = msg->raw();
    // The leading blank is not read back: the expected value is the word alone.
    EXPECT_EQ(parseMimeMessage(raw).header("Subject"), word);
    expectLinesWithin78(raw);
}

TEST(HeaderFolding, AddressListsFoldAfterTheirCommas) {
    std::vector<std::string> named;
    std::vector<std::string> bare;
    // Sixty members make both lists far longer than one line.
    for (int i = 0; i < 60; ++i) {
        named.push_back("Recipient " + std::to_string(i) + " <r" + std::to_string(i) +
                        "@example.com>");
        bare.push_back("r" + std::to_string(i) + "@example.com");
    }
    const auto joined = [](const std::vector<std::string>& list, const std::string& separator) {
        std::string text;
        for (const std::string& member : list) text += (text.empty() ? "" : separator) + member;
        return text;
    };
    struct Case {
        const char* name;
        std::string list;
        bool exact;             // read back as set, not merely with other blanks
        bool foldsAfterCommas;  // and nowhere else
    };
    // Lists with no blank after their commas, or with an empty member of 100 blanks, read back
    // with other blanks. Display names longer than a line, names holding an overlong word, and a
    // non-ASCII member may also fold inside a name.
    const Case cases[] = {
        {"60 named recipients", joined(named, ", "), true, true},
        {"60 bare addresses", joined(bare, ", "), true, true},
        {"no blanks after the commas", joined(bare, ","), false, true},
        {"a display name longer than a line",
         "ann@example.com, " + wordsOf(300) + " <long@example.com>, bob@example.com", true, false},
        {"a display name with a word no line holds",
         "ann@example.com, Dr " + std::string(100, 'q') + " <q@example.com>", true, false},
        {"a list beyond ASCII", joined(named, ", ") + ", Zoë <zoe@example.com>", true, false},
        {"an empty member of 100 blanks",
         joined(bare, ", ") + "," + std::string(100, ' ') + ",zed@example.com", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto msg = QRVMailMsg::init();
        msg->setTo(c.list);
        msg->setCc(c.list);
        const std::string raw = msg->raw();
        const brisvane::fake::MimePart read = parseMimeMessage(raw);
        for (const char* header : {"To", "Cc"}) {
            const std::string value = read.header(header).value_or("");
            if (c.exact) {
                EXPECT_EQ(value, c.list) << header;
            } else {
                EXPECT_EQ(withoutBlanks(value), withoutBlanks(c.list)) << header;
            }
        }
        expectLinesWithin78(raw);
        const std::vector<std::string> lines = linesOfHeader(raw, "To");
        // Every case is long enough that To takes more than one line.
        EXPECT_GT(lines.size(), 1u);
        if (c.foldsAfterCommas) {
            // Every line but the last must end right after a comma; i + 1 < size stops before the
            // last line.
            for (size_t i = 0; i + 1 < lines.size(); ++i) {
                EXPECT_TRUE(lines[i].ends_with(",")) << lines[i];
            }
        }
    }
}

TEST(HeaderFolding, FileNamesThatNeedItGoOutInBothForms) {
    struct Case {
        const char* name;
        std::string fileName;
        std::string readBack;
        bool extended;
    };
    const std::string japanese = repeated("日本語の報告書会議資", 8);  // 80 characters
    // extended means Content-Disposition carries filename* and Content-Type a name parameter;
    // otherwise the name goes out only as a quoted filename.
    const Case cases[] = {
        {"a short ASCII name", "report.pdf", "report.pdf", false},
        {"an ASCII name of 60 characters", wordsOf(56) + ".txt", wordsOf(56) + ".txt", false},
        {"80 Japanese characters", japanese, japanese, true},
        {"a short name beyond ASCII", "報告.pdf", "報告.pdf", true},
        {"300 ASCII characters without a blank", std::string(296, 'n') + ".csv",
         std::string(296, 'n') + ".csv", true},
        {"a name that reads as an encoded word", "=?UTF-8?B?SGk=?=.txt", "=?UTF-8?B?SGk=?=.txt",
         true},
        {"quotes and backslashes in a long name", repeated("say \"hi\" C:\\temp ", 5) + ".txt",
         repeated("say \"hi\" C:\\temp ", 5) + ".txt", true},
        {"line breaks in a name beyond ASCII", "Grüße\r\nBcc: spy.pdf", "Grüße  Bcc: spy.pdf",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto msg = QRVMailMsg::init();
        // The attachment content "QUJD" must read back as the body "ABC".
        msg->addAttachment("QUJD", c.fileName);
        const std::string raw = msg->raw();
        const brisvane::fake::MimePart read = parseMimeMessage(raw);
        // The attachment is read as the second of exactly two parts.
        ASSERT_EQ(read.parts.size(), 2u);
        const brisvane::fake::MimePart& part = read.parts[1];
        EXPECT_EQ(part.filename, c.readBack);
        EXPECT_EQ(part.body, "ABC");
        const std::string disposition = part.rawHeader("Content-Disposition").value_or("");
        // The parameters of Content-Type as the fake reader parses them, used to look for a name
        // parameter.
        const auto typeName = parseHeaderValue(part.rawHeader("Content-Type").value_or("")).params;
        if (!c.extended) {
            // A name that needs neither form must be the plain quoted parameter, with no name on
            // Content-Type.
            EXPECT_EQ(disposition, "attachment; filename=\"" + c.fileName + "\"");
            EXPECT_FALSE(typeName.contains("name"));
        } else {
            EXPECT_THAT(disposition, HasSubstr("filename*"));
            EXPECT_EQ(typeName.at("name"), c.readBack);
            // The quoted form alone, as a reader without RFC 2231 sees it.
            const size_t quoted = disposition.find(" filename=\"=?UTF-8?B?");
            ASSERT_NE(quoted, std::string::npos) << disposition;
            // The slice runs from the blank before filename= through the quote before the next
            // "\";", so only the quoted parameter is parsed again.
            const std::string plainOnly =
                disposition.substr(quoted, disposition.find("\";", quoted) + 1 - quoted);
            // Parsing "attachment;" plus that slice alone must give the same name, so readers that
            // ignore filename* still get it.
            EXPECT_EQ(parseHeaderValue("attachment;" + plainOnly).params.at("filename"), c.readBack)
                << plainOnly;
        }
        expectLinesWithin78(raw);
    }
}

// A content type is no text for encoded words, however long its line.
TEST(HeaderFolding, ContentTypesStayAsTheyAre) {
    // This type is 71 characters, so "Content-Type: " plus it passes 78.
    const std::string docx =
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    // Only the file name is set, one ASCII and one not, both ending in ".docx", and both must get
    // the same type.
    for (const std::string fileName : {"report.docx", "報告.docx"}) {
        SCOPED_TRACE(fileName);
        auto msg = QRVMailMsg::init();
        msg->addAttachment("QUJD", fileName);
        const brisvane::fake::MimePart read = parseMimeMessage(msg->raw());
        ASSERT_EQ(read.parts.size(), 2u);
        // The parsed type must be the whole string, neither broken up nor encoded.
        EXPECT_EQ(read.parts[1].mimeType, docx);
        EXPECT_EQ(read.parts[1].filename, fileName);
    }
}
