// The text of a composed mail as mail clients read it, through the host: the
// Date line in English in the local zone whatever the user's locale, and
// FileMaker's paragraphs read back by an independent MIME reader (the
// emulator's). The program runs in en_US and UTC, and again in fr_FR with
// Europe/Paris and in ja_JP with Asia/Tokyo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>

#include "testing/fake_google/mail_date.h"
#include "tests/functions/compose_support.h"
#include "tests/functions/signed_in_fixture.h"

namespace brisvane::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FunctionEnvironment);

// The RFC 5322 date of `when` in the local zone, as the C library sees it.
std::string englishDate(std::time_t when) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&when, &local);
    const long minutes = (local.tm_gmtoff < 0 ? -local.tm_gmtoff : local.tm_gmtoff) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, local.tm_gmtoff < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
    return text;
}

// The lines of a decoded text body, any line break counted once.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += text[i];
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

class MailTextFunctionsTest : public SignedInFunctionTest {
protected:
    void SetUp() override {
        SignedInFunctionTest::SetUp();
        std::filesystem::create_directories(documentsFolder());
        ASSERT_EQ(call("ZORV_OpenFolder", {"INBOX", "mail"}), "0") << errorText();
        ASSERT_EQ(call("ZORV_NewRecord"), "0") << errorText();
        set("to", "Bob <bob@example.com>");
        set("from", "Jordan <jordan@example.org>");
        set("subject", "Text");
    }

    void set(const std::string& name, const std::string& value) {
        ASSERT_EQ(callWith("ZORV_SetFieldValue", {name, value}), "0") << name << errorText();
    }

    fake::GmailMessage send() {
        const std::string id = call("ZORV_SaveRecord");
        EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]+")) << errorText();
        return google_.gmail().message(id).value_or(fake::GmailMessage{});
    }
};

TEST_F(MailTextFunctionsTest, TheDateLineIsAnEnglishDateInTheLocalZone) {
    set("body", "When?");
    const std::time_t before = std::time(nullptr);
    const fake::GmailMessage sent = send();
    const std::time_t after = std::time(nullptr);

    const std::string date = sent.payload.header("Date").value_or("");
    std::vector<std::string> candidates;
    for (std::time_t t = before; t <= after; ++t) candidates.push_back(englishDate(t));
    EXPECT_THAT(date, ::testing::AnyOfArray(candidates)) << "LANG=" << std::getenv("LANG");
    const auto millis = fake::parseMailDateMillis(date);
    ASSERT_TRUE(millis) << date;
    EXPECT_GE(*millis / 1000, before);
    EXPECT_LE(*millis / 1000, after);
    // The other stamps: a msg-id on the sender's domain and MIME 1.0.
    EXPECT_THAT(sent.payload.header("Message-ID").value_or(""),
                ::testing::MatchesRegex("<[0-9A-F-]{36}@example\\.org>"));
    EXPECT_EQ(sent.payload.header("MIME-Version"), "1.0");
}

TEST_F(MailTextFunctionsTest, FileMakerParagraphsArriveAsTheSameParagraphs) {
    const std::string longParagraph = "Long: " + std::string(300, 'x') + " end.";
    set("body", "First paragraph.\rZweiter Absatz: Grüße, 東京.\r\r" + longParagraph +
                    "\rLast, with = and a trailing blank ");
    const fake::GmailMessage sent = send();

    ASSERT_EQ(sent.payload.parts.size(), 1u);
    const fake::MimePart& plain = sent.payload.parts[0];
    EXPECT_EQ(plain.mimeType, "text/plain");
    EXPECT_EQ(plain.charset, "utf-8");
    EXPECT_EQ(plain.header("Content-Transfer-Encoding"), "QUOTED-PRINTABLE");
    EXPECT_THAT(linesOf(plain.body),
                ::testing::ElementsAre("First paragraph.", "Zweiter Absatz: Grüße, 東京.", "",
                                       longParagraph, "Last, with = and a trailing blank "));
    // Every line of the text is short, 7-bit and ends with CRLF.
    for (const std::string& line : linesOf(sent.raw)) {
        EXPECT_LE(line.size(), 78u) << line;
        EXPECT_TRUE(std::ranges::all_of(line, [](char c) { return c > 0 && c < 0x7F; })) << line;
    }
    EXPECT_EQ(std::regex_replace(sent.raw, std::regex("\r\n"), "").find_first_of("\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace brisvane::testing
