/*
 * Maps field keys to mail header names through a fixed table, then reads or builds headers by
 * those names. A key is lower-cased and looked up by a linear scan of the table. getPayloadField
 * then scans a part's headers in order, matching names in any case. setPayloadField only pairs the
 * key's header name with a value in a new header. An unknown key reads as "" and writes as none.
 */
#include "services/mail/mail_headers.h"

#include <utility>

#include "platform/text/objc.h"
#include "services/mail/mail_dates.h"

namespace brisvane::mail {

namespace {

using rest::gmail::MessagePartHeader;

// Keys are the header names lower-cased without hyphens, but for three that
// keep the names earlier mail clients gave them.
constexpr std::pair<std::string_view, std::string_view> kHeaderTable[] = {
    {"to", "To"},
    {"from", "From"},
    {"cc", "Cc"},
    {"bcc", "Bcc"},
    {"subject", "Subject"},
    {"creationdate", "X-Mail-Created-Date"},
    {"date", "Date"},
    {"uniqueid", "X-Universally-Unique-Identifier"},
    {"messageid", "Message-ID"},
    {"mimeversion", "MIME-Version"},
    {"contentencoding", "Content-Encoding"},
    {"contenttype", "Content-Type"},
    {"contentlanguage", "Content-Language"},
    {"typeidentifier", "Type-ID"},
    {"threadtopic", "Thread-Topic"},
    {"threadindex", "Thread-Index"},
    {"importance", "Importance"},
    {"acceptlanguage", "Accept-Language"},
    {"accept", "Accept"},
    {"acceptcharset", "Accept-Charset"},
    {"acceptencoding", "Accept-Encoding"},
    {"acceptpost", "Accept-Post"},
    {"acceptranges", "Accept-Ranges"},
    {"age", "Age"},
    {"authorization", "Authorization"},
    {"contentdisposition", "Content-Disposition"},
    {"contentlength", "Content-Length"},
    {"contentrange", "Content-Range"},
    {"depth", "Depth"},
    {"destination", "Destination"},
    {"expect", "Expect"},
    {"forwarded", "Forwarded"},
    {"host", "Host"},
    {"lastmodified", "Last-Modified"},
    {"origin", "Origin"},
    {"position", "Position"},
    {"prefer", "Prefer"},
    {"range", "Range"},
    {"referer", "Referer"},
    {"retryafter", "Retry-After"},
    {"schedulereply", "Schedule-Reply"},
    {"scheduletag", "Schedule-Tag"},
    {"topic", "Topic"},
    {"transferencoding", "Transfer-Encoding"},
    {"ttl", "TTL"},
    {"urgency", "Urgency"},
    {"useragent", "User-Agent"},
    {"warning", "Warning"},
    {"alternates", "Alternates"},
    {"contentid", "Content-ID"},
    {"digest", "Digest"},
    {"ext", "Ext"},
    {"organization", "Organization"},
    {"archivedat", "Archived-At"},
    {"authenticationresults", "Authentication-Results"},
    {"autosubmitted", "Auto-Submitted"},
    {"comments", "Comments"},
    {"inreplyto", "In-Reply-To"},
    {"keywords", "Keywords"},
    {"mtpriority", "MT-Priority"},
    {"originalfrom", "Original-From"},
    {"originalrecipient", "Original-Recipient"},
    {"originalsubject", "Original-Subject"},
    {"received", "Received"},
    {"replyto", "Reply-To"},
    {"sender", "Sender"},
};

// This is the one key whose value is parsed rather than returned as it stands.
constexpr std::string_view kDateKey = "date";

// A header with no name never matches.
bool isNamed(const MessagePartHeader& header, std::string_view headerName) {
    const std::optional<std::string> name = header.name();
    return name && text::caseInsensitiveEquals(*name, headerName);
}

}  // namespace

// Every table key is lower-case, so a key with capitals finds nothing here; both callers below
// lower-case the key first.
std::optional<std::string_view> headerNameForKey(std::string_view key) {
    for (const auto& [tableKey, headerName] : kHeaderTable) {
        if (tableKey == key) return headerName;
    }
    return std::nullopt;
}

std::optional<std::string> getPayloadField(std::string_view key,
                                           const std::vector<MessagePartHeader>& headers) {
    // For example, "InReplyTo" becomes "inreplyto" and is looked up as "In-Reply-To".
    const std::string lowerKey = text::lowercase(key);
    const std::optional<std::string_view> headerName = headerNameForKey(lowerKey);
    // An unknown key gives "" rather than none, so a caller cannot tell it from a header that is
    // absent; none comes only from the date path.
    if (!headerName) return "";
    for (const MessagePartHeader& header : headers) {
        if (!isNamed(header, *headerName)) continue;
        // A header without a value is read as "".
        const std::string value = header.value().value_or("");
        // A date is read from the first header of its name: one that does
        // not read as a date gives no value rather than a later one's.
        if (lowerKey == kDateKey) return mailDateText(value);
        // Empty values are skipped: with "Subject: " followed by "Subject: Hi", the result is
        // "Hi".
        if (!value.empty()) return value;
    }
    return "";
}

std::optional<MessagePartHeader> setPayloadField(std::string_view key, std::string value) {
    // The new header takes the table's spelling, so "ReplyTo" yields a header named "Reply-To".
    const std::optional<std::string_view> headerName = headerNameForKey(text::lowercase(key));
    if (!headerName) return std::nullopt;
    return MessagePartHeader(std::string(*headerName), std::move(value));
}

}  // namespace brisvane::mail
