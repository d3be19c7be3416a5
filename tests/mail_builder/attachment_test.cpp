// Attachments: the three parallel lists, the content type a name gets, the
// parts they become in the message text, and the builder's initial state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "built_mail.h"
#include "platform/syslog/syslog.h"
#include "platform/text/base64.h"
#include "services/mail/qrv_mail_msg.h"

using brisvane::QRVMailMsg;
using brisvane::systemlog::SyslogCapture;
using mime_reader::Header;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A fixed byte pattern rather than text, so the base64 round trip covers arbitrary byte values.
// Because 37 is odd, any 256 consecutive offsets give each of the 256 byte values exactly once.
std::string bytesOf(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 37 + 11);
    return bytes;
}

// The three headers an attachment part is expected to carry, in order. The name goes into the
// quotes unescaped, so this helper fits only names that need no escaping.
std::vector<Header> attachmentHeaders(const std::string& type, const std::string& name) {
    return {{"Content-Type", type},
            {"Content-Transfer-Encoding", "base64"},
            {"Content-Disposition", "attachment; filename=\"" + name + "\""}};
}

}  // namespace

TEST(RawAttachments, EachIsAPartWithItsTypeNameAndContentAsGiven) {
    const std::string pdfBytes = bytesOf(100);
    const std::string pdf = brisvane::text::base64EncodeLines(pdfBytes);
    // 100 bytes encode to 34 groups of 4, which is 136 characters. In lines of 64 that makes 64 +
    // 64 + 8, with a CR LF between each pair of lines.
    ASSERT_EQ(pdf.size(), 64u + 2 + 64 + 2 + 8);  // three lines joined by CR LF
    const std::string jpg = brisvane::text::base64EncodeLines(bytesOf(10));

    auto msg = QRVMailMsg::init();
    msg->setBody("See attached.");
    // The content is handed over already base64-encoded, and the builder places it in the part as
    // given.
    EXPECT_TRUE(msg->addAttachment(pdf, "report.pdf"));
    EXPECT_TRUE(msg->addAttachment(jpg, "photo.JPG"));

    const BuiltMail mail = readBuiltMail(*msg);
    ASSERT_EQ(mail.parts.size(), 3u);
    EXPECT_EQ(mail.parts[0].body, "See attached.");
    // pdf is not in the type table, so it falls back to application/octet-stream. The upper-case
    // JPG is still looked up and gives image/jpg.
    EXPECT_EQ(mail.parts[1].headers, attachmentHeaders("application/octet-stream", "report.pdf"));
    EXPECT_EQ(mail.parts[2].headers, attachmentHeaders("image/jpg", "photo.JPG"));
    // Content, then two line ends: one ends the part, one opens the delimiter.
    EXPECT_EQ(mail.parts[1].body, withLfLineEnds(pdf) + "\n");
    // withLfLineEnds also fails the test on any bare CR or LF inside the attachment text.
    EXPECT_EQ(mail.parts[2].body, withLfLineEnds(jpg) + "\n");
    EXPECT_EQ(brisvane::text::base64DecodeLines(pdf), pdfBytes);
    // The line end that follows the closing delimiter.
    EXPECT_EQ(mail.epilogue, "\n");
}

// 3000 bytes encode to 4000 characters on one line, well over the 998-character mail line limit.
// The builder has to break them up: 4000 = 52 × 76 + 48.
TEST(RawAttachments, Base64OnOneLongLineIsBrokenIntoLinesOf76) {
    const std::string bytes = bytesOf(3000);
    const std::string oneLine = brisvane::text::base64Encode(bytes);
    ASSERT_GT(oneLine.size(), 998u);
    auto msg = QRVMailMsg::init();
    EXPECT_TRUE(msg->addAttachment(oneLine, "data.bin"));

    const BuiltMail mail = readBuiltMail(*msg);
    ASSERT_EQ(mail.parts.size(), 2u);
    const std::vector<std::string> lines = mime_reader::lines(mail.parts[1].body);
    ASSERT_GE(lines.size(), 2u);
    std::string joined;
    // The last two lines are left out of the length check, since the 48-character remainder is
    // shorter than 76. Joining every line must still give back the original text exactly.
    for (size_t i = 0; i + 2 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76u) << i;
    for (const std::string& line : lines) joined += line;
    EXPECT_EQ(joined, oneLine);
}

TEST(RawAttachments, FileNameIsQuotedSafely) {
    // Quotes and backslashes gain a backslash. A CR and an LF each become a space, so the name
    // cannot start a header line of its own, and the header-name check below would catch one.
    const std::pair<std::string, std::string> cases[] = {
        {R"(say "hi".txt)", R"(say \"hi\".txt)"},
        {R"(C:\temp\a.txt)", R"(C:\\temp\\a.txt)"},
        {R"(tricky\)", R"(tricky\\)"},
        {"evil\r\nX-Injected: 1.pdf", "evil  X-Injected: 1.pdf"},
    };
    for (const auto& [name, quoted] : cases) {
        SCOPED_TRACE(name);
        auto msg = QRVMailMsg::init();
        msg->addAttachment("QUJD", name);
        const BuiltMail mail = readBuiltMail(*msg);
        ASSERT_EQ(mail.parts.size(), 2u);
        EXPECT_THAT(
            mail.parts[1].headerNames(),
            ElementsAre("Content-Type", "Content-Transfer-Encoding", "Content-Disposition"));
        EXPECT_EQ(mail.parts[1].header("Content-Disposition"),
                  "attachment; filename=\"" + quoted + "\"");
        // Only the header is escaped; the stored name keeps its characters as given.
        EXPECT_EQ(msg->attachmentNames(), std::vector<std::string>{name});
    }
}

// Content that is absent throws invalid_argument. All three lists are left exactly as they were,
// so they keep the same length.
TEST(AddAttachment, AbsentContentUnderANewNameThrowsAndAddsNothing) {
    auto msg = QRVMailMsg::init();
    msg->addAttachment("QUJD", "first.txt");
    EXPECT_THROW(msg->addAttachment(std::nullopt, "second.txt"), std::invalid_argument);
    EXPECT_EQ(msg->attachments(), std::vector<std::string>{"QUJD"});
    EXPECT_EQ(msg->attachmentNames(), std::vector<std::string>{"first.txt"});
    EXPECT_EQ(msg->attachmentTypes(), std::vector<std::string>{"text/plain"});

    // Without any attachment yet, too.
    auto empty = QRVMailMsg::init();
    EXPECT_THROW(empty->addAttachment(std::nullopt, "x.txt"), std::invalid_argument);
    EXPECT_THAT(empty->attachmentNames(), IsEmpty());
    EXPECT_THAT(empty->attachments(), IsEmpty());
    EXPECT_THAT(empty->attachmentTypes(), IsEmpty());
}

// Every file given goes out, whatever the names already there; absent
// content adds nothing, under a taken name too.
TEST(AddAttachment, RepeatedNamesAreAddedAndAbsentContentAlwaysThrows) {
    // Names are not unique keys. Each call with content adds a new entry to every list and a new
    // part, in the order the calls were made.
    auto msg = QRVMailMsg::init();
    EXPECT_TRUE(msg->addAttachment("QUJD", "report.pdf"));
    EXPECT_TRUE(msg->addAttachment("REVG", "report.pdf"));
    EXPECT_THROW(msg->addAttachment(std::nullopt, "report.pdf"), std::invalid_argument);
    EXPECT_EQ(msg->attachments(), (std::vector<std::string>{"QUJD", "REVG"}));
    EXPECT_EQ(msg->attachmentNames(), (std::vector<std::string>{"report.pdf", "report.pdf"}));
    EXPECT_EQ(msg->attachmentTypes().size(), 2u);

    const BuiltMail mail = readBuiltMail(*msg);
    ASSERT_EQ(mail.parts.size(), 3u);
    EXPECT_EQ(mail.parts[1].body, "QUJD\n");
    EXPECT_EQ(mail.parts[2].body, "REVG\n");
}

TEST(AddAttachment, TypeComesFromTheExtensionOfTheLastPathComponent) {
    const std::pair<std::string, std::string> cases[] = {
        {"photo.JPG", "image/jpg"},
        {"image.jpeg", "image/jpeg"},
        {"folder/Data.XLSX", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"archive.tar.txt", "text/plain"},
        {"scan.tiff", "application/octet-stream"},
        {"report.pdf", "application/octet-stream"},
        {"README", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
        {"notes.txt/readme", "application/octet-stream"},
        {"/Users/me/list.csv", "text/csv"},
    };
    for (const auto& [name, type] : cases) {
        auto msg = QRVMailMsg::init();
        msg->addAttachment("QUJD", name);
        EXPECT_EQ(msg->attachmentTypes(), std::vector<std::string>{type}) << name;
    }
}

// The extension is logged as taken from the name: only the part after the last dot, with its case
// unchanged.
TEST(AddAttachment, WritesTheExtensionItLooksUpToTheSystemLog) {
    SyslogCapture log;
    auto msg = QRVMailMsg::init();
    msg->addAttachment("QUJD", "holiday.Photo.JPG");
    EXPECT_THAT(log.lines(), ElementsAre("JPG"));
}

// With three entries, index 3 and the largest uint64_t both lie past the end and change nothing. A
// valid index removes the same position from all three lists, so they stay aligned.
TEST(RemoveAttachment, RemovesOneEntryFromEachListAndIgnoresAnIndexOutside) {
    auto msg = QRVMailMsg::init();
    msg->addAttachment("QQ==", "a.txt");
    msg->addAttachment("Qg==", "b.png");
    msg->addAttachment("Qw==", "c.csv");

    msg->removeAttachment(3);
    msg->removeAttachment(std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(msg->attachmentNames().size(), 3u);

    msg->removeAttachment(1);
    EXPECT_THAT(msg->attachments(), ElementsAre("QQ==", "Qw=="));
    EXPECT_THAT(msg->attachmentNames(), ElementsAre("a.txt", "c.csv"));
    EXPECT_THAT(msg->attachmentTypes(), ElementsAre("text/plain", "text/csv"));

    // A removed name can be added again.
    EXPECT_TRUE(msg->addAttachment("Qg==", "b.png"));
    EXPECT_THAT(msg->attachmentNames(), ElementsAre("a.txt", "c.csv", "b.png"));

    auto empty = QRVMailMsg::init();
    empty->removeAttachment(0);
    EXPECT_THAT(empty->attachmentNames(), IsEmpty());
}

// Case is ignored, but the match must otherwise be exact. A trailing space or a leading dot
// misses, and so does tiff, since only tif is in the table.
TEST(DetermineFileContentType, AnswersFromTheTableWithoutRegardToCase) {
    const std::pair<std::string, std::string> cases[] = {
        {"ai", "application/postscript"},
        {"csv", "text/csv"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"eps", "application/postscript"},
        {"gif", "image/gif"},
        {"jpeg", "image/jpeg"},
        {"jpg", "image/jpg"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"png", "image/png"},
        {"rtf", "text/rtf"},
        {"tif", "image/tiff"},
        {"txt", "text/plain"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"xml", "text/xml"},
        {"JPG", "image/jpg"},
        {"Png", "image/png"},
        {"DOCX", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"", "application/octet-stream"},
        {"tiff", "application/octet-stream"},
        {"pdf", "application/octet-stream"},
        {"htm", "application/octet-stream"},
        {"html", "application/octet-stream"},
        {"zip", "application/octet-stream"},
        {"tx", "application/octet-stream"},
        {"txt ", "application/octet-stream"},
        {".txt", "application/octet-stream"},
    };
    for (const auto& [extension, type] : cases) {
        EXPECT_EQ(QRVMailMsg::determineFileContentType(extension), type) << '"' << extension << '"';
    }
}

// init gives empty addressing and text fields, a plain-text body, normal priority, MIME version 1
// and no attachments.
TEST(Init, SetsEveryFieldToItsStartingValue) {
    auto msg = QRVMailMsg::init();
    for (const std::string& text : {msg->body(), msg->htmlBody(), msg->bcc(), msg->cc(), msg->to(),
                                    msg->from(), msg->replyTo(), msg->sender(), msg->subject()}) {
        EXPECT_EQ(text, "");
    }
    EXPECT_EQ(msg->bodyFormat(), "Plain");
    EXPECT_FALSE(msg->isBodyHTML());
    EXPECT_EQ(msg->priority(), "Normal");
    EXPECT_EQ(msg->mimeVersion(), 1);
    EXPECT_THAT(msg->attachments(), IsEmpty());
    EXPECT_THAT(msg->attachmentNames(), IsEmpty());
    EXPECT_THAT(msg->attachmentTypes(), IsEmpty());
    // The boundary is 32 upper-case hex digits.
    EXPECT_TRUE(std::regex_match(msg->boundary(), std::regex("[0-9A-F]{32}"))) << msg->boundary();
    // A second init must draw a different boundary, so boundaries are not a fixed value.
    EXPECT_NE(QRVMailMsg::init()->boundary(), msg->boundary());
}

// Clearing only the types leaves one content and one name against zero types. raw refuses to build
// from lists of unequal length.
TEST(Raw, RefusesAttachmentListsOfDifferentLengths) {
    auto msg = QRVMailMsg::init();
    msg->addAttachment("QUJD", "a.txt");
    msg->setAttachmentTypes({});
    EXPECT_THROW(msg->raw(), std::logic_error);
}

TEST(Concurrency, EveryRawIsAWholeMessageWhileAnotherThreadEditsIt) {
    // The editor alternates the subject, adds .txt attachments, and on every third pass removes
    // the first one, which always exists since one was just added.
    auto msg = QRVMailMsg::init();
    std::atomic<bool> done = false;
    std::thread editor([&] {
        for (int i = 0; i < 200; ++i) {
            msg->setSubject(i % 2 ? "odd" : "even");
            msg->addAttachment(brisvane::text::base64EncodeLines(bytesOf(300)),
                               "file" + std::to_string(i) + ".txt");
            if (i % 3 == 0) msg->removeAttachment(0);
        }
        done = true;
    });
    // A failed check must not leave the editor thread unjoined, so the loop
    // only notes it.
    bool whole = true;
    int reads = 0;
    // Reading stops at the first torn message. Otherwise it goes on until the editor is done and
    // at least 20 reads have been made.
    while (whole && (!done || reads < 20)) {
        try {
            const BuiltMail mail = readBuiltMail(*msg);
            const std::string subject = mail.top.header("Subject").value_or("?");
            // An empty subject is allowed because a read can come before the first setSubject.
            whole = subject == "" || subject == "odd" || subject == "even";
            for (size_t i = 1; i < mail.parts.size(); ++i) {
                // Every attachment added is a .txt, so any other Content-Type means the parts were
                // read mid-edit.
                whole = whole && mail.parts[i].header("Content-Type") == "text/plain";
            }
        } catch (const std::exception&) {
            // A raw text the reader cannot parse also counts as a torn message.
            whole = false;
        }
        ++reads;
    }
    editor.join();
    EXPECT_TRUE(whole) << "after " << reads << " reads";
    // Removals happen at i = 0, 3, …, 198, which is 67 of the 200 additions. That leaves 133
    // attachments plus the body, 134 parts in all.
    EXPECT_EQ(readBuiltMail(*msg).parts.size(), 1u + msg->attachments().size());
}
