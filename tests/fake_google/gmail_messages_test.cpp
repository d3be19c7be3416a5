// Gmail messages through HTTP: list and paging, get in every format, the payload
// tree, attachments, insert, send, modify and the deletes.
#include "testing/fake_google/mime_codec.h"
#include "tests/fake_google/gmail_fixture.h"

namespace brisvane::fake::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using Json = nlohmann::json;

// A two-level multipart message: a text and HTML alternative pair inside a mixed part, plus a
// base64 attachment. Its part numbering and sizes are pinned down in
// GetFullAnswersGmailsPayloadTree.
constexpr const char* kPlan =
    "From: Marta <marta@example.com>\r\n"
    "To: me@example.com\r\n"
    "Subject: Plan\r\n"
    "Date: Thu, 6 Feb 2025 17:20:45 +0100\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
    "\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/plain; charset=\"UTF-8\"\r\n"
    "\r\n"
    "Plan?>> attached\r\n"
    "--inner\r\n"
    "Content-Type: text/html; charset=\"UTF-8\"\r\n"
    "\r\n"
    "<p>Plan attached</p>\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: image/png; name=\"dot.png\"\r\n"
    "Content-Disposition: attachment; filename=\"dot.png\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "iVBORw0KGgo=\r\n"
    "--outer--\r\n";

// Returns the ids of one list reply in order. A reply without a messages key, which is how an
// empty result arrives, yields an empty vector.
std::vector<std::string> idsOf(const Json& list) {
    std::vector<std::string> ids;
    for (const Json& message : list.value("messages", Json::array())) ids.push_back(message["id"]);
    return ids;
}

class GmailMessagesTest : public GmailTest {
protected:
    // Seven messages, the newest first in `ids_`.
    void addSeven() {
        // Each new message is inserted at the front, so after the loop ids_[0] is Day 7, the
        // latest Date, matching the newest-first order the list must answer.
        for (int day = 1; day <= 7; ++day) {
            ids_.insert(ids_.begin(),
                        google_.gmail().addMessage(
                            mail("Day " + std::to_string(day),
                                 "Tue, " + std::to_string(day) + " Apr 2025 08:00:00 +0000")));
        }
    }
    // Follows nextPageToken to the end; the page sizes seen and the ids in order.
    std::pair<std::vector<size_t>, std::vector<std::string>> walk(const std::string& firstTarget) {
        std::vector<size_t> sizes;
        std::vector<std::string> ids;
        std::string target = firstTarget;
        // The guard ends the walk after 20 pages, so a token that never runs out fails the test
        // instead of hanging it.
        for (int guard = 0; guard < 20; ++guard) {
            const Reply reply = api().get(target);
            EXPECT_EQ(reply.status, 200) << reply.body;
            const Json page = reply.json();
            // Every page reports the total number of matches, not the size of that page.
            EXPECT_EQ(page["resultSizeEstimate"], ids_.size());
            const std::vector<std::string> pageIds = idsOf(page);
            sizes.push_back(pageIds.size());
            ids.insert(ids.end(), pageIds.begin(), pageIds.end());
            if (!page.contains("nextPageToken")) break;
            // The token is joined with ? or & depending on whether the first target already has a
            // query. This repeats maxResults and the other parameters on every page request.
            target = firstTarget + (firstTarget.find('?') == std::string::npos ? "?" : "&") +
                     "pageToken=" + page["nextPageToken"].get<std::string>();
        }
        return {sizes, ids};
    }

    std::vector<std::string> ids_;
};

TEST_F(GmailMessagesTest, ListPagesNewestFirstBySettablePageSizeAndMaxResults) {
    addSeven();
    struct Case {
        size_t pageSize;  // 0: Gmail's own
        std::string query;
        std::vector<size_t> pages;
    };
    // A page size set by one row persists into the next, because 0 skips setPageSize. The
    // maxResults=2 row therefore runs at page size 3, and since 2 is smaller, seven messages come
    // as 2, 2, 2 and 1. The first row shows that the default page size holds all seven.
    const Case cases[] = {
        {0, "", {7}},
        {3, "", {3, 3, 1}},
        {0, "?maxResults=2", {2, 2, 2, 1}},
        {3, "?maxResults=10", {3, 3, 1}},  // a page holds no more than the page size
        {7, "", {7}},                      // no token after an exactly full last page
    };
    for (const Case& c : cases) {
        if (c.pageSize) google_.setPageSize(c.pageSize);
        const auto [sizes, ids] = walk(kMessages + c.query);
        EXPECT_EQ(sizes, c.pages) << c.pageSize << c.query;
        EXPECT_EQ(ids, ids_) << c.pageSize << c.query;
    }
    const Json page = api().get(kMessages + "?maxResults=1").json();
    // A lone message forms its own thread, so threadId equals its id, and a list entry carries
    // only these two fields.
    EXPECT_EQ(page["messages"][0], (Json{{"id", ids_[0]}, {"threadId", ids_[0]}}));
}

TEST_F(GmailMessagesTest, ListRefusesBadPageTokensAndMaxResults) {
    addSeven();
    // A token that was never issued is refused even when it looks like a well-formed number. A
    // maxResults of zero and a non-numeric maxResults are refused too.
    for (const std::string query : {"?pageToken=abc", "?pageToken=00000000000000000001",
                                    "?maxResults=0", "?maxResults=ten"}) {
        const Reply reply = api().get(kMessages + query);
        EXPECT_EQ(reply.status, 400) << query;
        EXPECT_EQ(reply.json()["error"]["status"], "INVALID_ARGUMENT") << query;
    }
}

TEST_F(GmailMessagesTest, AnEmptyListOmitsMessagesAndSaysZero) {
    const Reply reply = api().get(kMessages + "?labelIds=INBOX");
    ASSERT_EQ(reply.status, 200);
    // With no matches the reply is exactly the zero estimate, with no empty messages array.
    EXPECT_EQ(reply.json(), Json::parse(R"({"resultSizeEstimate":0})"));
}

TEST_F(GmailMessagesTest, ListKeepsMessagesCarryingEveryNamedLabel) {
    Mailbox& gmail = google_.gmail();
    const std::string work = gmail.addLabel("Work");
    const std::string inboxUnread = gmail.addMessage(mail("1"), {"INBOX", "UNREAD"});
    const std::string inboxWork = gmail.addMessage(mail("2"), {"INBOX", work});
    const std::string all = gmail.addMessage(mail("3"), {"INBOX", "UNREAD", work});
    const std::string spam = gmail.addMessage(mail("4"), {"SPAM", "UNREAD"});
    const std::string trash = gmail.addMessage(mail("5"), {"TRASH", work});
    struct Case {
        std::string query;
        std::vector<std::string> ids;
    };
    // When several labelIds are named, a message must carry all of them. So INBOX with UNREAD
    // drops the message that has only INBOX and Work. An unknown label id yields an empty list,
    // not an error.
    const Case cases[] = {
        {"?labelIds=INBOX", {inboxUnread, inboxWork, all}},
        {"?labelIds=INBOX&labelIds=UNREAD", {inboxUnread, all}},
        {"?labelIds=UNREAD&labelIds=" + work, {all}},
        {"?labelIds=UNREAD", {inboxUnread, all}},  // spam and trash only when asked for
        {"?labelIds=UNREAD&includeSpamTrash=true", {inboxUnread, all, spam}},
        {"?labelIds=TRASH", {trash}},
        {"?labelIds=SPAM", {spam}},
        {"?labelIds=Label_404", {}},
        {"", {inboxUnread, inboxWork, all}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(idsOf(api().get(kMessages + c.query).json()), UnorderedElementsAreArray(c.ids))
            << c.query;
    }
}

TEST_F(GmailMessagesTest, GetFullAnswersGmailsPayloadTree) {
    const std::string id = google_.gmail().addMessage(kPlan, {"INBOX", "UNREAD"});
    const Reply reply = api().get(kMessages + "/" + id);
    ASSERT_EQ(reply.status, 200) << reply.body;
    Json message = reply.json();
    // The attachment id is opaque, so it is read back from the reply and spliced into the expected
    // tree.
    const std::string attachmentId = message["payload"]["parts"][1]["body"]["attachmentId"];
    EXPECT_FALSE(attachmentId.empty());
    const Json expected = Json::parse(R"({
      "id": ")" + id + R"(", "threadId": ")" +
                                      id + R"(", "labelIds": ["INBOX", "UNREAD"],
      "snippet": "Plan?&gt;&gt; attached",
      "payload": {
        "partId": "", "mimeType": "multipart/mixed", "filename": "",
        "headers": [
          {"name": "From", "value": "Marta <marta@example.com>"},
          {"name": "To", "value": "me@example.com"},
          {"name": "Subject", "value": "Plan"},
          {"name": "Date", "value": "Thu, 6 Feb 2025 17:20:45 +0100"},
          {"name": "MIME-Version", "value": "1.0"},
          {"name": "Content-Type", "value": "multipart/mixed; boundary=\"outer\""}],
        "body": {"size": 0},
        "parts": [
          {"partId": "0", "mimeType": "multipart/alternative", "filename": "",
           "headers": [{"name": "Content-Type", "value": "multipart/alternative; boundary=\"inner\""}],
           "body": {"size": 0},
           "parts": [
             {"partId": "0.0", "mimeType": "text/plain", "filename": "",
              "headers": [{"name": "Content-Type", "value": "text/plain; charset=\"UTF-8\""}],
              "body": {"size": 16, "data": "UGxhbj8-PiBhdHRhY2hlZA=="}},
             {"partId": "0.1", "mimeType": "text/html", "filename": "",
              "headers": [{"name": "Content-Type", "value": "text/html; charset=\"UTF-8\""}],
              "body": {"size": 20, "data": "PHA-UGxhbiBhdHRhY2hlZDwvcD4="}}]},
          {"partId": "1", "mimeType": "image/png", "filename": "dot.png",
           "headers": [
             {"name": "Content-Type", "value": "image/png; name=\"dot.png\""},
             {"name": "Content-Disposition", "value": "attachment; filename=\"dot.png\""},
             {"name": "Content-Transfer-Encoding", "value": "base64"}],
           "body": {"attachmentId": ")" +
                                      attachmentId + R"(", "size": 8}}]},
      "sizeEstimate": )" + std::to_string(std::string(kPlan).size()) +
                                      R"(,
      "historyId": ")" + std::to_string(google_.gmail().message(id)->historyId) +
                                      R"(",
      "internalDate": "1738858845000"})");
    EXPECT_EQ(message, expected);
    EXPECT_TRUE(message["historyId"].is_string());
    EXPECT_TRUE(message["sizeEstimate"].is_number());
}

TEST_F(GmailMessagesTest, GetAnswersTheOtherFormats) {
    const std::string id = google_.gmail().addMessage(kPlan);
    // The minimal format omits both payload and raw yet still carries internalDate.
    const Json minimal = api().get(kMessages + "/" + id + "?format=minimal").json();
    EXPECT_FALSE(minimal.contains("payload"));
    EXPECT_FALSE(minimal.contains("raw"));
    EXPECT_EQ(minimal["internalDate"], "1738858845000");

    const Json metadata = api()
                              .get(kMessages + "/" + id +
                                   "?format=metadata&metadataHeaders=subject&metadataHeaders=From")
                              .json();
    // Requested headers match regardless of case ("subject" finds Subject). They come back in the
    // message's own order, From before Subject, not in the request's order. The metadata payload
    // has neither body nor parts.
    EXPECT_EQ(metadata["payload"],
              Json::parse(R"({"partId": "", "mimeType": "multipart/mixed", "filename": "",
        "headers": [{"name": "From", "value": "Marta <marta@example.com>"}, {"name": "Subject", "value": "Plan"}]})"));

    const Json raw = api().get(kMessages + "/" + id + "?format=raw").json();
    EXPECT_FALSE(raw.contains("payload"));
    EXPECT_EQ(base64Decode(raw["raw"].get<std::string>()), std::string(kPlan));
    // raw uses the web-safe base64 alphabet, so neither + nor / may appear in it.
    EXPECT_EQ(raw["raw"].get<std::string>().find_first_of("+/"), std::string::npos);
}

TEST_F(GmailMessagesTest, GetRefusesUnknownIdsAndFormats) {
    const std::string id = google_.gmail().addMessage(kPlan);
    struct Case {
        std::string target;
        int status;
        std::string message;
    };
    // A well-shaped id that is not stored gets 404, while a malformed id gets 400. An unknown
    // format names the enum type in its message.
    const Case cases[] = {
        {kMessages + "/" + id + "?format=short", 400,
         "Invalid value at 'format' (type.googleapis.com/google.apps.gmail.v1.Format), \"short\""},
        {kMessages + "/18f0ffffffffffff", 404, "Requested entity was not found."},
        {kMessages + "/not-an-id", 400, "Invalid id value"},
    };
    for (const Case& c : cases) {
        const Reply reply = api().get(c.target);
        EXPECT_EQ(reply.status, c.status) << c.target;
        EXPECT_EQ(reply.json()["error"]["message"], c.message) << c.target;
    }
}

TEST_F(GmailMessagesTest, AttachmentsGetAnswersThePartsBytes) {
    const std::string id = google_.gmail().addMessage(kPlan);
    const Json message = api().get(kMessages + "/" + id).json();
    const std::string attachmentId = message["payload"]["parts"][1]["body"]["attachmentId"];
    const Reply reply = api().get(kMessages + "/" + id + "/attachments/" + attachmentId);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json(), Json::parse(R"({"size": 8, "data": "iVBORw0KGgo="})"));

    // An unknown attachment token is a 400 with its own message, not a 404.
    const Reply unknown = api().get(kMessages + "/" + id + "/attachments/ANGjdJ_nothing");
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.json()["error"]["message"], "Invalid attachment token");
}

TEST_F(GmailMessagesTest, BodiesKeepTheirCharsetWhileSnippetsAreUtf8) {
    const std::string id = google_.gmail().addMessage(
        "Subject: =?ISO-8859-1?Q?Caf=E9?=\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\nCaf\xE9 cr\xE8me?");
    const Json message = api().get(kMessages + "/" + id).json();
    EXPECT_EQ(message["payload"]["body"]["data"], "Q2Fm6SBjcuhtZT8=");  // the Latin-1 bytes
    // The snippet and the decoded encoded-word Subject are converted to UTF-8, each accented
    // letter becoming two bytes. The body stays as the 11 source bytes, which is 16 base64
    // characters with one padding sign.
    EXPECT_EQ(message["snippet"], "Caf\xC3\xA9 cr\xC3\xA8me?");
    EXPECT_EQ(message["payload"]["headers"][0]["value"], "Caf\xC3\xA9");
}

TEST_F(GmailMessagesTest, InsertStoresTheRawMessageWithItsLabels) {
    // Fixing the clock makes the default internalDate, which is the time the message was received,
    // predictable.
    google_.gmail().setNowMillis(1750000000000);
    const std::string raw = mail("Inserted", "Tue, 1 Apr 2025 08:00:00 +0000");
    const Reply reply =
        api().post(kMessages, Json{{"raw", webSafeBase64Encode(raw)}, {"labelIds", {"DRAFT"}}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json answer = reply.json();
    const std::string id = answer["id"];
    // The insert reply echoes only id, threadId and the labels that were given.
    EXPECT_EQ(answer, (Json{{"id", id}, {"threadId", id}, {"labelIds", {"DRAFT"}}}));
    const Json stored = api().get(kMessages + "/" + id).json();
    EXPECT_EQ(stored["internalDate"], "1750000000000");  // received now, by default
    // Index 2 is where the Subject header built by mail() falls in the header list.
    EXPECT_EQ(stored["payload"]["headers"][2]["value"], "Inserted");

    const Reply byDate = api().post(kMessages + "?internalDateSource=dateHeader",
                                    Json{{"raw", webSafeBase64Encode(raw)}});
    const Json dated = api().get(kMessages + "/" + byDate.json()["id"].get<std::string>()).json();
    // With internalDateSource=dateHeader the Date header's instant is used: 1743494400000 ms falls
    // at 08:00:00 UTC, the header's time.
    EXPECT_EQ(dated["internalDate"], "1743494400000");
    // A message inserted without labels has no labelIds key at all, rather than an empty array.
    EXPECT_FALSE(dated.contains("labelIds"));
}

TEST_F(GmailMessagesTest, InsertAndSendRefuseWhatGmailRefuses) {
    const std::string noRecipient = "Subject: nobody\r\n\r\nhello";
    struct Case {
        std::string path;
        Json body;
        std::string message;
    };
    // send ignores id and labelIds and still needs raw. insert checks every label before storing,
    // so one unknown label fails the whole request. Only send is tried with a message that lacks a
    // recipient.
    const Case cases[] = {
        {kMessages, Json::object(),
         "'raw' RFC822 payload message string or uploading message via /upload/* URL required"},
        {kMessages + "/send", Json{{"id", "18f0a00000000011"}, {"labelIds", {"INBOX"}}},
         "'raw' RFC822 payload message string or uploading message via /upload/* URL required"},
        {kMessages, Json{{"raw", "not base64!"}},
         "Invalid value at 'message.raw' (TYPE_BYTES), Base64 decoding failed for \"not base64!\""},
        {kMessages, Json{{"raw", webSafeBase64Encode(mail("x"))}, {"labelIds", {"Label_9"}}},
         "Invalid label: Label_9"},
        {kMessages + "/send", Json{{"raw", webSafeBase64Encode(noRecipient)}},
         "Recipient address required"},
    };
    for (const Case& c : cases) {
        const Reply reply = api().post(c.path, c.body);
        EXPECT_EQ(reply.status, 400) << c.body;
        EXPECT_EQ(reply.json()["error"]["message"], c.message) << c.body;
    }
    // No refused request may leave a stored message behind.
    EXPECT_EQ(google_.gmail().messageCount(), 0u);
}

TEST_F(GmailMessagesTest, SendStoresASentMessageInItsThread) {
    // The reply's In-Reply-To names this Message-ID, which places the sent reply in this message's
    // thread.
    const std::string first = google_.gmail().addMessage(
        mail("Question", "Tue, 1 Apr 2025 08:00:00 +0000", "?", "Message-ID: <q@example.com>\r\n"));
    const std::string reply = mail("Re: Question", "Tue, 1 Apr 2025 09:00:00 +0000", "Answer",
                                   "In-Reply-To: <q@example.com>\r\n");
    const Reply sent = api().post(kMessages + "/send", Json{{"raw", webSafeBase64Encode(reply)}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    // A sent message gets SENT as its only label and the threadId of the message it answers.
    EXPECT_EQ(sent.json()["labelIds"], Json({"SENT"}));
    EXPECT_EQ(sent.json()["threadId"], first);
    // A message with no reply headers still joins a thread when threadId is given explicitly.
    const Reply joined =
        api().post(kMessages + "/send",
                   Json{{"raw", webSafeBase64Encode(mail("Other"))}, {"threadId", first}});
    EXPECT_EQ(joined.json()["threadId"], first);
    // Only the two sent messages carry SENT.
    EXPECT_EQ(idsOf(api().get(kMessages + "?labelIds=SENT").json()).size(), 2u);
}

TEST_F(GmailMessagesTest, ModifyAddsAndRemovesLabels) {
    const std::string work = google_.gmail().addLabel("Work");
    const std::string id = google_.gmail().addMessage(mail("x"), {"INBOX", "UNREAD"});
    const uint64_t historyBefore = google_.gmail().message(id)->historyId;
    // INBOX is added while already present and must not be duplicated. The reply's order, INBOX
    // then Work, keeps the existing label first and appends the new one.
    const Reply reply =
        api().post(kMessages + "/" + id + "/modify",
                   Json{{"addLabelIds", {work, "INBOX"}}, {"removeLabelIds", {"UNREAD"}}});
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json(), (Json{{"id", id}, {"threadId", id}, {"labelIds", {"INBOX", work}}}));
    // Changing labels advances the message's historyId.
    EXPECT_GT(google_.gmail().message(id)->historyId, historyBefore);

    // A refused modify changes nothing, as the final label check shows. An unknown message id is a
    // 404 even with an empty body.
    const Reply badLabel =
        api().post(kMessages + "/" + id + "/modify", Json{{"addLabelIds", {"Label_77"}}});
    EXPECT_EQ(badLabel.status, 400);
    EXPECT_EQ(badLabel.json()["error"]["message"], "Invalid label: Label_77");
    EXPECT_EQ(api().post(kMessages + "/18f0ffffffffffff/modify", Json::object()).status, 404);
    EXPECT_THAT(google_.gmail().message(id)->labelIds, ElementsAre("INBOX", work));
}

TEST_F(GmailMessagesTest, DeletesAnswerNoContentAndTrashLabels) {
    const std::string a = google_.gmail().addMessage(mail("a"));
    const std::string b = google_.gmail().addMessage(mail("b"));
    const std::string c = google_.gmail().addMessage(mail("c"));
    const std::string d = google_.gmail().addMessage(mail("d"));

    const Reply batch =
        api().post(kMessages + "/batchDelete", Json{{"ids", {a, b, "18f0ffffffffffff"}}});
    EXPECT_EQ(batch.status, 204);
    EXPECT_EQ(batch.body, "");
    const Reply single = api().del(kMessages + "/" + c);
    EXPECT_EQ(single.status, 204);
    EXPECT_EQ(single.body, "");
    // Deletion is permanent, so a second delete of the same id gets 404.
    EXPECT_EQ(api().del(kMessages + "/" + c).status, 404);

    const Reply trashed = api().post(kMessages + "/" + d + "/trash", Json::object());
    // Trash adds TRASH and keeps INBOX. The trashed message then drops out of the default list yet
    // stays stored: the count of 1 is d, since a, b and c were deleted.
    EXPECT_EQ(trashed.json()["labelIds"], Json({"INBOX", "TRASH"}));
    EXPECT_THAT(idsOf(api().get(kMessages).json()), IsEmpty());
    EXPECT_EQ(google_.gmail().messageCount(), 1u);
}

TEST_F(GmailMessagesTest, PrettyPrintFalseAnswersCompactJson) {
    // prettyPrint=false gives compact JSON. Without it, bodies are indented by two spaces and end
    // with a newline.
    EXPECT_EQ(api().get(kMessages + "?prettyPrint=false").body, R"({"resultSizeEstimate":0})");
    EXPECT_EQ(api().get(kMessages).body, "{\n  \"resultSizeEstimate\": 0\n}\n");
}

}  // namespace
}  // namespace brisvane::fake::test
