// The part of Gmail's search language (the q parameter of messages.list) that
// the emulator understands:
//   from: to: cc: bcc: subject: filename:   text in that header (or file name)
//   after: before: newer: older:            yyyy/mm/dd (UTC) or epoch seconds
//   newer_than: older_than:                 a count of days (d), months (m) or years (y)
//   label: in: is:unread|read|starred|important  has:attachment|userlabels|nouserlabels
//   "a phrase", plain words                 whole words in the headers, body text and file
//                                           names, punctuation and case ignored
//   -term                                   negation
// Terms are ANDed. Not understood, and refused so that a test notices: OR, { },
// ( ), AROUND, and the operators list:, deliveredto:, category:, size:, larger:,
// smaller:, rfc822msgid:, other has: and is: values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "testing/fake_google/mailbox.h"

namespace brisvane::fake {

class MailSearch {
public:
    // A search, or the reason it cannot be understood.
    static std::variant<MailSearch, std::string> parse(std::string_view query,
                                                       const std::vector<GmailLabel>& labels,
                                                       int64_t nowMillis);

    bool matches(const GmailMessage& message) const;
    // True when the search itself asks for spam or trash (in:spam, label:trash, in:anywhere).
    bool reachesSpamOrTrash() const { return reachesSpamOrTrash_; }

    enum class Field {
        Text,
        Header,
        Filename,
        After,
        Before,
        Labels,
        NotLabel,
        Attachment,
        UserLabels
    };
    struct Term {
        Field field = Field::Text;
        bool negated = false;
        std::string header;                 // Header: its name
        std::string text;                   // case-folded (Text: searchWords())
        int64_t millis = 0;                 // After, Before
        std::vector<std::string> labelIds;  // Labels: any of them; NotLabel: none of them
    };

private:
    std::vector<Term> terms_;
    bool reachesSpamOrTrash_ = false;
};

}  // namespace brisvane::fake
