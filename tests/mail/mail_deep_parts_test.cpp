// A message whose parts nest deep, opened and read on a thread with a small
// stack, as a host's secondary thread may have: no walk over the part tree
// may grow the call stack with its depth. A tree whose answer nests past the
// JSON reader's bound is refused as an unreadable answer, without a crash.
#include "platform/rest/service_error.h"
#include "tests/mail/mail_message_fixture.h"
#include "tests/support/small_stack.h"

namespace brisvane::testing {
namespace {

// Each part adds two levels of JSON (the part and its "parts"): 200 parts
// stay within the reader's bound, 2,000 go far past it.
constexpr int kReadableDepth = 200;
constexpr int kRefusedDepth = 2000;

// Gmail's answer for a message of `levels` multipart/mixed parts, each inside
// the one before; the innermost holds a plain and an HTML text and a file.
// The emulator's own MIME reader stops far sooner, so the answer is written
// out here.
std::string deeplyNestedAnswer(const std::string& id, int levels) {
    constexpr char kLeaves[] =
        R"({"partId": "0", "mimeType": "multipart/alternative", "filename": "", "headers": [],)"
        R"( "body": {"size": 0}, "parts": [)"
        R"({"partId": "0.0", "mimeType": "text/plain", "filename": "", "headers": [{"name":)"
        R"( "Content-Type", "value": "text/plain; charset=UTF-8"}], "body": {"size": 11,)"
        R"( "data": "RGVlcCBwbGFpbi4="}},)"
        R"({"partId": "0.1", "mimeType": "text/html", "filename": "", "headers": [{"name":)"
        R"( "Content-Type", "value": "text/html; charset=UTF-8"}], "body": {"size": 11,)"
        R"( "data": "PHA-RGVlcDwvcD4="}},)"
        R"({"partId": "0.2", "mimeType": "text/plain", "filename": "deep.txt", "headers": [],)"
        R"( "body": {"size": 4, "attachmentId": "ANGjdJ8deep"}}]})";
    std::string head;
    std::string tail;
    for (int level = 0; level < levels; ++level) {
        head += R"({"partId": "0", "mimeType": "multipart/mixed", "filename": "", "headers": [],)"
                R"( "body": {"size": 0}, "parts": [)";
        tail += "]}";
    }
    return R"({"id": ")" + id + R"(", "threadId": ")" + id +
           R"(", "labelIds": ["INBOX"], "payload": )" + head + kLeaves + tail + "}";
}

struct DeepReading {
    bool opened = false;
    std::vector<std::string> attachments;
    std::optional<std::string> plain;
    std::optional<std::string> html;
    std::optional<std::string> isHTML;
};

using MailDeepPartsTest = MessageTest;

TEST_F(MailDeepPartsTest, DeeplyNestedPartsAreReadOnASmallStack) {
    const std::string id = google_.gmail().addMessage(textMail("text/plain", "Shallow."));
    google_.injectFault("gmail.users.messages.get",
                        fake::Fault::body(deeplyNestedAnswer(id, kReadableDepth)), 1);

    DeepReading reading;
    runOnStackOf(kSmallStack, [&] {
        const auto opened = mail_->openRecord(id);
        reading.opened = opened.has_value();
        if (!opened) return;
        for (const auto& part : mail_->ListAttachments())
            reading.attachments.push_back(part.filename().value_or("?"));
        reading.plain = read(*opened, "body");
        reading.html = read(*opened, "htmlbody");
        reading.isHTML = read(*opened, "isbodyhtml");
    });

    ASSERT_TRUE(reading.opened) << error().Message();
    EXPECT_THAT(reading.attachments, ::testing::ElementsAre("deep.txt"));
    EXPECT_EQ(reading.plain, "Deep plain.");
    EXPECT_EQ(reading.html, "<p>Deep</p>");
    EXPECT_EQ(reading.isHTML, "true");
    expectClear(error());
}

TEST_F(MailDeepPartsTest, ThousandsOfNestedPartsAreRefusedAsAnUnreadableAnswer) {
    const std::string id = google_.gmail().addMessage(textMail("text/plain", "Shallow."));
    google_.injectFault("gmail.users.messages.get",
                        fake::Fault::body(deeplyNestedAnswer(id, kRefusedDepth)), 1);

    bool opened = true;
    runOnStackOf(kSmallStack, [&] { opened = mail_->openRecord(id).has_value(); });

    EXPECT_FALSE(opened);
    EXPECT_EQ(error().Code(), rest::kCannotParseResponse);
}

}  // namespace
}  // namespace brisvane::testing
