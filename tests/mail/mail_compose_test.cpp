// Composing a new mail through the adapter: the builder it hands out, the
// fields by name, and the save that sends or stores the text and keeps a copy
// in the Documents folder.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/files/files.h"
#include "platform/syslog/syslog.h"
#include "tests/mail/mail_fixture.h"

namespace brisvane::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The builder's fields this adapter writes, for comparing in one go.
struct Fields {
    std::string body, htmlBody;
    bool isBodyHTML = false;
    std::string to, cc, bcc, replyTo, from, sender, subject, priority;
    // The defaulted equality compares all eleven members in declaration order, so one EXPECT_EQ
    // checks every field the adapter writes, and PrintTo below shows both sides when it fails.
    bool operator==(const Fields&) const = default;
};

// Braced initialisation of Fields is positional, so these getters must stay in the same order as
// the struct's members or values land in the wrong field.
Fields fieldsOf(const QRVMailMsg& m) {
    return {m.body(),    m.htmlBody(), m.isBodyHTML(), m.to(),      m.cc(),      m.bcc(),
            m.replyTo(), m.from(),     m.sender(),     m.subject(), m.priority()};
}

// googletest finds this PrintTo by argument-dependent lookup in the same namespace and uses it in
// failure messages instead of a raw byte dump.
void PrintTo(const Fields& f, std::ostream* os) {
    *os << "{body=" << f.body << " html=" << f.htmlBody << " isHTML=" << f.isBodyHTML
        << " to=" << f.to << " cc=" << f.cc << " bcc=" << f.bcc << " replyTo=" << f.replyTo
        << " from=" << f.from << " sender=" << f.sender << " subject=" << f.subject
        << " priority=" << f.priority << "}";
}

// Binary mode keeps the "\r\n" line ends that the copy checks look for; a file that cannot be
// opened yields the empty text.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string copyPath() {
    return files::documentsFolder() + "/myfile.txt";
}

class MailComposeTest : public MailTest {
protected:
    // Emptying the Documents folder before each test means no copy or leftover file from an
    // earlier test is there, which the one-entry count in the DontSend test depends on.
    void SetUp() override {
        MailTest::SetUp();
        fs::remove_all(files::documentsFolder());
        fs::create_directories(files::documentsFolder());
    }

    bool write(QRVMailMsg& mail, const std::string& name, const std::string& value) {
        return mail_->setMCOFieldData(mail, name, value);
    }

    // EXPECT_TRUE rather than ASSERT_TRUE, since googletest's ASSERT macros can only be used in
    // functions returning void.
    std::shared_ptr<QRVMailMsg> composed() {
        auto mail = mail_->newMCORecord();
        EXPECT_TRUE(mail);
        write(*mail, "to", "bob@example.com");
        write(*mail, "subject", "Numbers");
        write(*mail, "body", "See below.");
        return mail;
    }
};

TEST_F(MailComposeTest, FieldsAreWrittenByTheirRules) {
    using Writes = std::vector<std::pair<std::string, std::string>>;
    // A fresh builder reads every field empty and isBodyHTML false, except priority, which starts
    // as "Normal"; each case's expectation starts from this.
    const auto start = [] {
        Fields f;
        f.priority = "Normal";
        return f;
    };
    struct Case {
        const char* what;
        Writes writes;
        Fields expected;
    };
    std::vector<Case> cases;
    // Each case states only how its expectation differs from start(); add applies that change to a
    // copy and stores the case.
    auto add = [&](const char* what, Writes writes, auto change) {
        Fields expected = start();
        change(expected);
        cases.push_back({what, std::move(writes), expected});
    };
    // Names match in any case ("to" and "TO" write one field), and "replyto" and "ReplyToList"
    // both feed replyTo.
    add("recipients are joined, an empty value adds nothing",
        {{"to", "a@x.com"},
         {"TO", "b@x.com"},
         {"to", ""},
         {"cc", "c@x.com"},
         {"bcc", "d@x.com"},
         {"bcc", "d@x.com"},
         {"replyto", "r@x.com"},
         {"ReplyToList", "s@x.com"}},
        [](Fields& f) {
            f.to = "a@x.com, b@x.com";
            f.cc = "c@x.com";
            // Writing the same address twice keeps both; recipients are not made unique.
            f.bcc = "d@x.com, d@x.com";
            f.replyTo = "r@x.com, s@x.com";
        });
    // Both subject and priority writes end with "", so those fields end empty, while the empty
    // from and sender writes are ignored.
    add("subject and priority take the empty text, from and sender keep theirs",
        {{"subject", "Hi"},
         {"subject", ""},
         {"priority", "High"},
         {"priority", ""},
         {"from", "me@x.com"},
         {"from", ""},
         {"sender", "s@x.com"},
         {"sender", ""}},
        [](Fields& f) {
            // The empty priority write replaces the "Normal" that start() put there.
            f.priority = "";
            f.from = "me@x.com";
            f.sender = "s@x.com";
        });
    // Traced: "body" sets the plain text, then "htmlbody" sets the HTML text, clears the plain one
    // and turns isBodyHTML on.
    add("htmlbody after body empties the plain body",
        {{"body", "plain"}, {"htmlbody", "<b>html</b>"}}, [](Fields& f) {
            f.htmlBody = "<b>html</b>";
            f.isBodyHTML = true;
        });
    // The HTML text is cleared and isBodyHTML goes back to false, which is start()'s value, so
    // only body differs.
    add("body after htmlbody empties the HTML body and turns it off",
        {{"htmlbody", "<b>html</b>"}, {"Body", "plain"}}, [](Fields& f) { f.body = "plain"; });
    // "TRUE" counts as true in any case; with only a plain body present, its text is copied into
    // the HTML body as well.
    add("isbodyhtml TRUE copies a lone plain body", {{"body", "plain"}, {"IsBodyHTML", "TRUE"}},
        [](Fields& f) {
            f.body = f.htmlBody = "plain";
            f.isBodyHTML = true;
        });
    // Any value other than "true" turns isBodyHTML off; a lone HTML body is then copied into the
    // plain body.
    add("isbodyhtml with anything but true turns it off and copies a lone HTML body",
        {{"htmlbody", "<i>x</i>"}, {"isbodyhtml", "yes"}},
        [](Fields& f) { f.body = f.htmlBody = "<i>x</i>"; });
    // Traced: htmlbody sets the HTML text and turns HTML on; the empty body clears it and turns
    // HTML off; "true" copies the empty plain body and turns HTML on; "" turns it off again,
    // leaving every field as start() has it.
    add("isbodyhtml with the empty text turns it off",
        {{"htmlbody", "<i>x</i>"}, {"body", ""}, {"isbodyhtml", "true"}, {"isbodyhtml", ""}},
        [](Fields&) {});
    // These names are accepted (each write returns true) but change no field; only the first body
    // write shows.
    add("names that change nothing",
        {{"body", "plain"},
         {"bodyformat", "html"},
         {"BodyFormat", "text"},
         {"bodyencoding", "x"},
         {"bodytransferencoding", "x"},
         {"deliverynotificationoptions", "x"},
         {"subjectencoding", "x"}},
        [](Fields& f) { f.body = "plain"; });

    // Every case gets its own builder, so no case depends on what the one before wrote;
    // SCOPED_TRACE names the case on failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mail = mail_->newMCORecord();
        ASSERT_TRUE(mail);
        for (const auto& [name, value] : c.writes) {
            EXPECT_TRUE(write(*mail, name, value)) << name;
            expectClear(error());
        }
        EXPECT_EQ(fieldsOf(*mail), c.expected);
    }
}

// The capture starts after the body write, so only the isbodyhtml write's lines are seen;
// ElementsAre requires exactly these three in this order.
TEST_F(MailComposeTest, IsBodyHtmlLogsTheBodiesSizesNotTheirText) {
    auto mail = mail_->newMCORecord();
    write(*mail, "body", "plain text");
    systemlog::SyslogCapture log;
    write(*mail, "isbodyhtml", "True");
    // "plain text" is 10 bytes, and the HTML body is 10 bytes too because the lone plain body was
    // copied into it.
    EXPECT_THAT(log.lines(),
                ElementsAre("IsBodyHTML = 1", "Body = 10 bytes", "HTML Body = 10 bytes"));
}

TEST_F(MailComposeTest, AnUnknownFieldNameIsRefusedWithTheNameAsPassed) {
    auto mail = mail_->newMCORecord();
    EXPECT_FALSE(write(*mail, "Attachments", "a.pdf"));
    // The detail keeps the name exactly as passed, "Attachments" with its capital.
    expectError(error(), "Invalid field name specified.", -16014, "Attachments");
    // A fresh builder from QRVMailMsg::init() is the baseline, so the check does not restate
    // defaults such as priority "Normal".
    EXPECT_EQ(fieldsOf(*mail), fieldsOf(*QRVMailMsg::init()));
}

TEST_F(MailComposeTest, EveryOperationChecksTheServiceThenTheUser) {
    auto mail = QRVMailMsg::init();
    struct Guard {
        std::shared_ptr<rest::Service> service;
        std::string user;
        std::string message;
        int32_t code;
    };
    // The first guard lacks both service and user and still gets the service message, which shows
    // the service is checked before the user.
    const Guard guards[] = {
        {nullptr, "", "Google service handler is invalid or system not authenticated.", -16003},
        {service_, "", "No User ID specified.", -16008},
    };
    for (const Guard& g : guards) {
        SCOPED_TRACE(g.message);
        mail_->setService(g.service, g.user);
        EXPECT_EQ(mail_->newMCORecord(), nullptr);
        expectError(error(), g.message, g.code);
        EXPECT_FALSE(write(*mail, "subject", "x"));
        expectError(error(), g.message, g.code);
        // A refused save answers the text "!!ERROR!!" rather than no value.
        EXPECT_EQ(mail_->saveMCORecord(*mail, std::nullopt, std::nullopt, true), "!!ERROR!!");
        expectError(error(), g.message, g.code);
    }
    // After both guards nothing happened: the subject write was not applied, no request reached
    // the emulator and no copy was written.
    EXPECT_EQ(mail->subject(), "");
    EXPECT_THAT(google_.requests(), IsEmpty());
    EXPECT_FALSE(fs::exists(copyPath()));
}

TEST_F(MailComposeTest, NewMCORecordTracesItsStepsAndLeavesTheNestingAsItFound) {
    // The logger takes every path component before "LogFile.txt" as a folder.
    const std::string logPath = files::homeFolder() + "/trace/LogFile.txt";
    struct Case {
        const char* what;
        std::shared_ptr<rest::Service> service;
        std::string user;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"made",
         service_,
         "me",
         {"FUNCTION ENTER: newMCORecord", "Testing service...", "Testing user ID",
          "Allocating and initializing MCO message builder", "Returning Message is not nil",
          "FUNCTION EXIT: newMCORecord"}},
        {"no service",
         nullptr,
         "me",
         {"FUNCTION ENTER: newMCORecord", "Testing service...", "FUNCTION EXIT: newMCORecord"}},
        {"no user",
         service_,
         "",
         {"FUNCTION ENTER: newMCORecord", "Testing service...", "Testing user ID",
          "userID is empty!", "FUNCTION EXIT: newMCORecord"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(logPath);
        // A new logger per case writes to a freshly removed file, so each case's lines are read
        // alone.
        PluginLogger logger("Brisvane", logPath, files::homeFolder());
        const int64_t depth = logger.depth();
        mail_->setService(c.service, c.user);
        mail_->newMCORecord(&logger);
        // The nesting depth must be back to its starting value on every path out of newMCORecord,
        // the failing ones included.
        EXPECT_EQ(logger.depth(), depth);
        std::vector<std::string> traced;
        std::ifstream in(logPath);
        for (std::string line; std::getline(in, line);) {
            // Whatever comes before the first tab, and the run of tabs after it, are dropped,
            // leaving just the traced text.
            const size_t text = line.find_first_not_of('\t', line.find('\t'));
            if (line.find("*****") != std::string::npos) continue;  // a banner
            traced.push_back(line.substr(text));
        }
        // The no-service case ends right after "Testing service..." with no "Testing user ID", so
        // the user is never tested when the service fails.
        EXPECT_EQ(traced, c.lines);
    }
}

TEST_F(MailComposeTest, SavingSendsTheTextAndKeepsACopyInTheDocumentsFolder) {
    auto mail = composed();
    const auto id = mail_->saveMCORecord(*mail, "INBOX", std::nullopt, true);
    ASSERT_TRUE(id);
    expectClear(error());
    const auto stored = google_.gmail().message(*id);
    ASSERT_TRUE(stored);
    // Stored with exactly the SENT label: the "INBOX" argument does not add an INBOX label to the
    // sent message.
    EXPECT_THAT(stored->labelIds, ElementsAre("SENT"));
    EXPECT_EQ(stored->payload.header("Subject"), "Numbers");
    // After a save, the adapter's current message is the one just stored.
    EXPECT_EQ(mail_->m_currentMessage()->identifier(), id);

    // The copy is mail text with CRLF line ends: headers from a leading Date header, then a blank
    // line before the body.
    const std::string copy = fileText(copyPath());
    EXPECT_THAT(copy, StartsWith("Date: "));
    EXPECT_THAT(copy, HasSubstr("\r\nSubject: Numbers\r\n"));
    EXPECT_THAT(copy, HasSubstr("\r\n\r\nSee below.\r\n"));
    // The builder is left as it was, ready for another save.
    EXPECT_EQ(mail->subject(), "Numbers");
}

TEST_F(MailComposeTest, DontSendInAnyCaseStoresADraftAndStillRewritesTheCopy) {
    auto mail = composed();
    // An older copy is placed first, so the final check proves the save replaced it.
    files::writeFileAtomically(copyPath(), std::string_view("an older copy"));
    const auto id = mail_->saveMCORecord(*mail, std::nullopt, "DontSend", true);
    ASSERT_TRUE(id);
    EXPECT_THAT(google_.gmail().message(*id)->labelIds, ElementsAre("DRAFT"));
    EXPECT_THAT(google_.requests("gmail.users.messages.send"), IsEmpty());
    EXPECT_THAT(fileText(copyPath()), HasSubstr("\r\nSubject: Numbers\r\n"));
    // Replaced in one step: no temporary file is left beside it.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(files::documentsFolder()), fs::directory_iterator()),
        1);
}

// The mail is saved all the same; a copy protected against writing is left as it was.
TEST_F(MailComposeTest, ACopyThatCannotBeWrittenOnlyReachesTheSystemLog) {
    // Read bits for owner, group and others, with no write bit for anyone.
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::optional<std::string> left;  // the copy's content afterwards; none: no copy
    };
    const Case cases[] = {
        {"no Documents folder", [] { fs::remove_all(files::documentsFolder()); }, std::nullopt},
        {"a copy without a write bit",
         [&] {
             fs::create_directories(files::documentsFolder());
             files::writeFileAtomically(copyPath(), std::string_view("an older copy"));
             fs::permissions(copyPath(), readOnly);
         },
         "an older copy"},
    };
    // In each case the save still stores the mail and leaves the error clear; the failed copy
    // shows only as a system log line starting "Error writing to file: ".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        auto mail = composed();
        systemlog::SyslogCapture log;
        const auto id = mail_->saveMCORecord(*mail, std::nullopt, std::nullopt, true);
        ASSERT_TRUE(id);
        expectClear(error());
        EXPECT_TRUE(google_.gmail().message(*id));
        EXPECT_THAT(log.lines(), Contains(StartsWith("Error writing to file: ")));
        if (c.left) {
            EXPECT_EQ(fileText(copyPath()), *c.left);
            // Content and permission bits both unchanged show the read-only file was left in
            // place, not replaced.
            EXPECT_EQ(fs::status(copyPath()).permissions(), readOnly);
        } else {
            EXPECT_FALSE(fs::exists(copyPath()));
        }
    }
}

// The send fails with HTTP 400; the error carries Gmail's message and the status as its code, and
// the copy had already been written before the send was tried.
TEST_F(MailComposeTest, AFailedSendAnswersErrorAfterTheCopyWasWritten) {
    auto mail = composed();
    google_.injectFault("gmail.users.messages.send",
                        fake::Fault::httpStatus(400, "Invalid To header"));
    EXPECT_EQ(mail_->saveMCORecord(*mail, std::nullopt, std::nullopt, true), "!!ERROR!!");
    EXPECT_EQ(error().Message(), "Invalid To header");
    EXPECT_EQ(error().Code(), 400);
    EXPECT_THAT(fileText(copyPath()), HasSubstr("\r\nSubject: Numbers\r\n"));
}

}  // namespace
}  // namespace brisvane::testing
