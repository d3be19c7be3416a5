// Reading and writing the fields of a Gmail message by name. Nothing here
// sends a request: writes change the message in memory, and a save sends only
// its label changes.
#include <algorithm>
#include <new>
#include <utility>

#include "common/answers.h"
#include "platform/rest/answer_shape.h"
#include "platform/text/objc.h"
#include "services/mail/bv_mail.h"
#include "services/mail/mail_body.h"
#include "services/mail/mail_dates.h"
#include "services/mail/mail_headers.h"

namespace brisvane {

namespace {

using rest::gmail::Message;
using rest::gmail::MessagePart;
using rest::gmail::MessagePartBody;
using rest::gmail::MessagePartHeader;

using FieldReader = std::optional<std::string> (*)(const Message&);
using FieldWriter = void (*)(Message&, const std::string&);

// An absent number reads as "", not as none; 1712 reads as "1712".
std::string decimalOrEmpty(const std::optional<int64_t>& number) {
    return number ? std::to_string(*number) : "";
}

// One entry per line with no trailing break: {"INBOX", "UNREAD"} gives "INBOX\nUNREAD", and an
// empty list gives "".
std::string joinedLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
    }
    return joined;
}

// The next search starts just past the inserted text, so a replacement is never scanned again: in
// "&amp;lt;", "&amp;" becomes "&" and the search resumes at "lt;", leaving "&lt;".
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

// Gmail writes five characters of a snippet as HTML references; each is put
// back once, in this order, so "&amp;lt;" reads "&lt;".
std::string decodedSnippet(std::string snippet) {
    constexpr std::pair<std::string_view, std::string_view> kReferences[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}, {"&#39;", "'"},
    };
    for (const auto& [reference, character] : kReferences)
        replaceAll(snippet, reference, character);
    return snippet;
}

// Without a payload a body reads as "" rather than none; otherwise mail::messageBody picks the
// text of the asked type.
std::optional<std::string> bodyOf(const Message& message, mail::BodyType type) {
    const std::optional<MessagePart> payload = message.payload();
    if (!payload) return "";
    return mail::messageBody(*payload, type);
}

// A payload field: "" without a payload, none when the payload lacks it.
template <std::optional<std::string> (MessagePart::*Member)() const>
std::optional<std::string> payloadText(const Message& message) {
    const std::optional<MessagePart> payload = message.payload();
    if (!payload) return "";
    return ((*payload).*Member)();
}

// Keys are lower-case and found by a linear scan. Most absent values read as "", but id,
// resourcename, threadid, sizeestimate and snippet pass on none when the message lacks them. The
// etag and payloadetag entries always read "".
constexpr std::pair<std::string_view, FieldReader> kReadableFields[] = {
    {"etag", [](const Message&) -> std::optional<std::string> { return ""; }},
    {"id", [](const Message& m) { return m.identifier(); }},
    {"resourcename", [](const Message& m) { return m.identifier(); }},
    {"historyid",
     [](const Message& m) -> std::optional<std::string> { return decimalOrEmpty(m.historyId()); }},
    {"internaldate",
     [](const Message& m) -> std::optional<std::string> {
         // The received time in milliseconds, formatted by mail::internalDateText; internaldateraw
         // below gives the same count in decimal.
         const auto millis = m.internalDate();
         return millis ? mail::internalDateText(*millis) : "";
     }},
    {"internaldateraw",
     [](const Message& m) -> std::optional<std::string> {
         return decimalOrEmpty(m.internalDate());
     }},
    {"isbodyhtml",
     [](const Message& m) -> std::optional<std::string> {
         const auto payload = m.payload();
         // A message without a payload reads as "false".
         return payload && mail::isBodyHTML(*payload) ? "true" : "false";
     }},
    {"labelids",
     [](const Message& m) -> std::optional<std::string> { return joinedLines(m.labelIds()); }},
    {"payloadbody", [](const Message& m) { return bodyOf(m, mail::BodyType::Plain); }},
    {"body", [](const Message& m) { return bodyOf(m, mail::BodyType::Plain); }},
    {"htmlbody", [](const Message& m) { return bodyOf(m, mail::BodyType::Html); }},
    {"payloadetag", [](const Message&) -> std::optional<std::string> { return ""; }},
    {"payloadfilename", payloadText<&MessagePart::filename>},
    {"payloadpartid", payloadText<&MessagePart::partId>},
    {"raw", [](const Message& m) -> std::optional<std::string> { return m.raw().value_or(""); }},
    {"sizeestimate",
     [](const Message& m) -> std::optional<std::string> {
         const auto size = m.sizeEstimate();
         if (!size) return std::nullopt;
         return std::to_string(*size);
     }},
    {"snippet",
     [](const Message& m) -> std::optional<std::string> {
         const auto snippet = m.snippet();
         if (!snippet) return std::nullopt;
         return decodedSnippet(*snippet);
     }},
    {"threadid", [](const Message& m) { return m.threadId(); }},
};

// "created" and "createddate" are other names of the received time.
FieldReader readerFor(const std::string& key) {
    // The key arrives lower-cased from getFieldData, so "CreatedDate" also finds internaldate.
    const bool isCreated = key == "created" || key == "createddate";
    const std::string_view name = isCreated ? std::string_view("internaldate") : key;
    for (const auto& [field, reader] : kReadableFields) {
        if (field == name) return reader;
    }
    return nullptr;
}

// Both body and payloadbody land here: the payload's body is replaced by one holding only the
// value's Base64 text.
void setBodyText(Message& message, const std::string& value) {
    MessagePartBody body;
    body.setData(BVMail::base64Encode(value));
    message.ensurePayload().setBody(body);
}

// Each write adds one label rather than replacing the list, and a label already present is not
// added twice: writing "STARRED" to ["INBOX"] gives ["INBOX", "STARRED"].
void addLabel(Message& message, const std::string& labelId) {
    std::vector<std::string> labels = message.labelIds();
    if (message.hasLabelIds() && std::find(labels.begin(), labels.end(), labelId) != labels.end()) {
        return;
    }
    labels.push_back(labelId);
    message.setLabelIds(labels);
}

// Writes to etag and payloadetag are accepted and dropped, so they succeed without changing the
// message.
constexpr std::pair<std::string_view, FieldWriter> kWritableFields[] = {
    {"etag", [](Message&, const std::string&) {}},
    {"labelids", addLabel},
    {"payloadbody", setBodyText},
    {"body", setBodyText},
    {"payloadetag", [](Message&, const std::string&) {}},
    {"payloadfilename",
     [](Message& m, const std::string& value) { m.ensurePayload().setFilename(value); }},
    {"payloadpartid",
     [](Message& m, const std::string& value) { m.ensurePayload().setPartId(value); }},
    {"sizeestimate",
     [](Message& m, const std::string& value) {
         // An empty value leaves the estimate as it was.
         if (!value.empty()) m.setSizeEstimate(text::integerValue(value));
     }},
    {"snippet", [](Message& m, const std::string& value) { m.setSnippet(value); }},
    {"threadid", [](Message& m, const std::string& value) { m.setThreadId(value); }},
};

FieldWriter writerFor(const std::string& key) {
    for (const auto& [field, writer] : kWritableFields) {
        if (field == key) return writer;
    }
    return nullptr;
}

// setFieldData checks this before any other path, so these names are refused even where a header
// of that name could be built.
bool isReadOnly(const std::string& key) {
    return key == "id" || key == "historyid" || key == "internaldate" || key == "payloadparts" ||
           key == "raw";
}

// Names the label for removal at the next save and takes it off the message;
// a message without labels has none to lose.
void markLabelForRemoval(BVMail& mail, Message& message, const std::string& labelId) {
    // Returns before the removal list is touched, so nothing is named for the next save either.
    if (!message.hasLabelIds()) return;
    std::vector<std::string> toRemove =
        mail.labelIdsToRemove().value_or(std::vector<std::string>{});
    const bool named = std::find(toRemove.begin(), toRemove.end(), labelId) != toRemove.end();
    // A label already named changes nothing: the list is stored as it was and the message's labels
    // are left alone. labelChangesQuery reads this list only for a message the adapter did not
    // open; for an opened one it compares the labels now held with those seen when the message was
    // opened.
    if (!named) {
        toRemove.push_back(labelId);
        std::vector<std::string> labels = message.labelIds();
        std::erase(labels, labelId);
        message.setLabelIds(labels);
    }
    mail.setLabelIdsToRemove(std::move(toRemove));
}

// A header written through the table joins the payload's headers; earlier
// headers of the same name stay.
bool appendHeader(Message& message, const std::string& key, const std::string& value) {
    // mail::setPayloadField gives none for a name it does not take. That false makes setFieldData
    // report an invalid field name.
    std::optional<MessagePartHeader> header = mail::setPayloadField(key, value);
    if (!header) return false;
    MessagePart payload = message.ensurePayload();
    std::vector<MessagePartHeader> headers =
        payload.headers().value_or(std::vector<MessagePartHeader>{});
    headers.push_back(std::move(*header));
    payload.setHeaders(headers);
    return true;
}

}  // namespace

// Lookup runs in a fixed order. The reader table comes first, with "created" and "createddate" as
// aliases. Only a name it lacks falls through to the payload's headers.
std::optional<std::string> BVMail::getFieldData(const Message& message, const std::string& name) {
    lastError()->clearError();
    if (!hasService()) return answers::error();
    const std::string key = text::lowercase(name);
    if (const FieldReader reader = readerFor(key)) {
        // A body is decoded from the answer as it is read: memory running out
        // there reads as that answer unreadable.
        try {
            // A reader that runs out of memory while decoding a body sets the unreadable-answer
            // error instead of throwing to the caller.
            return reader(message);
        } catch (const std::bad_alloc&) {
            lastError()->setErrorWithNSError(rest::unreadableAnswer(std::nullopt));
            return answers::error();
        }
    }

    const auto payload = message.payload();
    const auto headers = payload ? payload->headers() : std::nullopt;
    // With no payload or no headers, an unknown name sets the invalid-name error but returns ""
    // rather than answers::error().
    if (!headers) {
        lastError()->setErrorWithText(std::string(adapter_errors::kInvalidFieldNameMessage),
                                      adapter_errors::kInvalidFieldName, name);
        return "";
    }
    // The header is looked up by the name as given, not by the lower-cased key.
    return mail::getPayloadField(name, *headers);
}

bool BVMail::setFieldData(Message& message, const std::string& name,
                          const std::optional<std::string>& value) {
    lastError()->clearError();
    if (!hasService()) return false;
    // The checks run in a fixed order: read-only names, then labelidstoremove, then the writer
    // table, then a new header. An absent value is written as "". For example, "Subject" is in no
    // table, so it joins the headers next to any Subject already there.
    const std::string key = text::lowercase(name);
    const std::string text = value.value_or("");
    if (isReadOnly(key)) {
        lastError()->setErrorWithText(std::string(adapter_errors::kReadOnlyFieldMessage),
                                      adapter_errors::kReadOnlyField, name);
        return false;
    }
    if (key == "labelidstoremove") {
        markLabelForRemoval(*this, message, text);
        return true;
    }
    if (const FieldWriter writer = writerFor(key)) {
        writer(message, text);
        return true;
    }
    if (appendHeader(message, key, text)) return true;
    lastError()->setErrorWithText(std::string(adapter_errors::kInvalidFieldNameMessage),
                                  adapter_errors::kInvalidFieldName, name);
    return false;
}

}  // namespace brisvane
