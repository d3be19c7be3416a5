// The emulator as strict as Gmail: tokens must carry one of the method's
// scopes, JSON bodies have a size limit and large messages come as uploads,
// SENT and DRAFT cannot be added by hand, and a message that a mail client
// could not read is refused.
#include "testing/fake_google/mime_codec.h"
#include "tests/fake_google/gmail_fixture.h"

namespace brisvane::fake::test {
namespace {

using Json = nlohmann::json;

// Scopes granted to test tokens. kTasks belongs to another service and reaches no Gmail method.
constexpr const char* kFullGmail = "https://mail.google.com/";
constexpr const char* kReadOnly = "https://www.googleapis.com/auth/gmail.readonly";
constexpr const char* kSendOnly = "https://www.googleapis.com/auth/gmail.send";
constexpr const char* kModifyScope = "https://www.googleapis.com/auth/gmail.modify";
constexpr const char* kTasks = "https://www.googleapis.com/auth/tasks";

class GmailStrictTest : public GmailTest {
protected:
    // A client whose token was granted `scope` alone.
    ApiClient clientWith(const std::string& scope) {
        // The emulator's own OAuth service issues the token, so the Gmail side sees exactly this
        // one scope.
        const std::string token = google_.oauth().issueAccessToken(scope);
        return ApiClient(google_, token);
    }

    Json sendBody(const std::string& raw) { return Json{{"raw", webSafeBase64Encode(raw)}}; }
};

TEST_F(GmailStrictTest, EachMethodNeedsOneOfItsScopes) {
    const std::string id = google_.gmail().addMessage(mail("Held"), {"INBOX"});
    struct Case {
        const char* scope;
        std::string method;
        std::string target;
        Json body;
        int status;
    };
    // Read-only may list but neither modify nor create. Send-only may send but neither insert nor
    // list. Modify may change labels but not batchDelete. Only the full mail scope reaches
    // batchDelete, which answers 204.
    const Case cases[] = {
        {kReadOnly, "GET", kMessages, {}, 200},
        {kReadOnly, "GET", kLabels, {}, 200},
        {kReadOnly, "POST", kMessages + "/" + id + "/modify", Json::object(), 403},
        {kReadOnly, "POST", kLabels, Json{{"name", "New"}}, 403},
        {kSendOnly, "POST", kMessages + "/send", Json{{"raw", webSafeBase64Encode(mail("x"))}},
         200},
        {kSendOnly, "POST", kMessages, Json{{"raw", webSafeBase64Encode(mail("x"))}}, 403},
        {kSendOnly, "GET", kMessages, {}, 403},
        {kModifyScope, "POST", kMessages + "/" + id + "/modify", Json::object(), 200},
        {kModifyScope, "POST", kMessages + "/batchDelete", Json{{"ids", {id}}}, 403},
        {kTasks, "GET", kLabels, {}, 403},
        {kFullGmail, "POST", kMessages + "/batchDelete", Json{{"ids", {id}}}, 204},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scope) + " " + c.method + " " + c.target);
        ApiClient client = clientWith(c.scope);
        const Reply reply =
            c.method == "GET" ? client.get(c.target) : client.post(c.target, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
    }
}

TEST_F(GmailStrictTest, AnInsufficientScopeIsRefusedAsGoogleRefusesIt) {
    const size_t labelsBefore = google_.gmail().labels().size();
    // Creating a label needs a scope that readonly lacks, so the reply must match Google's scope
    // error in full, details included.
    const Reply reply = clientWith(kReadOnly).post(kLabels, Json{{"name", "New"}});
    ASSERT_EQ(reply.status, 403);
    const Json expected = Json::parse(R"({"error":{
        "code":403,
        "message":"Request had insufficient authentication scopes.",
        "errors":[{"message":"Insufficient Permission","domain":"global",
                   "reason":"insufficientPermissions"}],
        "status":"PERMISSION_DENIED",
        "details":[{"@type":"type.googleapis.com/google.rpc.ErrorInfo",
                    "reason":"ACCESS_TOKEN_SCOPE_INSUFFICIENT","domain":"googleapis.com",
                    "metadata":{"service":"gmail.googleapis.com",
                                "method":"gmail.users.labels.create"}}]}})");
    EXPECT_EQ(reply.json(), expected);
    // Besides the body, the WWW-Authenticate header names insufficient_scope, and the refused
    // create adds no label.
    EXPECT_THAT(reply.header("WWW-Authenticate"), ::testing::HasSubstr("insufficient_scope"));
    EXPECT_EQ(google_.gmail().labels().size(), labelsBefore);
}

TEST_F(GmailStrictTest, TheDemoTokenCarriesFullAccess) {
    // The demo session signs in with full access to every service it uses.
    for (const char* scope : {kFullGmail, "https://www.googleapis.com/auth/calendar",
                              "https://www.googleapis.com/auth/contacts", kTasks}) {
        // fullAccessScope contains every listed scope as a substring, and api() is shown to create
        // labels with it.
        EXPECT_NE(OAuthService::fullAccessScope().find(scope), std::string::npos) << scope;
    }
    EXPECT_EQ(api().post(kLabels, Json{{"name", "Made"}}).status, 200);
}

TEST_F(GmailStrictTest, AJsonBodyOver5MiBIsTooLarge) {
    // Lines of 76 characters plus CRLF grow the mail to about 4 MiB. Base64 enlarges that by 4/3,
    // to over 5.3 MiB, so the JSON body passes the 5 MiB limit and is refused with 413.
    std::string big = mail("Big");
    while (big.size() < 4 * 1024 * 1024) big += std::string(76, 'b') + "\r\n";
    const Reply reply = api().post(kMessages + "/send", sendBody(big));
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(google_.gmail().messageCount(), 0u);
}

TEST_F(GmailStrictTest, UploadsTakeTheMessageAloneOrBesideItsMetadata) {
    const std::string raw = mail("Uploaded");
    // uploadType=media takes the raw message as the whole body, typed message/rfc822, and stores
    // it byte for byte.
    const Reply sent =
        api().postText("/upload" + kMessages + "/send?uploadType=media", raw, "message/rfc822");
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(google_.gmail().message(sent.json()["id"].get<std::string>())->raw, raw);
    EXPECT_EQ(sent.json()["labelIds"], Json({"SENT"}));

    // uploadType=multipart pairs a JSON metadata part with the message part, in that order, under
    // multipart/related. The labels come from the metadata part.
    const std::string multipart =
        "--xyz\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n"
        R"({"labelIds":["DRAFT"]})"
        "\r\n--xyz\r\nContent-Type: message/rfc822\r\n\r\n" +
        raw + "\r\n--xyz--\r\n";
    const Reply inserted = api().postText("/upload" + kMessages + "?uploadType=multipart",
                                          multipart, "multipart/related; boundary=xyz");
    ASSERT_EQ(inserted.status, 200) << inserted.body;
    const auto draft = google_.gmail().message(inserted.json()["id"].get<std::string>());
    EXPECT_EQ(draft->labelIds, std::vector<std::string>{"DRAFT"});
    EXPECT_EQ(draft->raw, raw);
    // Each upload is counted once, under the method it reaches.
    EXPECT_EQ(google_.requestCount("gmail.users.messages.send"), 1u);
    EXPECT_EQ(google_.requestCount("gmail.users.messages.insert"), 1u);
}

TEST_F(GmailStrictTest, UploadsOutsideWhatTheMethodTakesAreRefused) {
    const std::string send = "/upload" + kMessages + "/send";
    struct Case {
        std::string target;
        std::string body;
        std::string type;
        int status;
    };
    // A media upload must be typed message/rfc822, and resumable uploads are refused. A multipart
    // body without its metadata and message parts is refused too. 36700161 bytes is 35 MiB plus
    // one, which gives 413.
    const Case cases[] = {
        {send + "?uploadType=media", mail("x"), "text/plain", 400},
        {send + "?uploadType=resumable", mail("x"), "message/rfc822", 400},
        {send + "?uploadType=multipart", mail("x"), "multipart/related; boundary=q", 400},
        {send + "?uploadType=media", std::string(36700161, 'a'), "message/rfc822", 413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + " " + c.type);
        EXPECT_EQ(api().postText(c.target, c.body, c.type).status, c.status);
    }
    EXPECT_EQ(google_.gmail().messageCount(), 0u);
}

TEST_F(GmailStrictTest, ModifyRefusesToAddTheLabelsGmailManages) {
    const std::string id = google_.gmail().addMessage(mail("x"), {"INBOX"});
    for (const char* label : {"SENT", "DRAFT"}) {
        const Reply reply =
            api().post(kMessages + "/" + id + "/modify", Json{{"addLabelIds", {label}}});
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.json()["error"]["message"], std::string("Invalid label: ") + label);
    }
    EXPECT_EQ(google_.gmail().message(id)->labelIds, std::vector<std::string>{"INBOX"});
}

// Each fault a mail client trips over, in a message that is otherwise fine.
TEST_F(GmailStrictTest, AMessageThatIsNotValidMailIsRefused) {
    const std::string date = "Mon, 6 Jan 2025 09:00:00 +0000";
    struct Case {
        const char* fault;
        std::string raw;
    };
    // Worked lengths: a 990-character Subject plus "Subject: " makes a 999-character header line,
    // one past 998. The folded case puts a space and 998 characters, 999 in all, on its
    // continuation line.
    const Case cases[] = {
        {"a bare UUID as Message-ID",
         mail("x", date, "Hi\r\n", "Message-ID: 5A1B2C3D-0000-4000-8000-000000000000\r\n")},
        {"MIME-Version 1", mail("x", date, "Hi\r\n", "MIME-Version: 1\r\n")},
        {"a French date", mail("x", "lun., 6 janv. 2025 09:00:00 +0000")},
        {"a date without a zone", mail("x", "Mon, 6 Jan 2025 09:00:00")},
        {"8-bit text in a 7bit part",
         mail("x", date, "Gr\xC3\xBC\xC3\x9F\x65\r\n", "Content-Transfer-Encoding: 7bit\r\n")},
        {"8-bit text without a transfer encoding", mail("x", date, "Gr\xC3\xBC\xC3\x9F\x65\r\n")},
        {"a line of 999 characters", mail("x", date, std::string(999, 'a') + "\r\n")},
        {"a header line of 999 characters", mail(std::string(999 - 9, 's'), date)},
        {"a folded header with a line of 999 characters",
         mail("x\r\n " + std::string(998, 's'), date)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // insert and send share the validity check, so each fault is tried against both routes.
        for (const std::string& target : {kMessages, kMessages + "/send"}) {
            const Reply reply = api().post(target, sendBody(c.raw));
            EXPECT_EQ(reply.status, 400) << target;
            EXPECT_THAT(reply.body, ::testing::HasSubstr("Invalid RFC 5322 message")) << target;
        }
    }
    EXPECT_EQ(google_.gmail().messageCount(), 0u);

    // The passing counterparts: an angle-bracketed Message-ID, MIME-Version 1.0 followed by a
    // comment, 8-bit text written as quoted-printable, and a body line of exactly 998 characters.
    const std::string fine = mail("x", date, "Gr=C3=BC=C3=9Fe\r\n" + std::string(998, 'a') + "\r\n",
                                  "Message-ID: <5A1B@example.com>\r\nMIME-Version: 1.0 (built)\r\n"
                                  "Content-Transfer-Encoding: quoted-printable\r\n");
    EXPECT_EQ(api().post(kMessages + "/send", sendBody(fine)).status, 200);
    // "Subject: " and 989 characters: 998 in all.
    EXPECT_EQ(api().post(kMessages + "/send", sendBody(mail(std::string(989, 's'), date))).status,
              200);
    // Each continuation line is a space or tab plus 997 characters, 998 in all. Folding thus keeps
    // every physical line within the limit even though the unfolded header is longer.
    const std::string folded = "x\r\n " + std::string(997, 's') + "\r\n\t" + std::string(997, 't');
    EXPECT_EQ(api().post(kMessages + "/send", sendBody(mail(folded, date))).status, 200);
}

}  // namespace
}  // namespace brisvane::fake::test
