// What the suites of one message share: the demo mailbox (realistic mail of
// every shape), small messages written for one rule each, a message fetched
// as Gmail hands it out, and reading fields back as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/rest/gmail.h"
#include "testing/fake_google/demo_mailbox.h"
#include "tests/mail/mail_fixture.h"

namespace brisvane::testing {

// A mail of the given headers (each "Name: value\r\n") and body text.
inline std::string mailWith(const std::string& headers, const std::string& body) {
    return "From: Ann Smith <ann@example.com>\r\nTo: Jordan <me@example.com>\r\n" + headers +
           "\r\n" + body;
}

// A single-part text mail; the body's bytes are taken as they are.
inline std::string textMail(const std::string& contentType, const std::string& body,
                            const std::string& extraHeaders = "") {
    return mailWith("Subject: Text\r\nDate: Mon, 6 Jan 2025 09:00:00 +0000\r\n" + extraHeaders +
                        "MIME-Version: 1.0\r\nContent-Type: " + contentType +
                        "\r\nContent-Transfer-Encoding: 8bit\r\n",
                    body);
}

// One part of a multipart body: its headers and its content.
struct MimeSection {
    std::string headers;
    std::string content;
};

// A multipart body of the given subtype from its sections, as the text of
// one part (its Content-Type header first).
inline std::string multipart(const std::string& subtype, const std::string& boundary,
                             const std::vector<MimeSection>& sections) {
    std::string text =
        "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"\r\n\r\n";
    for (const MimeSection& section : sections) {
        text += "--" + boundary + "\r\n" + section.headers + "\r\n" + section.content + "\r\n";
    }
    return text + "--" + boundary + "--\r\n";
}

inline MimeSection textSection(const std::string& contentType, const std::string& content) {
    return {"Content-Type: " + contentType + "\r\n", content};
}

inline MimeSection nestedSection(const std::string& subtype, const std::string& boundary,
                                 const std::vector<MimeSection>& sections) {
    const std::string whole = multipart(subtype, boundary, sections);
    const size_t blank = whole.find("\r\n\r\n");
    return {whole.substr(0, blank + 2), whole.substr(blank + 4)};
}

// A multipart mail of the given subtype whose outer boundary is "outer".
inline std::string multipartMail(const std::string& subtype,
                                 const std::vector<MimeSection>& sections) {
    return "From: Ann Smith <ann@example.com>\r\nTo: Jordan <me@example.com>\r\n"
           "Subject: Parts\r\nDate: Mon, 6 Jan 2025 09:00:00 +0000\r\nMIME-Version: 1.0\r\n" +
           multipart(subtype, "outer", sections);
}

class MessageTest : public MailTest {
protected:
    using Message = rest::gmail::Message;

    // The id of a demo mail by its Message-ID header; the demo mailbox is
    // loaded on first use.
    std::string demoMessage(std::string_view messageIdHeader) {
        if (!demoLoaded_) {
            fake::loadDemoMailbox(google_.gmail());
            demoLoaded_ = true;
        }
        for (const fake::GmailMessage& message : google_.gmail().messagesNewestFirst()) {
            if (message.payload.header("Message-ID") == messageIdHeader) return message.id;
        }
        ADD_FAILURE() << "no demo message " << messageIdHeader;
        return "";
    }

    // The message as users.messages.get answers it, without touching the
    // adapter's state.
    Message fetch(const std::string& id) {
        const auto outcome = service_->await(rest::gmail::messagesGet("me", id));
        EXPECT_TRUE(outcome.result()) << "fetching " << id;
        return outcome.result().value_or(Message());
    }

    // A message with exactly this JSON, as if Gmail had answered it.
    static Message messageOf(const rest::Json& json) { return Message(json); }

    std::optional<std::string> read(const Message& message, const std::string& name) {
        return mail_->getFieldData(message, name);
    }

    bool write(Message& message, const std::string& name, const std::string& value) {
        return mail_->setFieldData(message, name, value);
    }

private:
    bool demoLoaded_ = false;
};

// Field answers written as text, none shown as "<none>".
inline std::string shownText(const std::optional<std::string>& text) {
    return text ? *text : "<none>";
}

}  // namespace brisvane::testing
