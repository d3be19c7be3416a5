// Composing a new mail: the builder the engine keeps as its current record
// while the record is new, its fields by name, and the save that sends it or
// keeps it as a draft, with a copy of the text in the Documents folder.
#include <utility>

#include "common/answers.h"
#include "common/traced_function.h"
#include "platform/files/files.h"
#include "platform/syslog/syslog.h"
#include "platform/text/objc.h"
#include "services/mail/bv_mail.h"
#include "services/mail/sent_mail_log.h"

namespace brisvane {

namespace {

using systemlog::syslogLine;

constexpr char kCopyFileName[] = "myfile.txt";

void trace(PluginLogger* traceLog, std::string_view line) {
    if (traceLog) traceLog->WriteLine(line);
}

using FieldWriter = void (*)(QRVMailMsg&, const std::string&);

// A recipient list grows by ", " and the value; an empty value adds nothing.
template <std::string (QRVMailMsg::*Get)() const, void (QRVMailMsg::*Set)(std::string)>
void appendTo(QRVMailMsg& mail, const std::string& value) {
    if (value.empty()) return;
    const std::string old = (mail.*Get)();
    (mail.*Set)(old.empty() ? value : old + ", " + value);
}

template <void (QRVMailMsg::*Set)(std::string)>
void setUnlessEmpty(QRVMailMsg& mail, const std::string& value) {
    if (!value.empty()) (mail.*Set)(value);
}

template <void (QRVMailMsg::*Set)(std::string)>
void setAlways(QRVMailMsg& mail, const std::string& value) {
    (mail.*Set)(value);
}

void acceptAndIgnore(QRVMailMsg&, const std::string&) {}

void setPlainBody(QRVMailMsg& mail, const std::string& value) {
    mail.setIsBodyHTML(false);
    mail.setHtmlBody("");
    mail.setBody(value);
}

void setHtmlBody(QRVMailMsg& mail, const std::string& value) {
    mail.setIsBodyHTML(true);
    mail.setHtmlBody(value);
    mail.setBody("");
}

// Switching the form copies the body into the form switched to when that one
// is empty, so the text is not lost; both texts are kept.
void setIsBodyHtml(QRVMailMsg& mail, const std::string& value) {
    const bool on = text::lowercase(value) == "true";
    if (on && mail.htmlBody().empty() && !mail.body().empty()) mail.setHtmlBody(mail.body());
    if (!on && mail.body().empty() && !mail.htmlBody().empty()) mail.setBody(mail.htmlBody());
    mail.setIsBodyHTML(on);
    syslogLine("IsBodyHTML = " + std::string(on ? "1" : "0"));
    // A mail's text never reaches the system log: its size tells enough.
    syslogLine("Body = " + std::to_string(mail.body().size()) + " bytes");
    syslogLine("HTML Body = " + std::to_string(mail.htmlBody().size()) + " bytes");
}

// The fields of a new mail by lower-cased name. "bodyformat" only moves a
// body into an absent text, and a new mail always holds both texts.
constexpr std::pair<std::string_view, FieldWriter> kNewMailFields[] = {
    {"body", setPlainBody},
    {"htmlbody", setHtmlBody},
    {"bcc", appendTo<&QRVMailMsg::bcc, &QRVMailMsg::setBcc>},
    {"bodyencoding", acceptAndIgnore},
    {"bodytransferencoding", acceptAndIgnore},
    {"cc", appendTo<&QRVMailMsg::cc, &QRVMailMsg::setCc>},
    {"deliverynotificationoptions", acceptAndIgnore},
    {"from", setUnlessEmpty<&QRVMailMsg::setFrom>},
    {"bodyformat", acceptAndIgnore},
    {"isbodyhtml", setIsBodyHtml},
    {"priority", setAlways<&QRVMailMsg::setPriority>},
    {"replyto", appendTo<&QRVMailMsg::replyTo, &QRVMailMsg::setReplyTo>},
    {"replytolist", appendTo<&QRVMailMsg::replyTo, &QRVMailMsg::setReplyTo>},
    {"sender", setUnlessEmpty<&QRVMailMsg::setSender>},
    {"subject", setAlways<&QRVMailMsg::setSubject>},
    {"subjectencoding", acceptAndIgnore},
    {"to", appendTo<&QRVMailMsg::to, &QRVMailMsg::setTo>},
};

FieldWriter newMailFieldWriter(const std::string& lowerName) {
    for (const auto& [name, writer] : kNewMailFields) {
        if (name == lowerName) return writer;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<QRVMailMsg> BVMail::newMCORecord(PluginLogger* traceLog) {
    const TracedFunction traced(traceLog, "newMCORecord");
    lastError()->clearError();
    trace(traceLog, "Testing service...");
    if (!hasService()) return nullptr;
    trace(traceLog, "Testing user ID");
    if (userID().empty()) {
        trace(traceLog, "userID is empty!");
        hasUserID();  // sets the error
        return nullptr;
    }
    trace(traceLog, "Allocating and initializing MCO message builder");
    std::shared_ptr<QRVMailMsg> message = QRVMailMsg::init();
    trace(traceLog,
          std::string("Returning ") + (message ? "Message is not nil" : "Message is nil"));
    return message;
}

bool BVMail::setMCOFieldData(QRVMailMsg& message, const std::string& name,
                             const std::optional<std::string>& value) {
    lastError()->clearError();
    if (!canSendRequests()) return false;
    const FieldWriter writer = newMailFieldWriter(text::lowercase(name));
    if (!writer) {
        lastError()->setErrorWithText(std::string(adapter_errors::kInvalidFieldNameMessage),
                                      adapter_errors::kInvalidFieldName, name);
        return false;
    }
    writer(message, value.value_or(""));
    return true;
}

// The text is built anew for the copy and the request, each with its own
// date and Message-ID. The system log gets the sent one's size and
// Message-ID, never its content or recipients.
std::optional<std::string> BVMail::saveMCORecord(const QRVMailMsg& message,
                                                 const std::optional<std::string>& parentId,
                                                 const std::optional<std::string>& optParams,
                                                 bool isNew) {
    lastError()->clearError();
    if (!canSendRequests()) return answers::error();
    WriteToFile(message.raw());
    const std::string raw = message.raw();
    Message composed;
    composed.setRaw(base64Encode(raw));
    syslogLine(mail::sentMailLogLine(raw));
    return saveRecord(composed, parentId, optParams, isNew);
}

void BVMail::WriteToFile(std::string_view text) {
    const std::string path = files::expandTilde(files::documentsFolder()) + "/" + kCopyFileName;
    PlatformError error;
    // The copy holds whole mails, Bcc included: readable by the user alone.
    if (!files::writeFileAtomically(path, text, &error, files::NewFileAccess::ownerOnly)) {
        syslogLine("Error writing to file: " + error.description);
    }
}

}  // namespace brisvane
