// Attachments through the host as FileMaker uses them: ZORV_AddAttachment
// from a file path or container data while composing, and ZORV_GetAttachment*
// and ZORV_SaveAttachment on the message opened last, into a file or a
// container, checked byte for byte against the emulator's mailbox.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/text/base64.h"
#include "tests/functions/compose_support.h"
#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

namespace fs = std::filesystem;
using host::Container;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// Registers the same shared environment, which gtest owns.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

// This is the exact text the host's last error holds when container data cannot be turned into an
// attachment. It carries code -4, with Extended naming the operation.
const std::string kInvalidData =
    "Message: Binary data stream is invalid. Try storing the data as an uncompressed container "
    "object and try again.\r\nCode: -4\r\nExtended: AddAttachment";

// Makes deterministic binary content in which byte i is (i*131 + seed) mod 256; for example, with
// seed 3, byte 1 is 134. Because 131 is odd, any 256 consecutive bytes hold every value once, NUL,
// CR and LF included.
std::string patternBytes(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 256);
    return bytes;
}

// The PDF and PNG signatures lead the pattern bytes, and the whole content is later compared byte
// for byte.
const std::string kPdfBytes = "%PDF-1.4\n" + patternBytes(700, 3);
const std::string kPngBytes = "\x89PNG\r\n\x1a\n" + patternBytes(300, 11);

// A received mail with a PDF attachment and an inline picture with a
// Content-ID, both in Base64.
std::string receivedMail() {
    // Builds one part under boundary "m". Each headers argument must end in CR LF, because the
    // blank line that ends the headers is added here.
    auto part = [](const std::string& headers, const std::string& bytes) {
        return "--m\r\n" + headers + "Content-Transfer-Encoding: base64\r\n\r\n" +
               text::base64EncodeLines(bytes) + "\r\n";
    };
    // The text part comes first, so the PDF is attachment 0 and the inline PNG, the only part with
    // a Content-ID, is attachment 1. The tests expect a count of 2, so the text part is not
    // counted.
    return "From: Ann <ann@example.com>\r\nTo: me@example.com\r\nSubject: Files\r\n"
           "Date: Mon, 6 Jan 2025 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
           "--m\r\nContent-Type: text/plain\r\n\r\nTwo files.\r\n" +
           part(
               "Content-Type: application/pdf\r\n"
               "Content-Disposition: attachment; filename=\"invoice.pdf\"\r\n",
               kPdfBytes) +
           part(
               "Content-Type: image/png\r\nContent-Disposition: inline; filename=\"logo.png\"\r\n"
               "Content-ID: <logo@example.com>\r\n",
               kPngBytes) +
           "--m--\r\n";
}

std::vector<uint8_t> asVector(const std::string& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Keeps the streams in the given order, since that order matters to the priority test. The fixed
// fileName lets the tests show that an added attachment takes its name from the argument, not from
// the container.
Container containerOf(std::vector<std::pair<std::string, std::string>> streams) {
    Container container;
    for (auto& [type, bytes] : streams) container.streams.emplace_back(type, asVector(bytes));
    container.fileName = "stored-name.bin";
    return container;
}

// The bytes as a gzip stream, made here with zlib.
std::string gzipped(const std::string& bytes) {
    // Zero-initialising the stream leaves zalloc, zfree and opaque null, so zlib uses its default
    // allocator.
    z_stream deflater{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of a zlib wrapper.
    // The fastest level and memLevel 8 are used.
    EXPECT_EQ(
        deflateInit2(&deflater, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
        Z_OK);
    // deflateBound gives an upper bound on the output, so a single deflate call with Z_FINISH can
    // finish the whole stream and return Z_STREAM_END.
    std::string out(deflateBound(&deflater, bytes.size()), '\0');
    // zlib's next_in is not const, hence the cast; deflate only reads the input.
    deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    deflater.avail_in = static_cast<uInt>(bytes.size());
    deflater.next_out = reinterpret_cast<Bytef*>(out.data());
    deflater.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&deflater, Z_FINISH), Z_STREAM_END);
    // Trims the buffer to the bytes actually written.
    out.resize(deflater.total_out);
    deflateEnd(&deflater);
    return out;
}

// The trailer's size field set to `size`, little-endian.
std::string withTrailerSize(std::string stream, uint32_t size) {
    // The last four bytes of a gzip stream hold the content size, little-endian. For example, 1000
    // (0x3E8) becomes the bytes E8 03 00 00.
    for (int i = 0; i < 4; ++i) stream[stream.size() - 4 + i] = static_cast<char>(size >> (8 * i));
    return stream;
}

class AttachmentFunctionsTest : public SignedInFunctionTest {
protected:
    void SetUp() override {
        SignedInFunctionTest::SetUp();
        // create_directories does nothing when the folder already exists.
        fs::create_directories(documentsFolder());
        // Every test starts with the received mail in the emulator's mailbox; openReceived opens
        // it by this id.
        receivedId_ = google_.gmail().addMessage(receivedMail());
    }

    // An ASSERT failing inside a void helper returns only from the helper, not from the test, so
    // the calling test goes on after such a failure.
    void startMail() {
        ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0") << errorText();
        ASSERT_EQ(call("ZORV_NewRecord"), "0") << errorText();
        set("to", "bob@example.com");
        set("subject", "Files attached");
    }

    void set(const std::string& name, const std::string& value) {
        ASSERT_EQ(callWith("ZORV_SetFieldValue", {name, value}), "0") << name << errorText();
    }

    void openReceived() {
        ASSERT_EQ(callWith("ZORV_OpenRecord", {receivedId_, "mail"}), "0") << errorText();
    }

    // Passes a real container value, not text. The flag defaults to "1", the container form.
    std::string addFromContainer(const Container& container, const std::string& name,
                                 const std::string& flag = "1") {
        return host_
            ->call("ZORV_AddAttachment",
                   {Value::container(container), Value::text(name), Value::text(flag)})
            .text();
    }

    // Passes the index as a number, so that fractional, negative and huge values reach the host's
    // own conversion.
    std::string withIndex(const char* function, long double index) {
        return host_->call(function, {Value::number(index)}).text();
    }

    // The flag comes first, then the index. With no path the call has two arguments, as the
    // container form uses.
    host::Result saveAttachment(const std::string& flag, long double index,
                                std::optional<std::string> path = std::nullopt) {
        std::vector<Value> args = {Value::text(flag), Value::number(index)};
        if (path) args.push_back(Value::text(*path));
        return host_->call("ZORV_SaveAttachment", args);
    }

    // Saves the composed mail as a draft and answers what the emulator holds.
    fake::GmailMessage savedDraft() {
        // "dontsend" saves a draft instead of sending, and a hex id is expected back.
        const std::string id = call("ZORV_SaveRecord", {"dontsend"});
        EXPECT_THAT(id, MatchesRegex("[0-9a-f]+")) << errorText();
        // A missing draft yields an empty message, so the test fails on the part count instead of
        // dereferencing nothing.
        return google_.gmail().message(id).value_or(fake::GmailMessage{});
    }

    // The temporary ofstream is flushed and closed at the end of its statement, so the file is
    // complete before the path is returned.
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string receivedId_;
};

// The whole round: compose with a file and a container, send, open the sent
// mail and save each attachment into a file and a container.
TEST_F(AttachmentFunctionsTest, AComposedMailCarriesBothAttachmentsThereAndBack) {
    const std::string fromFile = patternBytes(5000, 1);
    const std::string fromContainer = patternBytes(777, 2);
    startMail();
    set("htmlbody", "<p>Two files, as promised.</p>");
    // This is the path form: flag "false" with the file's path. The name figures.csv gives the
    // part type text/csv, checked below.
    ASSERT_EQ(callWith("ZORV_AddAttachment",
                       {writeFile("figures.csv", fromFile), "figures.csv", "false"}),
              "0")
        << errorText();
    // "TRUE" selects the container form. The name keeps its upper-case extension, and the type is
    // still image/png.
    ASSERT_EQ(addFromContainer(containerOf({{"FILE", fromContainer}}), "photo.PNG", "TRUE"), "0")
        << errorText();
    // With no options, SaveRecord sends the mail.
    const std::string id = call("ZORV_SaveRecord");
    ASSERT_THAT(id, MatchesRegex("[0-9a-f]+")) << errorText();

    const fake::GmailMessage sent = *google_.gmail().message(id);
    // The sent raw message must equal documentsCopy() once the stamps in both are masked.
    EXPECT_EQ(withStampsMasked(sent.raw), withStampsMasked(documentsCopy()));
    // The message has three parts: the HTML body, then the two attachments in the order they were
    // added, hence parts[i + 1].
    ASSERT_EQ(sent.payload.parts.size(), 3u);
    const std::pair<const char*, const char*> expectedParts[] = {{"text/csv", "figures.csv"},
                                                                 {"image/png", "photo.PNG"}};
    const std::string contents[] = {fromFile, fromContainer};
    for (size_t i = 0; i < 2; ++i) {
        const fake::MimePart& part = sent.payload.parts[i + 1];
        EXPECT_EQ(part.mimeType, expectedParts[i].first);
        EXPECT_EQ(part.filename, expectedParts[i].second);
        EXPECT_EQ(part.disposition, "attachment");
        EXPECT_EQ(part.header("Content-Transfer-Encoding"), "base64");
        EXPECT_EQ(part.body, contents[i]);
    }
    // The Base64 text stands in 64-character lines joined by CR LF.
    const std::string firstLines = text::base64EncodeLines(fromFile.substr(0, 96));
    EXPECT_NE(sent.raw.find(firstLines.substr(0, 66)), std::string::npos);

    // Opening the sent mail by id makes it the message that the attachment functions read.
    ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "mail"}), "0") << errorText();
    EXPECT_EQ(call("ZORV_GetAttachmentCount"), "2");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expectedParts[i].second);
        EXPECT_EQ(withIndex("ZORV_GetAttachmentName", i), expectedParts[i].second);
        const std::string path = folder_ + "/saved-" + std::to_string(i);
        EXPECT_EQ(saveAttachment("false", i, path).text(), "0") << errorText();
        EXPECT_EQ(readWholeText(path), contents[i]);
        // The container form needs no path. Its FILE stream holds the bytes, and fileName is the
        // attachment's name.
        const host::Result container = saveAttachment("true", i);
        ASSERT_EQ(container.type, host::Result::Type::Container) << container.text();
        EXPECT_EQ(*container.container.stream("FILE"), asVector(contents[i]));
        EXPECT_EQ(container.container.fileName, expectedParts[i].second);
    }
}

// Moving megabytes takes longer than the suite's shortened wait allows on a
// busy machine: these run in a registration of their own with the full wait.
class LargeMailFunctionsTest : public AttachmentFunctionsTest {
protected:
    // An unset variable runs the tests. A value that strtod reads as below 1 skips them, and so
    // does a non-numeric value, which reads as 0.
    void SetUp() override {
        const char* scale = std::getenv("BRISVANE_WAIT_SCALE");
        if (scale && std::strtod(scale, nullptr) < 1.0) {
            GTEST_SKIP() << "runs in the full_wait registration";
        }
        AttachmentFunctionsTest::SetUp();
    }
    // The base SetUp never ran for a skipped test, so the base TearDown must not run either.
    void TearDown() override {
        if (!IsSkipped()) AttachmentFunctionsTest::TearDown();
    }
};

// A mail of about 8 MB as Base64 is past what Gmail reads as JSON: it goes
// through the upload endpoint, sent alone or as a draft beside its DRAFT
// label, and comes back whole.
TEST_F(LargeMailFunctionsTest, ASixMegabyteAttachmentGoesThroughTheUploadAndBackWhole) {
    // 6,000,000 bytes become 8,000,000 Base64 characters before line breaks, which is the "about 8
    // MB" above.
    const std::string bytes = patternBytes(6 * 1000 * 1000, 5);
    const std::string path = writeFile("big.bin", bytes);
    struct Case {
        const char* optParams;
        const char* method;
        const char* uploadType;
        const char* label;
    };
    // A sent mail goes to messages.send with a media upload. A draft goes to messages.insert with
    // a multipart upload, so that its DRAFT label travels beside the content.
    const Case cases[] = {
        {"", "gmail.users.messages.send", "media", "SENT"},
        {"dontsend", "gmail.users.messages.insert", "multipart", "DRAFT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        startMail();
        set("body", "The big file.");
        ASSERT_EQ(callWith("ZORV_AddAttachment", {path, "big.bin", "false"}), "0") << errorText();
        const std::string id = callWith("ZORV_SaveRecord", {c.optParams});
        ASSERT_THAT(id, MatchesRegex("[0-9a-f]+")) << errorText();

        const auto requests = google_.requests(c.method);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_THAT(requests[0].rawPath, ::testing::StartsWith("/upload/gmail/v1/"));
        EXPECT_EQ(requests[0].queryValue("uploadType"), c.uploadType);
        const fake::GmailMessage saved = *google_.gmail().message(id);
        // The saved message must carry exactly one label, that of its case.
        EXPECT_EQ(saved.labelIds, std::vector<std::string>{c.label});
        ASSERT_EQ(saved.payload.parts.size(), 2u);
        // EXPECT_TRUE is used instead of EXPECT_EQ so that a failure does not print two 6 MB
        // values.
        EXPECT_TRUE(saved.payload.parts[1].body == bytes) << "the stored attachment differs";

        ASSERT_EQ(callWith("ZORV_OpenRecord", {id, "mail"}), "0") << errorText();
        const std::string out = folder_ + "/back-" + c.label;
        EXPECT_EQ(saveAttachment("false", 0, out).text(), "0") << errorText();
        EXPECT_TRUE(readWholeText(out) == bytes) << "the saved attachment differs";
        // Clears the recorded requests, so the next case's check for exactly one request counts
        // only its own.
        google_.clearRequests();
    }
}

// The one-call send takes the same way: a large mail goes through the upload.
TEST_F(LargeMailFunctionsTest, SendMailWithASixMegabyteAttachmentGoesThroughTheUpload) {
    const std::string bytes = patternBytes(6 * 1000 * 1000, 7);
    const std::string path = writeFile("big.bin", bytes);

    // The file's path is the sixth argument, and the call answers "0" on success.
    EXPECT_EQ(callWith("ZORV_SendMail", {"ann@example.com", "", "", "Big", "The file.", path, ""}),
              "0")
        << errorText();

    const auto requests = google_.requests("gmail.users.messages.send");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0].rawPath, ::testing::StartsWith("/upload/gmail/v1/"));
    EXPECT_EQ(requests[0].queryValue("uploadType"), "media");
    // The newest message in the mailbox is the one just sent.
    const auto sent = google_.gmail().messagesNewestFirst().front();
    ASSERT_EQ(sent.payload.parts.size(), 2u);
    EXPECT_TRUE(sent.payload.parts[1].body == bytes) << "the stored attachment differs";
}

TEST_F(AttachmentFunctionsTest, AReceivedMailsAttachmentsAreNamedCountedAndSaved) {
    openReceived();
    EXPECT_EQ(call("ZORV_GetAttachmentCount"), "2");
    EXPECT_EQ(withIndex("ZORV_GetAttachmentName", 0), "invoice.pdf");
    // The host's whole-number conversion turns 1.9 into 1.
    EXPECT_EQ(withIndex("ZORV_GetAttachmentName", 1.9L), "logo.png");
    // The PDF part has no Content-ID, so its answer is empty. The PNG's Content-ID keeps its angle
    // brackets.
    EXPECT_EQ(withIndex("ZORV_GetAttachmentCID", 0), "");
    EXPECT_EQ(withIndex("ZORV_GetAttachmentCID", 1), "<logo@example.com>");

    const std::string path = folder_ + "/invoice.pdf";
    // "No" selects the file form and writes the PDF to the given path.
    EXPECT_EQ(saveAttachment("No", 0, path).text(), "0") << errorText();
    EXPECT_EQ(readWholeText(path), kPdfBytes);
    for (const char* flag : {"TRUE", "yes", "On", "y", "1"}) {
        SCOPED_TRACE(flag);
        const host::Result saved = saveAttachment(flag, 1, folder_ + "/ignored");
        ASSERT_EQ(saved.type, host::Result::Type::Container) << saved.text();
        EXPECT_EQ(*saved.container.stream("FILE"), asVector(kPngBytes));
        EXPECT_EQ(saved.container.fileName, "logo.png");
        // The container holds the FILE stream alone.
        EXPECT_EQ(saved.container.streams.size(), 1u);
    }
    EXPECT_FALSE(fs::exists(folder_ + "/ignored"));
    EXPECT_EQ(errorText(), kSuccessText);
}

TEST_F(AttachmentFunctionsTest, ContainerStreamsAreTriedInTheirOrder) {
    const std::string file = patternBytes(400, 5);
    const std::string png = patternBytes(300, 6);
    const std::string jpeg = patternBytes(200, 7);
    const std::string gif = patternBytes(100, 8);
    const std::string pdf = patternBytes(150, 9);
    const std::string packed = patternBytes(3000, 10);
    struct Case {
        const char* what;
        Container container;
        std::string attached;
    };
    // Streams are taken by type in the order FILE, PNGf, JPEG, GIFf, "PDF ", BMPf, ZLIB, whatever
    // their position in the container. BMPf and ZLIB are unpacked from gzip. For example, JPEG,
    // PNGf and FILE yield the FILE bytes, and MooV, which is not in the list, is passed over for
    // ZLIB.
    const Case cases[] = {
        {"a stored file before its pictures",
         containerOf({{"JPEG", jpeg}, {"PNGf", png}, {"FILE", file}}), file},
        {"PNG before JPEG", containerOf({{"JPEG", jpeg}, {"PNGf", png}}), png},
        {"JPEG before GIF", containerOf({{"GIFf", gif}, {"JPEG", jpeg}}), jpeg},
        {"GIF before PDF", containerOf({{"PDF ", pdf}, {"GIFf", gif}}), gif},
        {"PDF before BMP", containerOf({{"BMPf", gzipped(packed)}, {"PDF ", pdf}}), pdf},
        {"BMP unpacked", containerOf({{"ZLIB", gzipped(file)}, {"BMPf", gzipped(packed)}}), packed},
        {"ZLIB unpacked", containerOf({{"MooV", file}, {"ZLIB", gzipped(packed)}}), packed},
        {"an empty stored file", containerOf({{"FILE", ""}}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startMail();
        ASSERT_EQ(addFromContainer(c.container, "data.bin"), "0") << errorText();
        const fake::GmailMessage draft = savedDraft();
        ASSERT_EQ(draft.payload.parts.size(), 2u);
        EXPECT_EQ(draft.payload.parts[1].body, c.attached);
        EXPECT_EQ(draft.payload.parts[1].filename, "data.bin");  // not the container's name
    }
}

// Two gzip members one after the other are one content, as gzip tools read
// them: the bytes of both, not the first alone.
TEST_F(AttachmentFunctionsTest, AContainerOfSeveralGzipMembersKeepsEveryMembersBytes) {
    // The members hold 3000 and 50 bytes, so the attachment must be all 3050 bytes in order.
    const std::string first = patternBytes(3000, 7);
    const std::string second = patternBytes(50, 3);
    startMail();
    ASSERT_EQ(addFromContainer(containerOf({{"ZLIB", gzipped(first) + gzipped(second)}}), "a.bin"),
              "0")
        << errorText();
    const fake::GmailMessage draft = savedDraft();
    ASSERT_EQ(draft.payload.parts.size(), 2u);
    EXPECT_EQ(draft.payload.parts[1].body, first + second);
}

TEST_F(AttachmentFunctionsTest, ContentThatDoesNotUnpackIsInvalidData) {
    const std::string stream = gzipped(patternBytes(2000, 4));
    // A gzip stream needs at least a 10-byte header and an 8-byte trailer, so 17 bytes cannot be
    // complete.
    const std::string seventeen = stream.substr(0, 17);
    struct Case {
        const char* what;
        Container container;
    };
    // "cut short" keeps half the stream plus its original 8-byte trailer, so the trailer is intact
    // but the deflate data ends early. "trailer too small" claims 1000 bytes for 2000. The largest
    // case holds 67,108,865 bytes, one over 64 MiB.
    const Case cases[] = {
        {"17 bytes", containerOf({{"ZLIB", seventeen}})},
        {"not gzip", containerOf({{"BMPf", patternBytes(64, 1)}})},
        {"cut short", containerOf({{"ZLIB", stream.substr(0, stream.size() / 2) +
                                                stream.substr(stream.size() - 8)}})},
        {"trailer too small", containerOf({{"ZLIB", withTrailerSize(stream, 1000)}})},
        // A sound stream whose content is larger than the plug-in takes in.
        {"content over 64 MiB",
         containerOf({{"ZLIB", gzipped(std::string((64u << 20) + 1, 'z'))}})},
        {"no stream of the list", containerOf({{"MooV", "movie"}, {"snd ", "sound"}})},
        {"no container at all", Container{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startMail();
        EXPECT_EQ(addFromContainer(c.container, "data.bin"), "!!ERROR!!");
        EXPECT_EQ(errorText(), kInvalidData);
        // The failed add leaves the draft with only its plain body.
        EXPECT_EQ(savedDraft().payload.parts.size(), 1u);  // the plain body alone
    }
}

TEST_F(AttachmentFunctionsTest, TheFlagChoosesBetweenPathAndContainer) {
    const std::string path = writeFile("notes.txt", "some notes");
    // Only these spellings select the container form: "yes", "YES", "1", "y" and "on". Also, "2"
    // is false, and "true " with a trailing space is false, so the text is not trimmed.
    const std::pair<const char*, bool> flags[] = {{"yes", true}, {"YES", true}, {"1", true},
                                                  {"y", true},   {"on", true},  {"2", false},
                                                  {"no", false}, {"", false},   {"true ", false}};
    for (const auto& [flag, container] : flags) {
        SCOPED_TRACE(flag);
        startMail();
        // The path as text is no container: the container form refuses it.
        EXPECT_EQ(callWith("ZORV_AddAttachment", {path, "notes.txt", flag}),
                  container ? "!!ERROR!!" : "0");
        EXPECT_EQ(errorText(), container ? kInvalidData : kSuccessText);
    }
}

// The same bundle in either edition.
class AttachmentEditionsTest : public AttachmentFunctionsTest,
                               public ::testing::WithParamInterface<const EditionCase*> {
protected:
    // The edition comes from the test parameter.
    const EditionCase& edition() const override { return *GetParam(); }
};

// Every indexed function refuses an index outside the list of the message
// opened last, whatever the list holds: a message with attachments, one
// without, or nothing while a mail is composed and no message was opened.
TEST_P(AttachmentEditionsTest, IndicesOutsideTheListAreOutOfBounds) {
    // This second message has no attachments and serves the second case.
    const std::string plain = google_.gmail().addMessage(mailOn(3, "No files"));
    struct Case {
        const char* where;
        std::function<void()> prepare;
        const char* count;
        std::vector<long double> indices;
    };
    // 2^32 would be 0 if cut to 32 bits; 1e30 is beyond 64 bits and is clamped.
    const Case cases[] = {
        {"a message with two attachments",
         [&] { openReceived(); },
         "2",
         {2.0L, 99.0L, -1.0L, 4294967296.0L, 4294967297.0L, 1e30L, -1e30L}},
        {"a message without attachments",
         [&] {
             ASSERT_EQ(callWith("ZORV_OpenRecord", {plain, "mail"}), "0") << errorText();
         },
         "0",
         {0.0L, 99.0L, -1.0L, 4294967296.0L, 1e30L}},
        {"a mail being composed", [&] { startMail(); }, "0", {0.0L, 99.0L, -1.0L, 1e30L}},
    };
    // An index out of bounds gives code -16007 with no Extended part.
    const std::string outOfBounds = "Message: Index out of bounds.\r\nCode: -16007";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // A fresh engine: no message opened before this case's.
        reinitialise();
        // Signs in again, since reinitialise leaves the engine signed out.
        ASSERT_EQ(loadSession(demoSession()), "0") << errorText();
        c.prepare();
        EXPECT_EQ(call("ZORV_GetAttachmentCount"), c.count);
        for (const long double index : c.indices) {
            // SCOPED_TRACE takes a double, so the index is converted only for the failure message.
            SCOPED_TRACE(static_cast<double>(index));
            EXPECT_EQ(withIndex("ZORV_GetAttachmentName", index), "!!ERROR!!");
            EXPECT_EQ(errorText(), outOfBounds);
            EXPECT_EQ(withIndex("ZORV_GetAttachmentCID", index), "!!ERROR!!");
            EXPECT_EQ(errorText(), outOfBounds);
            EXPECT_EQ(saveAttachment("false", index, folder_ + "/x").text(), "!!ERROR!!");
            EXPECT_EQ(errorText(), outOfBounds);
            EXPECT_EQ(saveAttachment("true", index).text(), "!!ERROR!!");
            EXPECT_EQ(errorText(), outOfBounds);
        }
    }
    EXPECT_FALSE(fs::exists(folder_ + "/x"));
    // No refused index may make the host fetch attachment content from the service.
    EXPECT_EQ(google_.requestCount("gmail.users.messages.attachments.get"), 0u);
}

// A file protected against writing is not replaced: the save fails as one to
// a path that cannot be written, and the file keeps its content and mode. A
// writable file is still replaced whole.
TEST_P(AttachmentEditionsTest, AFileProtectedAgainstWritingIsLeftAsItWas) {
    openReceived();
    const std::string writable = writeFile("writable.pdf", "an older file");
    // A writable file is replaced by the PDF's bytes.
    EXPECT_EQ(saveAttachment("false", 0, writable).text(), "0") << errorText();
    EXPECT_EQ(readWholeText(writable), kPdfBytes);

    // None of these modes grants the owner write, so each save must fail.
    const std::pair<const char*, fs::perms> modes[] = {
        {"0444", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
        {"0400", fs::perms::owner_read},
        {"0555", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec},
    };
    for (const auto& [name, mode] : modes) {
        SCOPED_TRACE(name);
        const std::string path = writeFile(std::string(name) + ".pdf", "an older file");
        fs::permissions(path, mode);
        EXPECT_EQ(saveAttachment("false", 0, path).text(), "!!ERROR!!");
        // The error holds the path and the system's reason with errno 13. This expects the process
        // to be bound by the mode bits, as a non-root user is.
        EXPECT_EQ(errorText(),
                  "Message: Cannot write the file \"" + path + "\": Permission denied\r\nCode: 13");
        EXPECT_EQ(readWholeText(path), "an older file");
        // The mode is unchanged, so the failed save did not alter the permissions.
        EXPECT_EQ(fs::status(path).permissions(), mode);
    }
    // No name in the folder may contain ".tmp-" once the failed saves are done.
    for (const auto& entry : fs::directory_iterator(folder_)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << "a temporary file was left: " << entry.path();
    }
}

TEST_F(AttachmentFunctionsTest, TheEnginesOwnRefusalsAndExceptions) {
    // Nothing opened yet: no mail record.
    EXPECT_EQ(call("ZORV_GetAttachmentCount"), "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: No mail record currently opened.\r\nCode: -16007\r\nExtended: "
              "GetAttachmentCount");
    // The container form is refused the same way and is labelled SaveAttachment.
    EXPECT_EQ(saveAttachment("true", 0).text(), "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: No mail record currently opened.\r\nCode: -16007\r\nExtended: "
              "SaveAttachment");

    openReceived();
    // An opened message takes no attachments.
    EXPECT_EQ(addFromContainer(containerOf({{"FILE", "abc"}}), "a.txt"), "!!ERROR!!");
    // Only the prefix is checked, since the Extended part carries the exception's own text.
    EXPECT_THAT(errorText(), ::testing::StartsWith("Message: Exception adding the attachment.\r\n"
                                                   "Code: -400\r\nExtended: "));
    // Saving to a file without a path.
    EXPECT_EQ(saveAttachment("false", 0).text(), "!!ERROR!!");
    EXPECT_THAT(errorText(), ::testing::StartsWith("Message: Exception saving the attachment.\r\n"
                                                   "Code: -400\r\nExtended: "));
    // Reading content while composing, with a valid index of the list.
    startMail();
    // Index 0 is within the list of the received message opened last, which the new draft does not
    // replace, so the bounds check passes and the read itself fails.
    EXPECT_EQ(saveAttachment("true", 0).text(), "!!ERROR!!");
    EXPECT_THAT(errorText(), ::testing::StartsWith("Message: Exception saving the attachment.\r\n"
                                                   "Code: -400\r\nExtended: "));
    // A file that cannot be read, under a new name.
    EXPECT_EQ(callWith("ZORV_AddAttachment", {folder_ + "/missing.pdf", "m.pdf", "0"}),
              "!!ERROR!!");
    // The error names the missing file.
    EXPECT_THAT(errorText(), ::testing::HasSubstr("Code: -400\r\nExtended: "));
    EXPECT_THAT(errorText(), ::testing::HasSubstr("missing.pdf"));
}

// A name the mail already holds takes every further file too, from a path or
// a container, and the mail goes out with each of them; a path that cannot
// be read under that name answers its error and adds nothing.
TEST_P(AttachmentEditionsTest, EveryFileIsReadAndSentWhateverItsName) {
    const std::string first = patternBytes(900, 4);
    const std::string second = patternBytes(400, 5);
    const std::string third = patternBytes(250, 6);
    startMail();
    // The first file sets the name report.pdf that the later adds reuse.
    ASSERT_EQ(callWith("ZORV_AddAttachment", {writeFile("one.pdf", first), "report.pdf", "0"}), "0")
        << errorText();
    // Neither path can be read as a file: one does not exist and /dev/zero is a device. Each must
    // fail and add nothing.
    for (const std::string& unreadable : {folder_ + "/missing.pdf", std::string("/dev/zero")}) {
        SCOPED_TRACE(unreadable);
        EXPECT_EQ(callWith("ZORV_AddAttachment", {unreadable, "report.pdf", "0"}), "!!ERROR!!");
        EXPECT_THAT(errorText(), ::testing::StartsWith("Message: Exception adding the attachment."
                                                       "\r\nCode: -400\r\nExtended: "));
        EXPECT_THAT(errorText(), ::testing::HasSubstr(unreadable));
    }
    EXPECT_EQ(callWith("ZORV_AddAttachment", {writeFile("two.pdf", second), "report.pdf", "0"}),
              "0")
        << errorText();
    EXPECT_EQ(addFromContainer(containerOf({{"FILE", third}}), "report.pdf"), "0") << errorText();

    const std::string id = call("ZORV_SaveRecord");
    ASSERT_THAT(id, MatchesRegex("[0-9a-f]+")) << errorText();
    const fake::GmailMessage sent = *google_.gmail().message(id);
    // There are four parts: the body and three attachments, all named report.pdf and in the order
    // added. The failed adds left no part.
    ASSERT_EQ(sent.payload.parts.size(), 4u);
    const std::string contents[] = {first, second, third};
    for (size_t i = 0; i < 3; ++i) {
        const fake::MimePart& part = sent.payload.parts[i + 1];
        EXPECT_EQ(part.filename, "report.pdf");
        EXPECT_EQ(part.body, contents[i]) << "attachment " << i;
    }
}

// Runs every edition test once per edition, named after it.
INSTANTIATE_TEST_SUITE_P(Editions, AttachmentEditionsTest, ::testing::Values(&kDesktop, &kServer),
                         [](const auto& info) { return std::string(info.param->name); });

// A NUL would cut the path short where the system reads it: the operation
// refuses it before any file is touched, and the error carries no NUL.
TEST_F(AttachmentFunctionsTest, APathOrNameHoldingANulIsRefusedBeforeAnyFileIsTouched) {
    const std::string notes = writeFile("notes.txt", "some notes");
    const std::string cut = folder_ + "/saved.txt";
    startMail();
    // The explicit length keeps the NUL in the string; a plain literal would end at it.
    EXPECT_EQ(callWith("ZORV_AddAttachment", {notes + std::string("\0.exe", 5), "n.txt", "0"}),
              "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: The path holds a NUL character.\r\nCode: -4\r\nExtended: AddAttachment");
    // A NUL in the name is refused with the same path message.
    EXPECT_EQ(callWith("ZORV_AddAttachment", {notes, std::string("n\0.txt", 6), "0"}), "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: The path holds a NUL character.\r\nCode: -4\r\nExtended: AddAttachment");

    openReceived();
    EXPECT_EQ(saveAttachment("false", 0, cut + std::string("\0.sh", 4)).text(), "!!ERROR!!");
    EXPECT_EQ(errorText(),
              "Message: The path holds a NUL character.\r\nCode: -4\r\nExtended: SaveAttachment");
    // The part of the path before the NUL must not exist afterwards.
    EXPECT_FALSE(std::filesystem::exists(cut));
    EXPECT_EQ(google_.requestCount("gmail.users.messages.attachments.get"), 0u);
}

TEST_F(AttachmentFunctionsTest, ArgumentCountsOutsideTheTableAnswerErrorAndTouchNothing) {
    openReceived();
    // Index 9 is past the two attachments, which leaves an error for the calls below to keep.
    ASSERT_EQ(withIndex("ZORV_GetAttachmentName", 9), "!!ERROR!!");  // an error to keep
    const std::string kept = errorText();
    // The argument counts that are accepted are 3 for AddAttachment, 0 for GetAttachmentCount, 1
    // for Name and CID, and 2 or 3 for SaveAttachment. Each count outside these answers
    // "!!ERROR!!" without replacing the last error.
    EXPECT_EQ(call("ZORV_AddAttachment", {"a", "b"}), "!!ERROR!!");
    EXPECT_EQ(call("ZORV_AddAttachment", {"a", "b", "0", "d"}), "!!ERROR!!");
    EXPECT_EQ(call("ZORV_GetAttachmentCount", {"1"}), "!!ERROR!!");
    EXPECT_EQ(call("ZORV_GetAttachmentName"), "!!ERROR!!");
    EXPECT_EQ(call("ZORV_GetAttachmentCID", {"0", "1"}), "!!ERROR!!");
    EXPECT_EQ(call("ZORV_SaveAttachment", {"true"}), "!!ERROR!!");
    EXPECT_EQ(call("ZORV_SaveAttachment", {"false", "0", "/tmp/x", "more"}), "!!ERROR!!");
    EXPECT_EQ(errorText(), kept);
}

// Whatever the arguments, these functions set no result type and no host error code.
TEST_F(AttachmentFunctionsTest, TheContactImageFunctionsLeaveTheResultAlone) {
    for (const char* function : {"ZORV_GetContactImage", "ZORV_SetContactImage"}) {
        for (const auto& args : {std::vector<Value>{},
                                 std::vector<Value>{Value::container(containerOf({{"PNGf", "x"}}))},
                                 texts({"a", "b"})}) {
            const host::Result result = host_->call(function, args);
            EXPECT_EQ(result.type, host::Result::Type::None) << function;
            EXPECT_EQ(result.hostErrorCode, 0);
        }
    }
}

// Before sign-in every operation fails with -16001 and its own label.
class SignedOutAttachmentFunctionsTest : public FunctionTest {};

// FunctionTest does not sign in, so every call below meets the authentication check.
TEST_F(SignedOutAttachmentFunctionsTest, EveryOperationNeedsTheSignIn) {
    const std::string path = folder_ + "/never.bin";
    struct Case {
        const char* label;
        std::vector<Value> args;
        const char* function;
    };
    const Case cases[] = {
        {"AddAttachment", texts({"/etc/hostname", "h.txt", "no"}), "ZORV_AddAttachment"},
        {"AddAttachment",
         {Value::container(containerOf({{"FILE", "x"}})), Value::text("x.txt"), Value::text("1")},
         "ZORV_AddAttachment"},
        {"GetAttachmentCount", {}, "ZORV_GetAttachmentCount"},
        {"GetAttachmentCID", {Value::number(0)}, "ZORV_GetAttachmentCID"},
        {"GetAttachmentName", {Value::number(0)}, "ZORV_GetAttachmentName"},
        {"SaveAttachment",
         {Value::text("0"), Value::number(0), Value::text(path)},
         "ZORV_SaveAttachment"},
        {"SaveAttachment", {Value::text("1"), Value::number(0)}, "ZORV_SaveAttachment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        EXPECT_EQ(host_->call(c.function, c.args).text(), "!!ERROR!!");
        EXPECT_EQ(errorText(),
                  std::string("Message: System not authenticated. Please authenticate with "
                              "Google before proceeding.\r\nCode: -16001\r\nExtended: ") +
                      c.label);
    }
    // The save to this path was refused, so the file must never be created.
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace brisvane::testing
