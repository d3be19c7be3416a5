// The date texts of a message in the current locale and local zone. This
// suite runs twice: in the test main's default setting and in Spanish in
// Madrid, where the English names of an RFC 5322 date are foreign words.
#include <cstdlib>

#include "tests/mail/mail_message_fixture.h"

namespace brisvane::testing {
namespace {

using Json = rest::Json;

struct Setting {
    std::string lang;
    std::string zone;
    // Mon, 6 Jan 2025 09:00:00 +0000 and Sun, 6 Jul 2025 21:30:15 -0400.
    std::string winterMorning;
    std::string summerNight;
};

const Setting kSettings[] = {
    {"en_US.UTF-8", "UTC", "01-06-2025 09:00:00 AM", "07-07-2025 01:30:15 AM"},
    {"es_ES.UTF-8", "Europe/Madrid", "01-06-2025 10:00:00 a.\u00a0m.",
     "07-07-2025 03:30:15 a.\u00a0m."},
};

class MailDateTest : public MessageTest {
protected:
    void SetUp() override {
        MessageTest::SetUp();
        const std::string lang = std::getenv("LANG") ? std::getenv("LANG") : "";
        const std::string zone = std::getenv("TZ") ? std::getenv("TZ") : "";
        for (const Setting& s : kSettings) {
            if (s.lang == lang && s.zone == zone) setting_ = &s;
        }
        ASSERT_NE(setting_, nullptr) << "no expectations for LANG=" << lang << " TZ=" << zone;
    }

    // The Date header of a message Gmail received at another time.
    std::optional<std::string> dateHeaderOf(const std::string& headers) {
        fake::Mailbox::NewMessage mail{mailWith(headers, "Hello.\r\n"), {"INBOX"}, 0, std::nullopt};
        const Message message = fetch(google_.gmail().insert(std::move(mail)).id);
        return read(message, "date");
    }

    const Setting* setting_ = nullptr;
};

TEST_F(MailDateTest, AnRfc5322DateReadsInTheLocalZone) {
    const std::pair<std::string, std::string> cases[] = {
        {"Mon, 6 Jan 2025 09:00:00 +0000", setting_->winterMorning},
        {"Mon, 06 Jan 2025 10:00:00 +0100", setting_->winterMorning},
        {"Monday, 6 January 2025 09:00:00 GMT", setting_->winterMorning},
        {"Sun, 6 Jul 2025 21:30:15 -0400", setting_->summerNight},
    };
    for (const auto& [header, expected] : cases) {
        SCOPED_TRACE(header);
        EXPECT_EQ(dateHeaderOf("Date: " + header + "\r\n"), expected);
        expectClear(error());
    }
}

TEST_F(MailDateTest, ADateThatDoesNotReadHasNoValue) {
    const std::string unreadable[] = {
        "next Tuesday",
        "6 Jan 2025 09:00:00 +0000",       // no weekday
        "Mon, 6 Jam 2025 09:00:00 +0000",  // no such month
        "2025-01-06T09:00:00Z",
    };
    for (const std::string& header : unreadable) {
        SCOPED_TRACE(header);
        EXPECT_EQ(dateHeaderOf("Date: " + header + "\r\n"), std::nullopt);
        expectClear(error());
    }
}

// The first Date header decides, even when a later one would read.
TEST_F(MailDateTest, TheFirstDateHeaderDecides) {
    EXPECT_EQ(dateHeaderOf("Date: Mon, 6 Jan 2025 09:00:00 +0000\r\n"
                           "Date: Sun, 6 Jul 2025 21:30:15 -0400\r\n"),
              setting_->winterMorning);
    EXPECT_EQ(dateHeaderOf("Date: soon\r\nDate: Mon, 6 Jan 2025 09:00:00 +0000\r\n"), std::nullopt);
}

TEST_F(MailDateTest, TheReceivedTimeReadsInTheLocalZone) {
    fake::Mailbox::NewMessage mail{mailText("Timed", "Sun, 6 Jul 2025 21:30:15 -0400"),
                                   {"INBOX"},
                                   1736154000250,  // Mon, 6 Jan 2025 09:00:00.250 UTC
                                   std::nullopt};
    const Message message = fetch(google_.gmail().insert(std::move(mail)).id);

    for (const std::string name : {"internaldate", "InternalDate", "created", "createddate"}) {
        EXPECT_EQ(read(message, name), setting_->winterMorning) << name;
    }
    EXPECT_EQ(read(message, "internaldateraw"), "1736154000250");
    EXPECT_EQ(read(message, "date"), setting_->summerNight);
}

}  // namespace
}  // namespace brisvane::testing
