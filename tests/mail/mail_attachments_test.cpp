// The mail adapter's attachments: reading those of the message opened last
// (count, names, content IDs, content fetched and saved to a file), adding
// bytes or a file to a mail being composed, and where a given path leads.
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/files/files.h"
#include "platform/syslog/syslog.h"
#include "platform/text/base64.h"
#include "services/mail/attachment_path.h"
#include "tests/mail/mail_message_fixture.h"

namespace brisvane::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using MailRecord = BVMail::MailRecord;

// This is the request name under which the fake counts attachment downloads and injects faults for
// them.
constexpr char kDownload[] = "gmail.users.messages.attachments.get";
// This is the largest 32-bit index; it and the values just past it check that an int64 index is
// not narrowed.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Reads a whole file in binary mode; a missing file gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string bytesOf(size_t size) {
    std::string bytes(size, '\0');
    // Byte i is i*31+7 modulo 256, so index 0 gives 7 and index 8 gives 255. Because 31 is odd,
    // every 256 consecutive bytes hold each value once, so NUL and bytes outside ASCII are
    // covered.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    return bytes;
}

// A mixed mail whose attachments sit before, inside and after a nested part.
std::string nestedAttachmentsMail() {
    // Depth-first, the attachments are first.pdf, then inner.png inside the related part, then
    // notes.txt. The body and HTML parts carry no file name and are not counted, as the expected
    // count of 3 shows.
    return multipartMail(
        "mixed",
        {textSection("text/plain", "Body."),
         {"Content-Type: application/pdf\r\nContent-Disposition: attachment; "
          "filename=\"first.pdf\"\r\nContent-Transfer-Encoding: base64\r\n",
          "QUJD"},
         nestedSection("related", "rel",
                       {textSection("text/html", "<p>hi</p>"),
                        {"Content-Type: image/png\r\nContent-Disposition: inline; "
                         "filename=\"inner.png\"\r\nContent-ID: <inner@x>\r\n"
                         "Content-Transfer-Encoding: base64\r\n",
                         "iVBO"}}),
         // A file name on inline text: Gmail keeps the data in the part.
         {"Content-Type: text/plain\r\nContent-Disposition: inline; filename=\"notes.txt\"\r\n",
          "inline notes"}});
}

class MailAttachmentsTest : public MessageTest {
protected:
    // Opens the message as the record cursor does and answers it as the
    // engine would pass it.
    MailRecord open(const std::string& id) {
        // A failed open still yields a MailRecord (an empty one), so the test goes on after the
        // expectation fails.
        std::optional<Message> message = mail_->openRecord(id);
        EXPECT_TRUE(message) << "opening " << id;
        return message ? MailRecord(*message) : MailRecord();
    }

    // The decoded bytes of a part of a stored message, as the fixture holds them.
    std::string storedPartBytes(const std::string& id, size_t part) {
        // at() throws if the stored message has fewer parts, so a wrong part index fails loudly.
        return google_.gmail().message(id)->payload.parts.at(part).body;
    }

    // Files written by the tests go to the home folder.
    std::string folder() const { return files::homeFolder(); }
};

TEST_F(MailAttachmentsTest, NamesAndContentIdsFollowTheDepthFirstList) {
    const MailRecord record = open(google_.gmail().addMessage(nestedAttachmentsMail()));
    // Only parts with a file name count: three of the five leaf parts.
    EXPECT_EQ(mail_->getAttachmentCount(record), 3);
    const std::pair<const char*, const char*> expected[] = {
        {"first.pdf", ""}, {"inner.png", "<inner@x>"}, {"notes.txt", ""}};
    for (int64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mail_->getAttachmentName(record, i), expected[i].first);
        // The content ID comes back with its angle brackets. A part without one gives an empty
        // string, not an error.
        EXPECT_EQ(mail_->getAttachmentContentID(record, i), expected[i].second);
        expectClear(error());
    }
}

TEST_F(MailAttachmentsTest, AnIndexOutsideTheListIsOutOfBoundsNeverWrapped) {
    const MailRecord record = open(google_.gmail().addMessage(nestedAttachmentsMail()));
    std::optional<std::string> fileName;
    // 2^32 and 2^32 + 1 would be 0 and 1 if cut to 32 bits.
    const int64_t outside[] = {3,
                               -1,
                               kInt32Max,
                               kInt32Max + 1,
                               int64_t{1} << 32,
                               (int64_t{1} << 32) + 1,
                               std::numeric_limits<int64_t>::max(),
                               std::numeric_limits<int64_t>::min()};
    for (const int64_t index : outside) {
        SCOPED_TRACE(index);
        // Every indexed call answers its own error value and sets code -16007 with "Index out of
        // bounds.".
        EXPECT_EQ(mail_->getAttachmentName(record, index), "!!ERROR!!");
        expectError(error(), "Index out of bounds.", -16007);
        EXPECT_EQ(mail_->getAttachmentContentID(record, index), "!!ERROR!!");
        expectError(error(), "Index out of bounds.", -16007);
        EXPECT_EQ(mail_->getAttachmentData(record, index, fileName), std::nullopt);
        expectError(error(), "Index out of bounds.", -16007);
        EXPECT_FALSE(mail_->saveAttachmentToFile(record, folder() + "/x", index));
        expectError(error(), "Index out of bounds.", -16007);
    }
    // No refused call touches the out parameter.
    EXPECT_EQ(fileName, std::nullopt);
    // No download was attempted, because the bounds check comes before any request.
    EXPECT_EQ(google_.requestCount(kDownload), 0u);
}

// An empty list has no index inside it: every indexed operation is out of bounds.
TEST_F(MailAttachmentsTest, AMessageWithoutAttachmentsHasNoIndexToNameOrSave) {
    const MailRecord record = open(google_.gmail().addMessage(mailText("No files")));
    // A count of 0 is a valid answer here, not an error, so index 0 already lies outside the list.
    EXPECT_EQ(mail_->getAttachmentCount(record), 0);
    for (const int64_t index : {int64_t{0}, int64_t{5}, int64_t{-1}}) {
        SCOPED_TRACE(index);
        std::optional<std::string> fileName;
        EXPECT_EQ(mail_->getAttachmentName(record, index), "!!ERROR!!");
        expectError(error(), "Index out of bounds.", -16007);
        EXPECT_EQ(mail_->getAttachmentContentID(record, index), "!!ERROR!!");
        expectError(error(), "Index out of bounds.", -16007);
        EXPECT_EQ(mail_->getAttachmentData(record, index, fileName), std::nullopt);
        expectError(error(), "Index out of bounds.", -16007);
        EXPECT_FALSE(mail_->saveAttachmentToFile(record, folder() + "/x", index));
        expectError(error(), "Index out of bounds.", -16007);
        EXPECT_EQ(fileName, std::nullopt);
    }
}

TEST_F(MailAttachmentsTest, ContentIsFetchedAndSavedWithTheFixturesBytes) {
    // demoMessage gives the id of the stored demo message with that Message-ID.
    const std::string id = demoMessage("<demo-006@mail.example.com>");
    const MailRecord record = open(id);
    // Each name is paired with the index of its part in payload.parts, where the fixture keeps the
    // decoded bytes.
    const std::pair<const char*, size_t> attachments[] = {{"brisvane-logo.png", 1},
                                                          {"plan-q2.pdf", 2}};
    for (int64_t i = 0; i < 2; ++i) {
        const auto& [name, part] = attachments[i];
        SCOPED_TRACE(name);
        const std::string fixture = storedPartBytes(id, part);
        ASSERT_FALSE(fixture.empty());
        std::optional<std::string> fileName;
        // The data must equal the fixture's decoded bytes, and the call also fills in the file
        // name.
        EXPECT_EQ(mail_->getAttachmentData(record, i, fileName), fixture);
        EXPECT_EQ(fileName, name);

        const std::string path = folder() + "/" + name;
        // The save replaces an older file already at the path.
        files::writeFileAtomically(path, std::string_view("an older file of that name"));
        EXPECT_TRUE(mail_->saveAttachmentToFile(record, path, i));
        expectClear(error());
        EXPECT_EQ(fileText(path), fixture);
    }
    // Two reads and two saves each make their own download, which gives 4.
    EXPECT_EQ(google_.requestCount(kDownload), 4u);  // nothing is cached
}

TEST_F(MailAttachmentsTest, InlineContentHasNoAttachmentIdToFetch) {
    const MailRecord record = open(google_.gmail().addMessage(nestedAttachmentsMail()));
    std::optional<std::string> fileName;
    // The inline part has a name but no attachment id. It yields no data, yet fileName is set, and
    // the save fails with no error, no request and no file.
    EXPECT_EQ(mail_->getAttachmentData(record, 2, fileName), std::nullopt);
    EXPECT_EQ(fileName, "notes.txt");
    EXPECT_FALSE(mail_->saveAttachmentToFile(record, folder() + "/notes.txt", 2));
    expectClear(error());
    EXPECT_EQ(google_.requestCount(kDownload), 0u);
    EXPECT_FALSE(fs::exists(folder() + "/notes.txt"));
}

TEST_F(MailAttachmentsTest, AFailedOrUnansweredDownloadAnswersNothingAndWritesNothing) {
    const MailRecord record = open(google_.gmail().addMessage(nestedAttachmentsMail()));
    const std::string path = folder() + "/first.pdf";
    struct Case {
        const char* what;
        fake::Fault fault;
        std::string message;
        int32_t code;
    };
    // A service error reports its status and text. The timeout and the two undecodable answers
    // leave the error at "Success" with code 0.
    const Case cases[] = {
        {"service error", fake::Fault::httpStatus(404, "Requested entity was not found."),
         "Requested entity was not found.", 404},
        {"no answer within the wait", fake::Fault::unanswered(), "Success", 0},
        // Not Base64 as the standard decoder reads it: unpadded, a line break.
        {"unpadded data", fake::Fault::body(R"({"size": 2, "data": "QUI"})"), "Success", 0},
        {"data with a line break", fake::Fault::body(R"({"data": "QUJD\nQUJD"})"), "Success", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        google_.injectFault(kDownload, c.fault, 2);
        std::optional<std::string> fileName;
        EXPECT_EQ(mail_->getAttachmentData(record, 0, fileName), std::nullopt);
        EXPECT_EQ(fileName, "first.pdf");  // set before the download
        EXPECT_EQ(error().Message(), c.message);
        EXPECT_EQ(error().Code(), c.code);
        // The save downloads again. For the service error and the timeout it reports the same
        // message as the read.
        EXPECT_FALSE(mail_->saveAttachmentToFile(record, path, 0));
        // The save reports data it cannot read as code 0 with no texts.
        const bool undecodable = std::string(c.what).find("data") != std::string::npos;
        EXPECT_EQ(error().Message(), undecodable ? "" : c.message);
        EXPECT_EQ(error().Code(), c.code);
        // No case leaves a file at the path.
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST_F(MailAttachmentsTest, AFailedWriteReportsThePlatformsError) {
    const MailRecord record = open(google_.gmail().addMessage(nestedAttachmentsMail()));
    // The folder "missing" does not exist, so the write fails, and the error names the path and
    // carries a nonzero platform code.
    EXPECT_FALSE(mail_->saveAttachmentToFile(record, folder() + "/missing/first.pdf", 0));
    EXPECT_THAT(error().Message(), HasSubstr("missing/first.pdf"));
    EXPECT_NE(error().Code(), 0);
    // No path at all is a misuse, so it raises instead of reporting an error.
    EXPECT_THROW(mail_->saveAttachmentToFile(record, std::nullopt, 0), std::invalid_argument);
}

TEST_F(MailAttachmentsTest, AFailedOpenOfAnotherMessageKeepsTheListOfTheFirst) {
    const MailRecord record = open(google_.gmail().addMessage(nestedAttachmentsMail()));
    // Every fetch of a message fails with status 500 while this fault is in place.
    google_.injectFault("gmail.users.messages.get", fake::Fault::httpStatus(500, "Backend Error"),
                        5);
    EXPECT_FALSE(mail_->openRecord(google_.gmail().addMessage(mailText("Other"))));
    google_.clearFaults();
    // The record of the first message still answers from its list after the other open failed.
    EXPECT_EQ(mail_->getAttachmentCount(record), 3);
    EXPECT_EQ(mail_->getAttachmentName(record, 1), "inner.png");
}

TEST_F(MailAttachmentsTest, FetchingContentForAMailBeingComposedRaises) {
    open(google_.gmail().addMessage(nestedAttachmentsMail()));
    // This is a newly built mail, not an opened one.
    const MailRecord composing = QRVMailMsg::init();
    std::optional<std::string> fileName;
    // Index 0 lies inside the three-entry list of the message opened just before, so the call gets
    // past the bounds check to the composing mail and raises.
    EXPECT_THROW(mail_->getAttachmentData(composing, 0, fileName), std::invalid_argument);
    // The list and the index are judged first.
    EXPECT_EQ(mail_->getAttachmentData(composing, 7, fileName), std::nullopt);
    expectError(error(), "Index out of bounds.", -16007);
}

TEST_F(MailAttachmentsTest, WithoutAServiceEveryOperationFailsWithItsValue) {
    const MailRecord record = open(google_.gmail().addMessage(nestedAttachmentsMail()));
    const MailRecord composing = QRVMailMsg::init();
    // With the service gone, every call fails with -16003 and its own error value, whether on the
    // opened record or on the composing mail.
    mail_->setService(nullptr, "me");
    std::optional<std::string> fileName;
    const auto expectNoService = [&] {
        expectError(error(), "Google service handler is invalid or system not authenticated.",
                    -16003);
    };
    // The count's error value is -1.
    EXPECT_EQ(mail_->getAttachmentCount(record), -1);
    expectNoService();
    EXPECT_EQ(mail_->getAttachmentName(record, 0), "!!ERROR!!");
    expectNoService();
    EXPECT_EQ(mail_->getAttachmentContentID(record, 0), "!!ERROR!!");
    expectNoService();
    EXPECT_EQ(mail_->getAttachmentData(record, 0, fileName), std::nullopt);
    expectNoService();
    EXPECT_FALSE(mail_->saveAttachmentToFile(record, folder() + "/x", 0));
    expectNoService();
    // Both add overloads are refused too, not only the reads.
    EXPECT_FALSE(mail_->addAttachment(composing, std::string("abc"), "a.txt", false));
    expectNoService();
    EXPECT_FALSE(mail_->addAttachment(composing, std::optional<std::string>("/etc/hostname"),
                                      std::optional<std::string>("h.txt")));
    expectNoService();
}

class MailAddAttachmentTest : public MailAttachmentsTest {
protected:
    // composed_ is declared before composing, so it exists when composing wraps it. The tests then
    // read its attachment lists directly.
    std::shared_ptr<QRVMailMsg> composed_ = QRVMailMsg::init();
    MailRecord composing{composed_};

    // addBytes goes through the byte overload of addAttachment; addFile below uses the path
    // overload.
    bool addBytes(const std::optional<std::string>& bytes, const std::optional<std::string>& name) {
        return mail_->addAttachment(composing, bytes, name, true);
    }
    bool addFile(const std::optional<std::string>& path, const std::optional<std::string>& name) {
        return mail_->addAttachment(composing, path, name);
    }

    // Writes the bytes atomically into the home folder and answers the path.
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string path = folder() + "/" + name;
        files::writeFileAtomically(path, std::string_view(bytes));
        return path;
    }
};

TEST_F(MailAddAttachmentTest, BytesAreHeldAsBase64InLinesOf64) {
    const std::string bytes = bytesOf(100);
    EXPECT_TRUE(addBytes(bytes, "report.csv"));
    expectClear(error());
    const std::string held = composed_->attachments().at(0);
    // 100 bytes make 136 Base64 characters, broken after each 64 by CRLF: 64 + 2 + 64 + 2 + 8 =
    // 140, with no break at the end.
    EXPECT_EQ(held.size(), 136u + 4);
    // The breaks sit at offsets 64 and 130.
    EXPECT_EQ(held.substr(64, 2), "\r\n");
    EXPECT_EQ(held.substr(130, 2), "\r\n");
    EXPECT_EQ(text::base64DecodeLines(held), bytes);
    EXPECT_THAT(composed_->attachmentNames(), ElementsAre("report.csv"));
    // The type follows the extension of the given name.
    EXPECT_THAT(composed_->attachmentTypes(), ElementsAre("text/csv"));

    // A second add under the same name goes beside the first.
    EXPECT_TRUE(addBytes(std::string("other"), "report.csv"));
    // Duplicate names are kept side by side, not merged.
    EXPECT_THAT(composed_->attachmentNames(), ElementsAre("report.csv", "report.csv"));
    EXPECT_EQ(text::base64DecodeLines(composed_->attachments().at(1)), "other");
}

TEST_F(MailAddAttachmentTest, NoBytesOrNoNameIsRefusedWithLogLinesThatHoldNoContent) {
    struct Case {
        std::optional<std::string> bytes;
        std::optional<std::string> name;
        std::vector<std::string> lines;
    };
    // Both byte strings are 11 bytes long, and the log gives only that count, never the bytes. A
    // missing value logs as (null), while an empty name logs as nothing.
    const Case cases[] = {
        {std::nullopt,
         "a.txt",
         {"ERROR: Path is not valid, cannot attach!", "Data Stream: (null)", "Filename: a.txt"}},
        {std::string("plain words"),
         "",
         {"ERROR: Attachment file name cannot be empty or nil, cannot attach!",
          "Data Stream: 11 bytes", "Filename: "}},
        {std::string("\xff\xfe not text"),
         std::nullopt,
         {"ERROR: Attachment file name cannot be empty or nil, cannot attach!",
          "Data Stream: 11 bytes", "Filename: (null)"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own capture, so its lines are checked on their own.
        systemlog::SyslogCapture log;
        EXPECT_FALSE(addBytes(c.bytes, c.name));
        // Refusals set no error and show only in the return value and the log.
        expectClear(error());
        EXPECT_EQ(log.lines(), c.lines);
    }
    EXPECT_THAT(composed_->attachments(), IsEmpty());
}

TEST_F(MailAddAttachmentTest, AFileIsReadWholeAndAddedUnderTheGivenName) {
    const std::string bytes = bytesOf(5000);
    // The type comes from the given name, not from the file's own name, and ".XLSX" in capitals
    // still maps to the spreadsheet type.
    EXPECT_TRUE(addFile(writeFile("data.bin", bytes), "Figures.XLSX"));
    expectClear(error());
    EXPECT_EQ(text::base64DecodeLines(composed_->attachments().at(0)), bytes);
    EXPECT_THAT(composed_->attachmentTypes(),
                ElementsAre("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
}

TEST_F(MailAddAttachmentTest, AFileThatCannotBeReadRaisesWhateverTheMailHolds) {
    const std::string tooLarge = folder() + "/large.bin";
    {
        std::ofstream(tooLarge).close();
        // (64 << 20) + 1 is 67108865 bytes, one byte over 64 MiB.
        fs::resize_file(tooLarge, (64u << 20) + 1);  // sparse: no disk is spent
    }
    // A folder cannot be read as a file either.
    fs::create_directories(folder() + "/a-folder");
    for (const std::string& path : {folder() + "/missing.pdf", tooLarge, folder() + "/a-folder"}) {
        SCOPED_TRACE(path);
        // A runtime_error must be raised, and its text must name the path.
        try {
            addFile(path, "x.pdf");
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& raised) {
            EXPECT_THAT(raised.what(), HasSubstr(path));
        }
    }
    EXPECT_THAT(composed_->attachments(), IsEmpty());
    // An empty path is a misuse and raises invalid_argument, not a read failure.
    EXPECT_THROW(addFile("", "x.pdf"), std::invalid_argument);

    // A name the mail holds already: the new file is read all the same.
    ASSERT_TRUE(addFile(writeFile("x.pdf", "PDF"), "x.pdf"));
    // With x.pdf already held, the same paths still raise, so a read failure is not hidden behind
    // the taken name.
    for (const std::string& path : {folder() + "/missing.pdf", tooLarge, folder() + "/a-folder"}) {
        SCOPED_TRACE(path + ", under a taken name");
        EXPECT_THROW(addFile(path, "x.pdf"), std::runtime_error);
    }
    EXPECT_THROW(addFile("", "x.pdf"), std::invalid_argument);
    // A second file under the taken name is added beside the first, in call order.
    EXPECT_TRUE(addFile(writeFile("y.pdf", "PDF 2"), "x.pdf"));
    ASSERT_EQ(composed_->attachments().size(), 2u);
    EXPECT_EQ(text::base64DecodeLines(composed_->attachments().at(0)), "PDF");
    EXPECT_EQ(text::base64DecodeLines(composed_->attachments().at(1)), "PDF 2");
}

TEST_F(MailAddAttachmentTest, NoPathOrNoNameIsRefusedWithOnlySystemLogLines) {
    systemlog::SyslogCapture log;
    EXPECT_FALSE(addFile(std::nullopt, "a.txt"));
    // The name is checked even when the path is a readable file.
    EXPECT_FALSE(addFile("/etc/hostname", ""));
    expectClear(error());
    // The path overload logs "Path:" where the byte overload logs "Data Stream:".
    EXPECT_THAT(
        log.lines(),
        ElementsAre("ERROR: Path is not valid, cannot attach!", "Path: (null)", "Filename: a.txt",
                    "ERROR: Attachment file name cannot be empty or nil, cannot attach!",
                    "Path: /etc/hostname", "Filename: "));
    EXPECT_THAT(composed_->attachments(), IsEmpty());
}

TEST_F(MailAddAttachmentTest, AnOpenedMessageTakesNoAttachments) {
    const MailRecord opened = open(google_.gmail().addMessage(mailText("Opened")));
    // An opened message takes no additions, so both overloads raise invalid_argument.
    EXPECT_THROW(mail_->addAttachment(opened, std::string("abc"), "a.txt", false),
                 std::invalid_argument);
    EXPECT_THROW(mail_->addAttachment(opened, std::optional<std::string>(writeFile("a.txt", "a")),
                                      std::optional<std::string>("a.txt")),
                 std::invalid_argument);
}

TEST(AttachmentFileLocation, FollowsTheVolumesRuleOnMacOSAndTakesPathsAsGivenOnLinux) {
    using mail::PathPlatform;
    struct Case {
        const char* path;
        const char* macOS;
        const char* linux;
    };
    // On macOS a path gains a leading slash if it lacks one and then the /Volumes prefix, unless
    // "/Volumes" already appears in it (case counts). On Linux the path comes back as given.
    const Case cases[] = {
        {"/Data/x.pdf", "/Volumes/Data/x.pdf", "/Data/x.pdf"},
        // From the root folder, never from the current one.
        {"Data/x.pdf", "/Volumes/Data/x.pdf", "Data/x.pdf"},
        {"Macintosh HD/Users/me/x.pdf", "/Volumes/Macintosh HD/Users/me/x.pdf",
         "Macintosh HD/Users/me/x.pdf"},
        {"/Volumes/Data/x.pdf", "/Volumes/Data/x.pdf", "/Volumes/Data/x.pdf"},
        {"/Users/me/Volumes list.txt", "/Users/me/Volumes list.txt", "/Users/me/Volumes list.txt"},
        {"/Users/me/volumes.txt", "/Volumes/Users/me/volumes.txt", "/Users/me/volumes.txt"},
        {"/", "/Volumes/", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mail::attachmentFileLocation(c.path, PathPlatform::MacOS), c.macOS) << c.path;
        EXPECT_EQ(mail::attachmentFileLocation(c.path, PathPlatform::Linux), c.linux) << c.path;
    }
    // An empty path raises on both platforms.
    EXPECT_THROW(mail::attachmentFileLocation("", PathPlatform::MacOS), std::invalid_argument);
    EXPECT_THROW(mail::attachmentFileLocation("", PathPlatform::Linux), std::invalid_argument);
}

}  // namespace
}  // namespace brisvane::testing
