// Reading and writing a message's fields and headers by name. Nothing here
// sends a request: every test ends by checking that none went out.
#include <nlohmann/json.hpp>

#include "tests/mail/mail_message_fixture.h"

namespace brisvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Json = rest::Json;

// Refusal texts: unknown names come with code -16014 and read-only names with -16013.
constexpr char kInvalidField[] = "Invalid field name specified.";
constexpr char kReadOnly[] = "This field is a read-only field.";

// One expected read: std::nullopt means the field has no value at all, which differs from reading
// the empty text.
struct FieldCase {
    std::string name;
    std::optional<std::string> expected;
};

class MailFieldsTest : public MessageTest {
protected:
    // Every test must end with no request recorded; fetched() clears the one its own fetch made,
    // so only reads and writes are judged.
    void TearDown() override {
        // Reads and writes stay in memory.
        EXPECT_THAT(google_.requests(), IsEmpty());
        MessageTest::TearDown();
    }

    // Fetches a message and forgets the request, so the test sees only its own.
    Message fetched(const std::string& id) {
        Message message = fetch(id);
        google_.clearRequests();
        return message;
    }

    // Each read must also leave the error clear; both sides pass through shownText so the
    // comparison treats them alike.
    void expectReads(const Message& message, const std::vector<FieldCase>& cases) {
        for (const FieldCase& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(shownText(read(message, c.name)), shownText(c.expected));
            expectClear(error());
        }
    }
};

// A project update with Cc, a nested alternative body and two attachments,
// read field by field as FileMaker would.
TEST_F(MailFieldsTest, ARealisticMessageReadsEveryField) {
    const std::string id = demoMessage("<demo-006@mail.example.com>");
    const fake::GmailMessage stored = *google_.gmail().message(id);
    // "labelids" lists label ids, not names, so the user label's id is looked up in the emulator.
    const std::string projectLabel = google_.gmail().labelByName("Projects/Brisvane")->id;
    const Message message = fetched(id);
    const std::string plain =
        "Hi Jordan,\r\n\r\nAttached are the new logo and the project plan for Q2.\r\n"
        "Please send comments by Friday.\r\n\r\nMarta";
    const std::string html =
        "<html><body><p>Hi Jordan,</p><p>Attached are the new <i>logo</i> and the project plan "
        "for Q2.<br>Please send comments by Friday.</p><p>Marta</p></body></html>";

    // Dates read as MM-DD-YYYY with a 12-hour clock: 17:20:45 at +0100 is 16:20:45 UTC, which
    // reads "04:20:45 PM", and 1738858845000 is the same instant in milliseconds. Multiple labels
    // are joined with "\n"; sizeestimate equals the stored raw text's length.
    expectReads(message,
                {
                    {"id", id},
                    {"ResourceName", id},
                    {"threadid", stored.threadId},
                    {"historyid", std::to_string(stored.historyId)},
                    {"etag", ""},
                    {"payloadetag", ""},
                    // Thu, 6 Feb 2025 17:20:45 +0100, shown in UTC.
                    {"internaldate", "02-06-2025 04:20:45 PM"},
                    {"Created", "02-06-2025 04:20:45 PM"},
                    {"createddate", "02-06-2025 04:20:45 PM"},
                    {"internaldateraw", "1738858845000"},
                    {"date", "02-06-2025 04:20:45 PM"},
                    {"labelids", "INBOX\nSTARRED\n" + projectLabel},
                    {"body", plain},
                    {"PayloadBody", plain},
                    {"htmlbody", html},
                    {"isbodyhtml", "true"},
                    {"snippet",
                     "Hi Jordan, Attached are the new logo and the project plan for Q2. Please "
                     "send comments by Friday. Marta"},
                    {"sizeestimate", std::to_string(stored.raw.size())},
                    {"payloadfilename", ""},
                    {"payloadpartid", ""},
                    // Only a message fetched in the raw format carries it.
                    {"raw", ""},
                    {"from", "Marta Novak <marta.novak@example.com>"},
                    {"To", "Jordan Lee <jordan.lee@example.com>"},
                    {"cc", "Priya Raman <priya.raman@example.com>"},
                    {"subject", "Brisvane project update: logo and plan"},
                    {"messageid", "<demo-006@mail.example.com>"},
                    {"mimeversion", "1.0"},
                    {"contenttype", "multipart/mixed; boundary=\"outer-0006\""},
                    // Headers the message does not carry.
                    {"bcc", ""},
                    {"inreplyto", ""},
                });
}

TEST_F(MailFieldsTest, EncodedWordHeadersReadAsText) {
    // Both subjects and senders are stored as encoded words; reads return them decoded to UTF-8.
    const Message german = fetched(demoMessage("<demo-007@mail.example.com>"));
    const Message japanese = fetched(demoMessage("<demo-025@mail.example.com>"));

    expectReads(german, {{"subject", "Gr\u00fc\u00dfe aus M\u00fcnchen \u2013 Treffen am Freitag?"},
                         {"from", "Zo\u00eb M\u00fcller <zoe.mueller@example.de>"}});
    expectReads(japanese, {{"from", "\u4f50\u85e4 \u82b1 <hana.sato@example.jp>"}});
}

// Keys are matched after lower-casing, header names in any case; the first
// header of the name with a value wins.
TEST_F(MailFieldsTest, HeaderLookupRules) {
    // The first Subject header is empty, so the search moves on and "SUBJECT: Second subject" wins
    // over the later "subject" one.
    const Message message = fetched(google_.gmail().addMessage(
        mailWith("Subject: \r\nSUBJECT: Second subject\r\nsubject: Third subject\r\n"
                 "Date: Mon, 6 Jan 2025 09:00:00 +0000\r\nX-Mail-Created-Date: 2025-01-05\r\n"
                 "Type-ID: note\r\nX-Universally-Unique-Identifier: 1234-abcd\r\n"
                 "reply-to: Help Desk <help@example.com>\r\nIn-Reply-To: <earlier@example.com>\r\n"
                 "MT-Priority: 3\r\nX-Custom: not in the table\r\n",
                 "Hello.\r\n")));

    // Keys such as creationdate, typeidentifier and uniqueid name the headers X-Mail-Created-Date,
    // Type-ID and X-Universally-Unique-Identifier; ReplyTo finds the lower-case "reply-to" header.
    expectReads(message, {
                             {"subject", "Second subject"},
                             {"SuBjEcT", "Second subject"},
                             {"creationdate", "2025-01-05"},
                             {"typeidentifier", "note"},
                             {"uniqueid", "1234-abcd"},
                             {"ReplyTo", "Help Desk <help@example.com>"},
                             {"inreplyto", "<earlier@example.com>"},
                             {"mtpriority", "3"},
                             // A header's own name is not a key.
                             {"x-mail-created-date", ""},
                             {"reply-to", ""},
                             {"In-Reply-To", ""},
                             // Neither a field nor a key: "" without an error.
                             {"xcustom", ""},
                             {"nonsense", ""},
                         });
}

TEST_F(MailFieldsTest, AMessageWithoutHeadersRefusesHeaderNames) {
    // One shape has no payload, the other a payload without "headers"; both lack a list of
    // headers.
    const Json shapes[] = {
        Json::object(),
        Json{{"id", "18c0ffee"}, {"payload", {{"mimeType", "text/plain"}}}},
    };
    for (const Json& shape : shapes) {
        SCOPED_TRACE(shape.dump());
        const Message message = messageOf(shape);
        for (const std::string name : {"Subject", "NoSuchField"}) {
            // Without a header list, even a real header key such as Subject is refused like an
            // unknown name, with -16014 and the name as given, and reads "".
            EXPECT_EQ(read(message, name), "");
            expectError(error(), kInvalidField, -16014, name);
        }
    }
    // An empty list of headers is a list: nothing found, nothing wrong.
    const Message empty = messageOf(Json{{"payload", {{"headers", Json::array()}}}});
    EXPECT_EQ(read(empty, "subject"), "");
    expectClear(error());
}

// What each field reads when the message lacks what it shows.
TEST_F(MailFieldsTest, AbsentValuesReadAsEmptyOrNone) {
    // With nothing present, id, threadid, snippet and sizeestimate read as no value, while the
    // rest read as "" and isbodyhtml reads "false".
    const std::vector<FieldCase> bare = {
        {"id", std::nullopt},
        {"threadid", std::nullopt},
        {"snippet", std::nullopt},
        {"sizeestimate", std::nullopt},
        {"historyid", ""},
        {"internaldate", ""},
        {"internaldateraw", ""},
        {"labelids", ""},
        {"raw", ""},
        {"body", ""},
        {"htmlbody", ""},
        {"isbodyhtml", "false"},
        {"payloadfilename", ""},
        {"payloadpartid", ""},
    };
    expectReads(messageOf(Json::object()), bare);
    // With an empty payload present, payloadfilename and payloadpartid turn from "" into no value,
    // so "" above comes from the missing payload itself.
    expectReads(messageOf(Json{{"labelIds", Json::array()}, {"payload", Json::object()}}),
                {
                    {"labelids", ""},
                    {"payloadfilename", std::nullopt},
                    {"payloadpartid", std::nullopt},
                    {"body", ""},
                    {"isbodyhtml", "false"},
                });
}

// Only the five references shown are undone, each in one pass; others such as "&nbsp;" and
// "&copy;" stay as written.
TEST_F(MailFieldsTest, SnippetReferencesAreReplacedOnceEachInOrder) {
    const std::pair<std::string, std::string> cases[] = {
        {"a &lt;b&gt; &quot;c&quot; &amp; d&#39;s", "a <b> \"c\" & d's"},
        // "&amp;" is undone after "&lt;", so the "&lt;" it leaves stays.
        {"&amp;lt;", "&lt;"},
        // ... and before "&#39;", so the "&#39;" it leaves becomes "'".
        {"&amp;#39;", "'"},
        {"&nbsp;&copy;", "&nbsp;&copy;"},
        {"", ""},
    };
    for (const auto& [snippet, expected] : cases) {
        SCOPED_TRACE(snippet);
        EXPECT_EQ(read(messageOf(Json{{"snippet", snippet}}), "snippet"), expected);
    }
}

TEST_F(MailFieldsTest, NumbersReadAsDecimalTextWhetherGmailSentTextOrNumbers) {
    // historyId arrives as a JSON number and the other two as strings; all three read back as
    // decimal text.
    const Message message = messageOf(Json{{"historyId", 987654321012LL},
                                           {"internalDate", "1736154000999"},
                                           {"sizeEstimate", "4096"}});
    // 1736154000999 ms is 1736154000 s plus 999 ms, which reads as 09:00:00 on 6 Jan 2025 in UTC.
    expectReads(message, {{"historyid", "987654321012"},
                          {"internaldateraw", "1736154000999"},
                          // Milliseconds are cut, not rounded.
                          {"internaldate", "01-06-2025 09:00:00 AM"},
                          {"sizeestimate", "4096"}});
}

// Without a service, a read answers "!!ERROR!!" and a write fails, both with -16003, and the
// message keeps its snippet.
TEST_F(MailFieldsTest, WithoutAServiceNeitherReadsNorWrites) {
    mail_->setService(nullptr, "me");
    Message message = messageOf(Json{{"id", "18c0ffee"}, {"snippet", "Kept"}});

    EXPECT_EQ(read(message, "snippet"), "!!ERROR!!");
    expectError(error(), "Google service handler is invalid or system not authenticated.", -16003);
    EXPECT_FALSE(write(message, "snippet", "Changed"));
    expectError(error(), "Google service handler is invalid or system not authenticated.", -16003);
    EXPECT_EQ(message.snippet(), "Kept");
}

// Unlike composing, reading and writing a message's fields need no user ID.
TEST_F(MailFieldsTest, TheUserIDIsNotNeeded) {
    mail_->setService(service_, "");
    Message message = messageOf(Json{{"snippet", "Kept"}});

    EXPECT_EQ(read(message, "snippet"), "Kept");
    EXPECT_TRUE(write(message, "snippet", "Changed"));
    expectClear(error());
}

TEST_F(MailFieldsTest, ReadOnlyAndUnknownNamesAreRefusedAndChangeNothing) {
    const Json original = Json{{"id", "18c0ffee"},
                               {"historyId", "5"},
                               {"internalDate", "1736154000000"},
                               {"raw", "UmF3"},
                               {"payload", {{"headers", Json::array()}}}};
    // Read-only names get -16013; unknown names, including real header names such as "x-custom"
    // and "reply-to" that are not keys, get -16014.
    const std::pair<std::string, std::string> refusals[] = {
        {"id", kReadOnly},           {"HistoryId", kReadOnly},    {"internalDate", kReadOnly},
        {"payloadParts", kReadOnly}, {"RAW", kReadOnly},          {"Attachments", kInvalidField},
        {"x-custom", kInvalidField}, {"reply-to", kInvalidField},
    };
    for (const auto& [name, message] : refusals) {
        SCOPED_TRACE(name);
        Message target = messageOf(original);
        EXPECT_FALSE(write(target, name, "value"));
        expectError(error(), message, message == std::string(kReadOnly) ? -16013 : -16014, name);
        // A refused write leaves the message's JSON exactly as it was.
        EXPECT_EQ(target.json(), original);
    }
}

TEST_F(MailFieldsTest, WritesChangeTheMessageInMemory) {
    Message message = messageOf(Json{{"id", "18c0ffee"}, {"labelIds", {"INBOX"}}});
    // Writes to etag and payloadetag succeed but keep nothing: both read back "" below.
    const std::pair<std::string, std::string> writes[] = {
        {"Snippet", "Written & kept"}, {"threadid", "thread-9"}, {"payloadFileName", "a.txt"},
        {"payloadpartid", "0.1"},      {"etag", "ignored"},      {"payloadetag", "ignored"},
    };
    for (const auto& [name, value] : writes) {
        EXPECT_TRUE(write(message, name, value)) << name;
        expectClear(error());
    }

    expectReads(message, {{"snippet", "Written & kept"},
                          {"threadid", "thread-9"},
                          {"payloadfilename", "a.txt"},
                          {"payloadpartid", "0.1"},
                          {"etag", ""},
                          {"payloadetag", ""},
                          {"labelids", "INBOX"}});
}

TEST_F(MailFieldsTest, SizeEstimateTakesTheLeadingNumber) {
    // The leading integer is taken after spaces and a sign: "42kb" gives 42, "kb" gives 0, and the
    // empty text leaves the old 100.
    const std::pair<std::string, std::string> cases[] = {
        {"2048", "2048"}, {"42kb", "42"}, {"  -7", "-7"},
        {"kb", "0"},      {"", "100"},  // the empty text changes nothing
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        Message message = messageOf(Json{{"sizeEstimate", 100}});
        EXPECT_TRUE(write(message, "sizeestimate", value));
        EXPECT_EQ(read(message, "sizeestimate"), expected);
    }
}

// Adding appends a label at the end; "INBOX" is already there, so the second write adds nothing.
TEST_F(MailFieldsTest, LabelIdsAreAddedOnce) {
    Message labelled = messageOf(Json{{"labelIds", {"INBOX", "UNREAD"}}});
    EXPECT_TRUE(write(labelled, "labelids", "STARRED"));
    EXPECT_TRUE(write(labelled, "LabelIds", "INBOX"));
    EXPECT_THAT(labelled.labelIds(), ElementsAre("INBOX", "UNREAD", "STARRED"));
    EXPECT_EQ(read(labelled, "labelids"), "INBOX\nUNREAD\nSTARRED");

    Message unlabelled = messageOf(Json::object());
    // With no labelIds at all, the first write creates the list.
    EXPECT_TRUE(write(unlabelled, "labelids", "Label_7"));
    EXPECT_THAT(unlabelled.labelIds(), ElementsAre("Label_7"));
}

// Removal drops the label from the message and records it on the adapter, once per label, in the
// order first named.
TEST_F(MailFieldsTest, LabelsNamedForRemovalLeaveTheMessageAndAreRememberedOnce) {
    Message message = messageOf(Json{{"labelIds", {"INBOX", "UNREAD", "STARRED"}}});

    EXPECT_TRUE(write(message, "labelidstoremove", "UNREAD"));
    EXPECT_TRUE(write(message, "LabelIdsToRemove", "UNREAD"));
    // A label the message does not carry is still named for removal.
    EXPECT_TRUE(write(message, "labelidstoremove", "Label_3"));

    EXPECT_THAT(message.labelIds(), ElementsAre("INBOX", "STARRED"));
    ASSERT_TRUE(mail_->labelIdsToRemove());
    EXPECT_THAT(*mail_->labelIdsToRemove(), ElementsAre("UNREAD", "Label_3"));
    expectClear(error());
}

// With no label list there is nothing to remove: nothing is recorded and no empty list is created
// on the message.
TEST_F(MailFieldsTest, AMessageWithoutLabelsHasNoneToRemove) {
    Message message = messageOf(Json{{"id", "18c0ffee"}});

    EXPECT_TRUE(write(message, "labelidstoremove", "INBOX"));

    EXPECT_FALSE(mail_->labelIdsToRemove());
    EXPECT_FALSE(message.hasLabelIds());
}

// Writing a header appends a new one under the table's spelling ("Subject", "In-Reply-To",
// "MT-Priority"); existing headers are never replaced.
TEST_F(MailFieldsTest, HeadersAreAppendedUnderTheTableName) {
    Message message =
        fetched(google_.gmail().addMessage(mailWith("Subject: Original\r\n", "Hello.\r\n")));

    EXPECT_TRUE(write(message, "subject", "Second"));
    EXPECT_TRUE(write(message, "SUBJECT", "Third"));
    EXPECT_TRUE(write(message, "inreplyto", "<x@example.com>"));
    // Unlike from and sender on a new mail, an empty header value is still appended.
    EXPECT_TRUE(write(message, "mtpriority", ""));

    using Header = std::pair<std::string, std::string>;
    std::vector<Header> headers;
    const auto written = message.payload()->headers();
    ASSERT_TRUE(written);
    for (const auto& header : *written) {
        headers.emplace_back(header.name().value_or(""), header.value().value_or(""));
    }
    EXPECT_THAT(headers,
                ElementsAre(Header("From", "Ann Smith <ann@example.com>"),
                            Header("To", "Jordan <me@example.com>"), Header("Subject", "Original"),
                            Header("Subject", "Second"), Header("Subject", "Third"),
                            Header("In-Reply-To", "<x@example.com>"), Header("MT-Priority", "")));
    // The first Subject with a value still wins.
    EXPECT_EQ(read(message, "subject"), "Original");
    EXPECT_EQ(read(message, "inreplyto"), "<x@example.com>");
}

TEST_F(MailFieldsTest, AHeaderWrittenToABareMessageMakesItsPayload) {
    Message message = messageOf(Json::object());

    // A message with no payload gets a payload and a header list made for the write.
    EXPECT_TRUE(write(message, "to", "Ann <ann@example.com>"));

    EXPECT_EQ(message.json()["payload"]["headers"],
              Json::parse(R"([{"name":"To","value":"Ann <ann@example.com>"}])"));
    EXPECT_EQ(read(message, "to"), "Ann <ann@example.com>");
}

// A written body is the payload's own: a single-part plain message reads it
// back, a multipart message goes on reading its parts.
TEST_F(MailFieldsTest, AWrittenBodyReadsBackOnlyWhereThePayloadIsTheBody) {
    Message single =
        fetched(google_.gmail().addMessage(textMail("text/plain; charset=UTF-8", "Before.\r\n")));
    Message multi = fetched(google_.gmail().addMessage(multipartMail(
        "alternative",
        {textSection("text/plain", "Part text."), textSection("text/html", "<p>Part</p>")})));
    const std::string written = "Written \u00e9t\u00e9 \u2013 ok";

    EXPECT_TRUE(write(single, "body", written));
    EXPECT_TRUE(write(multi, "PayloadBody", written));

    EXPECT_EQ(read(single, "body"), written);
    EXPECT_EQ(single.payload()->body()->data(), BVMail::base64Encode(written));
    // The multipart message still reads its text/plain part, not the written payload body.
    EXPECT_EQ(read(multi, "body"), "Part text.");

    Message bare = messageOf(Json::object());
    EXPECT_TRUE(write(bare, "body", written));
    EXPECT_EQ(bare.payload()->body()->data(), BVMail::base64Encode(written));
    // A payload without a type is no plain body.
    EXPECT_EQ(read(bare, "body"), "");
}

}  // namespace
}  // namespace brisvane::testing
