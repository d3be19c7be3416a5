// Send a mail, create an appointment, a contact or a task in one call: one
// object built from plain texts and sent as one request through the sign-in
// object's service objects, the cursor left as it was.
#include <stdexcept>

#include "engine/bv_funcs.h"
#include "engine/engine_errors.h"
#include "engine/one_call_arguments.h"
#include "platform/syslog/syslog.h"
#include "platform/text/base64.h"
#include "platform/text/objc.h"
#include "services/calendar/event_fields.h"
#include "services/contacts/person_fields.h"
#include "services/mail/sent_mail_log.h"
#include "services/tasks/task_fields.h"
#include "services/tasks/task_requests.h"

namespace brisvane {

namespace {

using namespace engine_errors;
using systemlog::syslogLine;
using Text = std::optional<std::string>;

// These four say "to Google" where the cursor operations say "with Google".
constexpr std::string_view kOneCallNotAuthenticatedMessage =
    "System not authenticated. Please authenticate to Google before proceeding.";
// Reported only for an argument passed as an empty text: isEmpty is false for an absent one, so
// each function goes on without that argument instead.
constexpr int32_t kEmptyArgument = -4;

constexpr std::string_view kEmptyToMessage = "To email address cannot be blank or empty.";
constexpr std::string_view kEmptyStartMessage = "Start date cannot be empty.";
constexpr std::string_view kEmptyEndMessage = "End date cannot be empty.";
constexpr std::string_view kEmptyNameMessage = "Names cannot be blank.";
constexpr std::string_view kEmptyDueMessage = "Due date cannot be blank or empty.";

// A date argument no input pattern reads is refused as a date field is, the
// argument named as the function registers it with the host.
constexpr std::string_view kStartDateArgument = "Start Date";
constexpr std::string_view kEndDateArgument = "End Date";
constexpr std::string_view kDueDateArgument = "Due Date";

// Each operation's message when its work throws; oneCallOperation puts the exception's own text
// beside it as the detail.
constexpr std::string_view kMailException = "Exception sending email.";
constexpr std::string_view kEventException = "Exception creating event.";
constexpr std::string_view kContactException = "Exception creating contact.";
constexpr std::string_view kTaskException = "Exception creating task.";

// The popup reminder's minutes, passed to setPopupReminder only when createEvent is asked for a
// reminder.
constexpr int kReminderMinutes = 15;
constexpr char kWorkType[] = "work";

// Given but empty; an absent text is not empty here, so the refusals below catch only texts passed
// as empty.
bool isEmpty(const Text& text) {
    return text && text->empty();
}
// Given and non-empty: absent and empty texts both count as not given, so optional fields are
// skipped in either case.
bool isGiven(const Text& text) {
    return text && !text->empty();
}

// An absent or empty list gives an empty header text; "a;b" gives "a, b".
std::string addressListOrEmpty(const Text& list) {
    return isGiven(list) ? joinedAddresses(*list) : std::string();
}

// Compared after lower-casing: "HTML" and "Rich Text" choose an HTML body, while an absent format
// or any other text chooses a plain one.
bool isHtmlFormat(const Text& format) {
    if (!format) return false;
    const std::string lowered = text::lowercase(*format);
    return lowered == "html" || lowered == "rich text";
}

// The calendar's own field writer, for a text that is given. The names are
// fixed here, so a refusal is a fault of this code.
void writeWhenGiven(rest::calendar::Event& event, const std::string& field, const Text& value) {
    // An absent or empty value is not written, so only given texts reach the calendar's field
    // writer.
    if (!isGiven(value)) return;
    if (calendar::writeEventField(event, field, *value) != calendar::FieldRefusal::None)
        throw std::logic_error("The event field \"" + field + "\" was refused.");
}

// The tasks adapter's own field writer; a refusal is a fault of this code.
void writeFixedTaskField(rest::tasks::Task& task, const std::string& field,
                         const std::string& value) {
    // Called only with field names fixed in this file, so any refusal throws and oneCallOperation
    // reports it as the task exception.
    if (tasks::writeTaskField(task, field, value) != tasks::FieldRefusal::None)
        throw std::logic_error("The task field \"" + field + "\" was refused.");
}

// A one-entry list of the work type, for a value that is given.
void putWorkValue(rest::people::Person& person, std::string_view list, std::string_view member,
                  const Text& value) {
    if (isGiven(value)) contacts::putTypedValue(person, list, member, *value, kWorkType);
}

std::shared_ptr<QRVMailMsg> mailOf(const Text& to, const Text& cc, const Text& bcc,
                                   const Text& subject, const Text& body, const Text& format) {
    auto mail = QRVMailMsg::init();
    // An absent to gives an empty To header; sendMail has already refused one given as empty.
    mail->setTo(to ? joinedAddresses(*to) : std::string());
    mail->setCc(addressListOrEmpty(cc));
    mail->setBcc(addressListOrEmpty(bcc));
    if (isGiven(subject)) mail->setSubject(*subject);
    // With no body the HTML flag is left as init set it, and the format is never read.
    if (isGiven(body)) {
        const bool html = isHtmlFormat(format);
        mail->setIsBodyHTML(html);
        if (html) {
            mail->setHtmlBody(*body);
        } else {
            mail->setBody(*body);
        }
    }
    return mail;
}

// The rest of a one-call event, after its start and end.
void fillEvent(rest::calendar::Event& event, const Text& summary, const Text& description,
               const Text& location, bool setReminder) {
    writeWhenGiven(event, "summary", summary);
    writeWhenGiven(event, "description", description);
    writeWhenGiven(event, "location", location);
    if (setReminder) calendar::setPopupReminder(event, kReminderMinutes);
}

// The company and the address block are whole entries of the work type; the
// address block is not split into its parts.
rest::people::Person personOf(const Text& firstName, const Text& lastName, const Text& company,
                              const Text& email, const Text& phone, const Text& website,
                              const Text& addressBlock) {
    namespace fields = rest::people::fields;
    rest::people::Person person;
    // One name entry is always stored, even when neither part is written, so the contact always
    // carries a names list.
    std::vector<rest::people::Name> names(1);
    // Tested for presence only: createContact has already refused an empty first name, while an
    // empty last name is skipped by isGiven.
    if (firstName) contacts::setNamePart(names, "givenName", *firstName);
    if (isGiven(lastName)) contacts::setNamePart(names, "familyName", *lastName);
    person.setList(fields::kNames, names);
    putWorkValue(person, fields::kOrganizations, "name", company);
    putWorkValue(person, fields::kEmailAddresses, "value", email);
    putWorkValue(person, fields::kPhoneNumbers, "value", phone);
    putWorkValue(person, fields::kUrls, "value", website);
    putWorkValue(person, fields::kAddresses, "formattedValue", addressBlock);
    return person;
}

rest::tasks::Task taskOf(const Text& due, const Text& title, const Text& notes) {
    rest::tasks::Task task;
    // The due text here is what dueFromTyped produced, so an unreadable date never reaches the
    // task; an absent one leaves the task without a due date.
    if (due) task.setDue(due);
    if (isGiven(title)) writeFixedTaskField(task, "title", *title);
    if (isGiven(notes)) writeFixedTaskField(task, "notes", *notes);
    // Every one-call task starts as not yet done, whatever else is given.
    writeFixedTaskField(task, "status", "needsAction");
    return task;
}

}  // namespace

template <class Result, class Work>
Result BVFuncs::oneCallOperation(std::string_view label, std::string_view exceptionMessage,
                                 Result failureValue, Work&& work) {
    // Cleared first so that a success reports no error left from an earlier call.
    clearError();
    try {
        // The sign-in check is inside the try, so anything it throws is reported like a throw from
        // the work.
        if (!isAuthenticated()) {
            setError(kOneCallNotAuthenticatedMessage, kNotAuthenticated, label);
            return failureValue;
        }
        // The work's own refusals set their error and return the failure value themselves; only a
        // throw reaches the handlers below.
        return renewingOnce(label, failureValue, work);
    } catch (const std::exception& exception) {
        setError(exceptionMessage, kException, exception.what());
    } catch (...) {
        setError(exceptionMessage, kException, "unknown exception");
    }
    return failureValue;
}

template <class Result>
rest::Outcome<Result> BVFuncs::sendOneCall(const rest::Service& service,
                                           const rest::TypedQuery<Result>& query) {
    // Every one-call request runs with the request-slice limit and no exchange log; with no access
    // token an empty one is sent.
    rest::Outcome<Result> outcome =
        requestRunner_
            ->run(service, query,
                  RunOptions{.maxSlices = runloop::kRequestSlices,
                             .accessToken = authHandler_->accessTokenString().value_or(""),
                             .exchangeLog = ExchangeLog::none})
            .template as<Result>();
    // A failure is copied into the engine's error here, so callers need only test the outcome.
    if (outcome.isFailed()) lastError_->setErrorWithNSError(*outcome.error());
    return outcome;
}

template <class Result, class Identify>
std::optional<std::string> BVFuncs::createdIdentifier(const rest::Service& service,
                                                      const rest::TypedQuery<Result>& query,
                                                      Identify&& identify) {
    const rest::Outcome<Result> outcome = sendOneCall(service, query);
    // A failure answers the error value, its error already set by sendOneCall.
    if (outcome.isFailed()) return answers::error();
    // A request that did not fail but brought no result answers nullopt, and no error is set here.
    if (!outcome.result()) return std::nullopt;
    return identify(*outcome.result());
}

// Every piece must become an attachment, two files of one name included:
// one that cannot be read, whatever its name, an empty one (as after a
// trailing ";") or one over the size limit ends the send.
void BVFuncs::addAttachmentFiles(const std::shared_ptr<QRVMailMsg>& mail,
                                 const std::string& paths) {
    // Pieces are not trimmed: in "a.pdf; b.pdf" the second path starts with a space and must name
    // a file as written.
    for (const std::string& path : splitAtSemicolons(paths)) {
        // An empty piece, as in "a.pdf;;b.pdf", throws; oneCallOperation reports the throw as the
        // mail exception with this text as detail.
        if (path.empty()) throw std::invalid_argument("An attachment path is empty.");
        // Checked before the mail handler is given the path, so such a path is refused here with
        // its own message.
        if (path.find('\0') != std::string::npos) {
            throw std::invalid_argument("The path holds a NUL character.");
        }
        // The attachment is named by the path's last component: "/tmp/r.pdf" attaches as "r.pdf",
        // so two such paths in different folders give two attachments of one name.
        if (!mailHandler_->addAttachment(BVMail::MailRecord(mail), Text(path),
                                         Text(lastPathComponent(path)))) {
            throw std::invalid_argument("The file \"" + path + "\" cannot be attached.");
        }
    }
}

bool BVFuncs::sendMail(const Text& to, const Text& cc, const Text& bcc, const Text& subject,
                       const Text& body, const Text& attachments, const Text& format) {
    return oneCallOperation(label::kSendMail, kMailException, false, [&] {
        // Only an empty to is refused; an absent to still builds and sends a mail with an empty To
        // header.
        if (isEmpty(to)) {
            setError(kEmptyToMessage, kEmptyArgument, label::kSendMail);
            return false;
        }
        const auto mail = mailOf(to, cc, bcc, subject, body, format);
        // An empty attachments text adds nothing, unlike an empty piece inside a non-empty one,
        // which ends the send.
        if (attachments && !attachments->empty()) addAttachmentFiles(mail, *attachments);
        // The log gets the sent mail's size and Message-ID, never its
        // content or recipients.
        const std::string raw = mail->raw();
        syslogLine("ZORV - Email Raw:");
        syslogLine(mail::sentMailLogLine(raw));
        rest::gmail::Message message;
        message.setRaw(text::webSafeBase64Encode(raw));
        // A large mail goes through the upload endpoint, as from the cursor.
        const auto query = mail::newMessageRequest("me", message, false);
        // newMessageRequest giving no request is answered as too large, with the mail module's own
        // message and code rather than an exception.
        if (!query) {
            setError(mail::kTooLargeMessage, mail::kTooLargeCode, label::kSendMail);
            return false;
        }
        const auto outcome = sendOneCall(*authHandler_->gmailService(), *query);
        // Failure is tested before time-out; the answer is isAnswered alone, whichever line was
        // logged.
        if (outcome.isFailed()) {
            syslogLine("ERROR - " + lastError_->Message());
        } else if (outcome.isTimedOut()) {
            syslogLine("ERROR - Request timed out");
        } else {
            syslogLine("SUCCESS");
        }
        return outcome.isAnswered();
    });
}

std::optional<std::string> BVFuncs::createEvent(const Text& start, const Text& end,
                                                const Text& subject, const Text& body,
                                                const Text& location, bool setReminder) {
    return oneCallOperation(label::kCreateEvent, kEventException, answers::error(), [&]() -> Text {
        // The empty checks come before any date is read, so an empty end is reported as empty even
        // when the start would not read.
        if (isEmpty(start)) {
            setError(kEmptyStartMessage, kEmptyArgument, label::kCreateEvent);
            return answers::error();
        }
        if (isEmpty(end)) {
            setError(kEmptyEndMessage, kEmptyArgument, label::kCreateEvent);
            return answers::error();
        }
        // A one-call event is always timed: a day alone is its midnight,
        // never an all-day date.
        rest::calendar::Event event;
        // An absent start or end is not written at all; a given one that writeTimedBound cannot
        // read is refused with the date error naming that argument.
        if (start && !calendar::writeTimedBound(event, "start", *start)) {
            setError(adapter_errors::kInvalidDateMessage, adapter_errors::kInvalidDate,
                     kStartDateArgument);
            return answers::error();
        }
        if (end && !calendar::writeTimedBound(event, "end", *end)) {
            setError(adapter_errors::kInvalidDateMessage, adapter_errors::kInvalidDate,
                     kEndDateArgument);
            return answers::error();
        }
        fillEvent(event, subject, body, location, setReminder);
        // Inserted into the primary calendar; the answer is the created event's identifier.
        return createdIdentifier(
            *authHandler_->calendarService(),
            rest::calendar::eventsInsert("primary", event, std::nullopt),
            [](const rest::calendar::Event& made) { return made.identifier(); });
    });
}

std::optional<std::string> BVFuncs::createContact(const Text& firstName, const Text& lastName,
                                                  const Text& company, const Text& email,
                                                  const Text& phone, const Text& website,
                                                  const Text& addressBlock) {
    return oneCallOperation(
        label::kCreateContact, kContactException, answers::error(), [&]() -> Text {
            // Only the first name is checked: an absent one passes, leaving the name entry with at
            // most a family name.
            if (isEmpty(firstName)) {
                setError(kEmptyNameMessage, kEmptyArgument, label::kCreateContact);
                return answers::error();
            }
            const auto person =
                personOf(firstName, lastName, company, email, phone, website, addressBlock);
            // The answer is the created person's resource name as the People service returns it.
            return createdIdentifier(
                *authHandler_->peopleService(), rest::people::createContact(person),
                [](const rest::people::Person& made) { return made.resourceName(); });
        });
}

std::optional<std::string> BVFuncs::createTask(const Text& dueDate, const Text& subject,
                                               const Text& body) {
    return oneCallOperation(label::kCreateTask, kTaskException, answers::error(), [&]() -> Text {
        if (isEmpty(dueDate)) {
            setError(kEmptyDueMessage, kEmptyArgument, label::kCreateTask);
            return answers::error();
        }
        // An absent due date is not read and the task goes out undated; a given one that
        // dueFromTyped cannot read is refused rather than dropped.
        const Text due = dueDate ? tasks::dueFromTyped(*dueDate) : std::nullopt;
        if (dueDate && !due) {
            setError(adapter_errors::kInvalidDateMessage, adapter_errors::kInvalidDate,
                     kDueDateArgument);
            return answers::error();
        }
        const auto task = taskOf(due, subject, body);
        // Inserted into the default task list; the answer is the created task's identifier.
        return createdIdentifier(*authHandler_->tasksService(),
                                 rest::tasks::tasksInsert(rest::tasks::kDefaultTaskList, task),
                                 [](const rest::tasks::Task& made) { return made.identifier(); });
    });
}

}  // namespace brisvane
