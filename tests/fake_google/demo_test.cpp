// The demo mailbox, read back through the API: enough messages of every kind
// the mail functions meet.
#include <set>

#include "testing/fake_google/demo_mailbox.h"
#include "testing/fake_google/mime_codec.h"
#include "tests/fake_google/gmail_fixture.h"

namespace brisvane::fake::test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Ge;
using ::testing::IsSupersetOf;
using ::testing::Le;
using Json = nlohmann::json;

constexpr int64_t k2025 = 1735689600000;  // 2025-01-01 00:00 UTC
// 365 days of 86,400,000 ms after k2025, which is 2026-01-01 00:00 UTC; the date check below is
// half-open, so only 2025 dates pass.
constexpr int64_t k2026 = 1767225600000;

// A part without children, with depth counting the multipart levels above it: 0 for a single-part
// payload.
struct Leaf {
    std::string mimeType;
    std::string filename;
    Json body;
    int depth;
};

// Recurses only into parts that carry "parts"; a text leaf inside multipart/alternative inside
// multipart/mixed is pushed with depth 2.
void collectLeaves(const Json& part, int depth, std::vector<Leaf>& out) {
    if (!part.contains("parts")) {
        out.push_back({part["mimeType"], part["filename"], part["body"], depth});
        return;
    }
    for (const Json& child : part["parts"]) collectLeaves(child, depth + 1, out);
}

class DemoTest : public GmailTest {
protected:
    // Loads the demo mailbox straight into the Gmail store, then reads it back through the API.
    // includeSpamTrash counts spam and trash too, maxResults=500 lets one page hold the whole
    // mailbox, and each message is fetched by id because list entries carry no payload.
    void SetUp() override {
        GmailTest::SetUp();
        loadDemoMailbox(google_.gmail());
        const Json list = api().get(kMessages + "?includeSpamTrash=true&maxResults=500").json();
        for (const Json& entry : list["messages"]) {
            messages_.push_back(api().get(kMessages + "/" + entry["id"].get<std::string>()).json());
        }
    }

    // Returns the decoded bytes of the first leaf of the given type that refers to an attachment
    // id. Inline leaves are skipped, and the result is an empty string when there is no such leaf
    // or the base64 does not decode.
    std::string attachmentBytes(const Json& message, const std::string& type) {
        std::vector<Leaf> leaves;
        collectLeaves(message["payload"], 0, leaves);
        for (const Leaf& leaf : leaves) {
            if (leaf.mimeType != type || !leaf.body.contains("attachmentId")) continue;
            const Json answer =
                api()
                    .get(kMessages + "/" + message["id"].get<std::string>() + "/attachments/" +
                         leaf.body["attachmentId"].get<std::string>())
                    .json();
            return base64Decode(answer["data"].get<std::string>()).value_or("");
        }
        return "";
    }

    std::vector<Json> messages_;
};

TEST_F(DemoTest, HoldsTwentyToFortyDatedMessagesWithSnippetsAndKnownLabels) {
    EXPECT_THAT(messages_.size(), AllOf(Ge(20u), Le(40u)));
    // Equal to the store's count, which shows the single listed page held every message.
    EXPECT_EQ(messages_.size(), google_.gmail().messageCount());
    std::set<std::string> labelIds;
    const Json labels = api().get(kLabels).json()["labels"];
    for (const Json& label : labels) labelIds.insert(label["id"].get<std::string>());
    std::set<std::string> names;
    for (const GmailLabel& label : google_.gmail().labels()) names.insert(label.name);
    EXPECT_THAT(names,
                IsSupersetOf({"Receipts", "Travel", "Projects", "Projects/Brisvane", "Family"}));
    for (const Json& message : messages_) {
        EXPECT_FALSE(message["snippet"].get<std::string>().empty()) << message["id"];
        const int64_t date = std::stoll(message["internalDate"].get<std::string>());
        // internalDate is a string of epoch milliseconds in the Gmail API, hence stoll.
        EXPECT_TRUE(date >= k2025 && date < k2026)
            << message["id"] << " is not dated by its Date header";
        // Every label id on a message must be one the labels endpoint lists.
        for (const Json& id : message["labelIds"])
            EXPECT_TRUE(labelIds.count(id.get<std::string>())) << id;
    }
}

TEST_F(DemoTest, CoversEveryKindOfMessageTheMailFunctionsMeet) {
    std::set<std::string> kinds;
    for (const Json& message : messages_) {
        const Json& payload = message["payload"];
        std::vector<Leaf> leaves;
        collectLeaves(payload, 0, leaves);
        kinds.insert("top:" + payload["mimeType"].get<std::string>());
        for (const Leaf& leaf : leaves) {
            // Depth 2 or more means a multipart inside a multipart.
            if (leaf.depth >= 2) kinds.insert("nested");
            // Only parts served through an attachmentId count as attachments, not parts with
            // inline data.
            if (leaf.body.contains("attachmentId")) kinds.insert("attachment:" + leaf.mimeType);
        }
    }
    EXPECT_THAT(kinds, IsSupersetOf({"top:text/plain", "top:text/html", "top:multipart/alternative",
                                     "top:multipart/mixed", "top:multipart/related", "nested",
                                     "attachment:image/png", "attachment:application/pdf"}));
}

TEST_F(DemoTest, AttachmentsAreRealFiles) {
    std::set<std::string> signatures;
    for (const Json& message : messages_) {
        const std::string png = attachmentBytes(message, "image/png");
        const std::string pdf = attachmentBytes(message, "application/pdf");
        // Keeps each file's leading bytes: the 8-byte PNG signature and the 5-byte "%PDF-" header.
        if (!png.empty()) signatures.insert(png.substr(0, 8));
        if (!pdf.empty()) signatures.insert(pdf.substr(0, 5));
    }
    EXPECT_THAT(signatures, IsSupersetOf({std::string("\x89PNG\r\n\x1A\n"), std::string("%PDF-")}));
}

TEST_F(DemoTest, HasDecodedNonAsciiHeadersAndALatin1Body) {
    std::set<std::string> subjects;
    bool latin1Body = false;
    for (const Json& message : messages_) {
        for (const Json& header : message["payload"]["headers"]) {
            // Header values arrive decoded, so the expected subjects are written as UTF-8 byte
            // escapes.
            if (header["name"] == "Subject") subjects.insert(header["value"]);
        }
        const Json& body = message["payload"]["body"];
        // Only a top-level text/plain body with inline data is checked. Its raw bytes must fail
        // UTF-8 validation while the snippet holds the phrase in UTF-8, so the snippet is decoded
        // from the body's own charset.
        if (message["payload"]["mimeType"] == "text/plain" && body.contains("data")) {
            const std::string bytes = base64Decode(body["data"].get<std::string>()).value_or("");
            latin1Body =
                latin1Body || (!isValidUtf8(bytes) && message["snippet"].get<std::string>().find(
                                                          "\xC2\xBFPodemos") != std::string::npos);
        }
    }
    EXPECT_THAT(subjects, Contains("Gr\xC3\xBC\xC3\x9F"
                                   "e aus M\xC3\xBCnchen \xE2\x80\x93 Treffen am Freitag?"));
    EXPECT_THAT(subjects, Contains("Reuni\xC3\xB3n del martes"));
    EXPECT_TRUE(latin1Body);
}

TEST_F(DemoTest, RepliesShareTheirThread) {
    std::map<std::string, std::set<std::string>> threadsBySubject;
    for (const Json& message : messages_) {
        for (const Json& header : message["payload"]["headers"]) {
            if (header["name"] != "Subject") continue;
            std::string subject = header["value"];
            // Strips one "Re: " so a reply files under its original's subject; a single thread id
            // per subject means they share a thread.
            if (subject.starts_with("Re: ")) subject = subject.substr(4);
            threadsBySubject[subject].insert(message["threadId"]);
        }
    }
    EXPECT_EQ(threadsBySubject["Stand-up moved to 10:30 tomorrow"].size(), 1u);
    EXPECT_EQ(threadsBySubject["Photo from the weekend"].size(), 1u);
}

}  // namespace
}  // namespace brisvane::fake::test
