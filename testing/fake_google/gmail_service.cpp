/*
 * Serves the emulator's Gmail REST routes over a Mailbox. addRoutes wraps each member handler with
 * forUser, which takes the shared context lock and checks the userId and the JSON body size before
 * the call, so handlers reach mailbox_ one at a time. Handlers answer failures with Google-style
 * errors. Insert and send share sentMessage, which accepts a JSON raw body, a media upload or a
 * multipart upload. messages.list combines label filters, the spam and trash rule and MailSearch
 * before it pages the results.
 */
#include "testing/fake_google/gmail_service.h"

#include <algorithm>

#include "testing/fake_google/api_facts.h"
#include "testing/fake_google/gmail_json.h"
#include "testing/fake_google/gmail_search.h"
#include "testing/fake_google/mail_rules.h"
#include "testing/fake_google/mime_codec.h"
#include "testing/fake_google/mime_message.h"

namespace brisvane::fake {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kMissingRaw =
    "'raw' RFC822 payload message string or uploading message via /upload/* URL required";
constexpr const char* kUsers = "/gmail/v1/users/{userId}";
// Upload routes are told apart by this prefix of the raw path, not by the route id.
constexpr const char* kUploads = "/upload/";
// The largest JSON request body Gmail reads.
constexpr size_t kMaxJsonBody = 5 * 1024 * 1024;
constexpr const char* kSend = "gmail.users.messages.send";
constexpr const char* kInsert = "gmail.users.messages.insert";

// Only non-empty lowercase hex ids pass; any other id gets a 400 before the lookup.
bool isHexId(const std::string& id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// A missing or non-array member gives an empty list, and elements that are not strings are
// dropped.
std::vector<std::string> stringList(const nlohmann::json& body, const char* name) {
    std::vector<std::string> values;
    if (!body.contains(name) || !body[name].is_array()) return values;
    for (const nlohmann::json& value : body[name]) {
        if (value.is_string()) values.push_back(value.get<std::string>());
    }
    return values;
}

// The decoded "raw" member of a Message body, or Google's 400 answer.
std::variant<std::string, ServiceResponse> rawMessage(const nlohmann::json& body) {
    // A missing, non-string or empty raw member all give the same message.
    if (!body.contains("raw") || !body["raw"].is_string() ||
        body["raw"].get<std::string>().empty()) {
        return invalidArgument(kMissingRaw);
    }
    const std::string text = body["raw"].get<std::string>();
    std::optional<std::string> raw = base64Decode(text);
    if (!raw) {
        return invalidArgument(
            "Invalid value at 'message.raw' (TYPE_BYTES), Base64 decoding failed for \"" +
            text.substr(0, 40) + "\"");
    }
    return std::move(*raw);
}

bool isUpload(const ServiceRequest& request) {
    return request.rawPath.starts_with(kUploads);
}

ServiceResponse tooLarge(const std::string& message) {
    return googleError(413, message, "uploadTooLarge");
}

// The first part (JSON metadata) and the second (the media) of a
// multipart/related upload body; none when it is not one.
std::optional<std::pair<std::string, std::string>> multipartUpload(const ServiceRequest& request) {
    // A missing Content-Type is parsed as an empty value and then fails the type check.
    const HeaderValue type = parseHeaderValue(request.header("Content-Type").value_or(""));
    const auto boundary = type.params.find("boundary");
    if (type.value != "multipart/related" || boundary == type.params.end()) return std::nullopt;
    // Rebuilds a header around the body so the MIME parser splits it on the request's boundary;
    // anything other than exactly two parts is refused.
    const MimePart upload = parseMimeMessage("Content-Type: multipart/related; boundary=\"" +
                                             boundary->second + "\"\r\n\r\n" + request.body);
    if (upload.parts.size() != 2) return std::nullopt;
    return std::pair{upload.parts[0].body, upload.parts[1].body};
}

bool isMessageType(std::string_view contentType) {
    // Whitespace is trimmed and case ignored, so " Message/RFC822" is accepted.
    return asciiLower(trimWhitespace(contentType)).starts_with("message/");
}

bool hasRecipient(const MimePart& message) {
    // A recipient in any one of To, Cc or Bcc is enough; blank values do not count.
    for (const char* name : {"To", "Cc", "Bcc"}) {
        if (!trimWhitespace(message.header(name).value_or("")).empty()) return true;
    }
    return false;
}

bool isVisibility(const nlohmann::json& body, const char* name,
                  std::initializer_list<const char*> allowed) {
    // An absent member is allowed; a present one must be a string from the allowed list.
    if (!body.contains(name)) return true;
    if (!body[name].is_string()) return false;
    return std::any_of(allowed.begin(), allowed.end(),
                       [&](const char* value) { return body[name].get<std::string>() == value; });
}

}  // namespace

GmailService::GmailService(Mailbox& mailbox, ServiceContext context)
    : mailbox_(mailbox), context_(std::move(context)) {}

void GmailService::addRoutes(RouteTable& routes) {
    const std::string users = kUsers;
    const auto add = [&](const char* id, const char* method, const std::string& path,
                         ServiceResponse (GmailService::*handler)(const ServiceRequest&)) {
        routes.add(id, method, path, forUser(handler));
    };
    add("gmail.users.labels.list", "GET", users + "/labels", &GmailService::listLabels);
    add("gmail.users.labels.get", "GET", users + "/labels/{id}", &GmailService::getLabel);
    add("gmail.users.labels.create", "POST", users + "/labels", &GmailService::createLabel);
    add("gmail.users.messages.list", "GET", users + "/messages", &GmailService::listMessages);
    add("gmail.users.messages.get", "GET", users + "/messages/{id}", &GmailService::getMessage);
    add(kInsert, "POST", users + "/messages", &GmailService::insertMessage);
    add(kSend, "POST", users + "/messages/send", &GmailService::sendMessage);
    // The upload paths come from ApiFacts and share the same handlers; isUpload tells the two
    // kinds of request apart.
    add(kInsert, "POST", ApiFacts::builtIn().method(kInsert)->uploadPath,
        &GmailService::insertMessage);
    add(kSend, "POST", ApiFacts::builtIn().method(kSend)->uploadPath, &GmailService::sendMessage);
    add("gmail.users.messages.modify", "POST", users + "/messages/{id}/modify",
        &GmailService::modifyMessage);
    add("gmail.users.messages.batchDelete", "POST", users + "/messages/batchDelete",
        &GmailService::batchDeleteMessages);
    add("gmail.users.messages.delete", "DELETE", users + "/messages/{id}",
        &GmailService::deleteMessage);
    add("gmail.users.messages.trash", "POST", users + "/messages/{id}/trash",
        &GmailService::trashMessage);
    add("gmail.users.messages.attachments.get", "GET",
        users + "/messages/{messageId}/attachments/{id}", &GmailService::getAttachment);
}

RouteHandler GmailService::forUser(
    ServiceResponse (GmailService::*handler)(const ServiceRequest&)) {
    return [this, handler](const ServiceRequest& request) {
        // The lock is held for the whole handler call, including the checks below.
        std::lock_guard lock(context_.mutex);
        const std::string& user = request.param("userId");
        // The user may be "me" or the account's address in any case; anything else gets a 403.
        if (user != "me" && !equalsIgnoreCase(user, mailbox_.accountEmail())) {
            return googleError(403, "Delegation denied for " + mailbox_.accountEmail(),
                               "forbidden");
        }
        // The JSON body limit applies only to non-upload paths; upload sizes are checked in
        // sentMessage against each method's maxUploadSize.
        if (!isUpload(request) && request.body.size() > kMaxJsonBody) {
            return tooLarge("Request payload size exceeds the limit: " +
                            std::to_string(kMaxJsonBody) + " bytes.");
        }
        return (this->*handler)(request);
    };
}

std::variant<GmailMessage, ServiceResponse> GmailService::findMessage(const std::string& id) const {
    // A malformed id gets a 400 before the 404 for an unknown one.
    if (!isHexId(id)) return invalidArgument("Invalid id value");
    std::optional<GmailMessage> message = mailbox_.message(id);
    if (!message) return notFound();
    return std::move(*message);
}

std::optional<ServiceResponse> GmailService::unknownLabel(
    const std::vector<std::string>& labelIds) const {
    for (const std::string& id : labelIds) {
        // The first unknown id stops the check and is named in the error.
        if (!mailbox_.label(id)) return invalidArgument("Invalid label: " + id);
    }
    return std::nullopt;
}

ServiceResponse GmailService::listLabels(const ServiceRequest& request) {
    Json labels = Json::array();
    // Labels are listed without counts, which only getLabel adds.
    for (const GmailLabel& label : mailbox_.labels()) labels.push_back(labelJson(label));
    return jsonResponse(request, Json{{"labels", labels}});
}

ServiceResponse GmailService::getLabel(const ServiceRequest& request) {
    const std::optional<GmailLabel> label = mailbox_.label(request.param("id"));
    if (!label) return notFound();
    const LabelCounts counts = mailbox_.counts(label->id);
    return jsonResponse(request, labelJson(*label, &counts));
}

ServiceResponse GmailService::createLabel(const ServiceRequest& request) {
    auto body = jsonObjectBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    const nlohmann::json& json = std::get<nlohmann::json>(body);
    // Visibility values are checked before the name, so a bad visibility is reported first even
    // when the name is also bad.
    if (!isVisibility(json, "labelListVisibility",
                      {"labelShow", "labelShowIfUnread", "labelHide"}) ||
        !isVisibility(json, "messageListVisibility", {"show", "hide"})) {
        return invalidArgument("Invalid label visibility");
    }
    GmailLabel label;
    // A missing name becomes "", and whether a name is valid is left to mailbox_.createLabel.
    label.name = json.value("name", "");
    label.messageListVisibility = json.value("messageListVisibility", "show");
    label.labelListVisibility = json.value("labelListVisibility", "labelShow");
    switch (mailbox_.createLabel(label)) {
        case LabelRefusal::InvalidName:
            return invalidArgument("Invalid label name");
        case LabelRefusal::NameTaken:
            return googleError(409, "Label name exists or conflicts", "conflict");
        case LabelRefusal::None:
            break;
    }
    return jsonResponse(request, labelJson(label));
}

ServiceResponse GmailService::listMessages(const ServiceRequest& request) {
    // Page size and start are checked before the query, so their errors come first.
    auto size = pageSize(request, context_.paging, "max_results");
    if (auto* error = std::get_if<ServiceResponse>(&size)) return *error;
    auto offset = pageStart(request);
    if (auto* error = std::get_if<ServiceResponse>(&offset)) return *error;
    const std::string q = request.queryValue("q").value_or("");
    auto search = MailSearch::parse(q, mailbox_.labels(), mailbox_.nowMillis());
    if (auto* problem = std::get_if<std::string>(&search)) {
        // A search that is not understood is recorded as a violation as well as answered with a
        // 400, so a test notices.
        context_.recordViolation("gmail.users.messages.list: q=" + q + ": " + *problem);
        return invalidArgument("Unsupported search: " + *problem);
    }
    std::vector<Json> found;
    for (const GmailMessage& message : matchingMessages(request, std::get<MailSearch>(search))) {
        found.push_back(messageReferenceJson(message, false));
    }
    Json answer = Json::object();
    // The total is counted before paging, so resultSizeEstimate covers every match, not just the
    // page.
    const size_t total = found.size();
    addPage(answer, "messages", std::move(found), std::get<size_t>(offset), std::get<size_t>(size));
    answer["resultSizeEstimate"] = total;
    return jsonResponse(request, answer);
}

// Newest first: the messages that carry every label named and match the search.
// Spam and trash stay out unless the request asks for them.
std::vector<GmailMessage> GmailService::matchingMessages(const ServiceRequest& request,
                                                         const MailSearch& search) const {
    const std::vector<std::string> labelIds = request.queryValues("labelIds");
    // Spam and trash are shown when includeSpamTrash is "true", when the query names them, or when
    // labelIds asks for SPAM or TRASH.
    const bool spamAndTrash =
        request.queryValue("includeSpamTrash") == "true" || search.reachesSpamOrTrash() ||
        std::any_of(labelIds.begin(), labelIds.end(),
                    [](const std::string& id) { return id == "SPAM" || id == "TRASH"; });
    std::vector<GmailMessage> found;
    for (GmailMessage& message : mailbox_.messagesNewestFirst()) {
        const bool hidden =
            !spamAndTrash && (message.hasLabel("SPAM") || message.hasLabel("TRASH"));
        // Every label given in labelIds must be on the message; the search is then tested on what
        // is left.
        const bool labelled =
            std::all_of(labelIds.begin(), labelIds.end(),
                        [&](const std::string& id) { return message.hasLabel(id); });
        if (!hidden && labelled && search.matches(message)) found.push_back(std::move(message));
    }
    return found;
}

ServiceResponse GmailService::getMessage(const ServiceRequest& request) {
    auto found = findMessage(request.param("id"));
    if (auto* error = std::get_if<ServiceResponse>(&found)) return *error;
    // The format defaults to full, and an unknown format name gets a 400 that echoes it.
    const std::string formatName = request.queryValue("format").value_or("full");
    const std::optional<MessageFormat> format = parseMessageFormat(formatName);
    if (!format) {
        return invalidArgument(
            "Invalid value at 'format' (type.googleapis.com/google.apps.gmail.v1.Format), \"" +
            formatName + "\"");
    }
    return jsonResponse(request, messageJson(std::get<GmailMessage>(found), *format,
                                             request.queryValues("metadataHeaders")));
}

std::variant<GmailService::SentMessage, ServiceResponse> GmailService::sentMessage(
    const ServiceRequest& request, const std::string& methodId) const {
    SentMessage sent;
    const std::string uploadType = request.queryValue("uploadType").value_or("");
    // A non-upload call takes a JSON object whose raw member is the base64 message.
    if (!isUpload(request)) {
        auto body = jsonObjectBody(request);
        if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
        sent.metadata = std::get<nlohmann::json>(body);
        auto raw = rawMessage(sent.metadata);
        if (auto* error = std::get_if<ServiceResponse>(&raw)) return *error;
        sent.raw = std::move(std::get<std::string>(raw));
    } else if (uploadType == "media") {
        if (!isMessageType(request.header("Content-Type").value_or("")))
            return invalidArgument("Media type '" + request.header("Content-Type").value_or("") +
                                   "' is not supported. Valid media types: [message/*]");
        sent.metadata = nlohmann::json::object();
        // In a media upload the body itself is the message, with empty metadata.
        sent.raw = request.body;
    } else if (uploadType == "multipart") {
        auto parts = multipartUpload(request);
        if (!parts) return invalidArgument("Bad multipart upload: it needs metadata and media.");
        // Parsing without exceptions turns bad JSON into a discarded value, which then fails the
        // object check.
        sent.metadata = nlohmann::json::parse(parts->first, nullptr, false);
        if (!sent.metadata.is_object())
            return invalidArgument("Invalid JSON payload received. Expected an object.");
        sent.raw = std::move(parts->second);
    } else {
        return invalidArgument("Invalid upload type: '" + uploadType + "'");
    }
    const MethodFact* fact = ApiFacts::builtIn().method(methodId);
    // The size limit applies only to uploads; JSON bodies were already capped at kMaxJsonBody in
    // forUser.
    if (isUpload(request) && sent.raw.size() > fact->maxUploadSize) {
        return tooLarge("Media larger than the maximum size: " +
                        std::to_string(fact->maxUploadSize) + " bytes.");
    }
    // The mail format is checked last, after every way of receiving the message has succeeded.
    if (auto problem = mailFormatProblem(sent.raw)) {
        return invalidArgument("Invalid RFC 5322 message: " + *problem);
    }
    return sent;
}

ServiceResponse GmailService::insertMessage(const ServiceRequest& request) {
    auto sent = sentMessage(request, kInsert);
    if (auto* error = std::get_if<ServiceResponse>(&sent)) return *error;
    const nlohmann::json& json = std::get<SentMessage>(sent).metadata;
    Mailbox::NewMessage message{std::get<SentMessage>(sent).raw, stringList(json, "labelIds"),
                                std::nullopt, std::nullopt};
    if (auto error = unknownLabel(message.labelIds)) return *error;
    // internalDate is set to now unless internalDateSource is "dateHeader", in which case it is
    // left unset.
    if (request.queryValue("internalDateSource").value_or("receivedTime") != "dateHeader") {
        message.internalDate = mailbox_.nowMillis();
    }
    // threadId is taken only when it is a string; other types are ignored.
    if (json.contains("threadId") && json["threadId"].is_string())
        message.threadId = json["threadId"].get<std::string>();
    return jsonResponse(request, messageReferenceJson(mailbox_.insert(std::move(message))));
}

ServiceResponse GmailService::sendMessage(const ServiceRequest& request) {
    auto sent = sentMessage(request, kSend);
    if (auto* error = std::get_if<ServiceResponse>(&sent)) return *error;
    const nlohmann::json& json = std::get<SentMessage>(sent).metadata;
    const std::string& raw = std::get<SentMessage>(sent).raw;
    // Send refuses a message with no recipient, then files it as SENT with the current time.
    if (!hasRecipient(parseMimeMessage(raw))) {
        return invalidArgument("Recipient address required");
    }
    Mailbox::NewMessage message{raw, {"SENT"}, mailbox_.nowMillis(), std::nullopt};
    if (json.contains("threadId") && json["threadId"].is_string())
        message.threadId = json["threadId"].get<std::string>();
    return jsonResponse(request, messageReferenceJson(mailbox_.insert(std::move(message))));
}

ServiceResponse GmailService::modifyMessage(const ServiceRequest& request) {
    auto body = jsonObjectBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    const nlohmann::json& json = std::get<nlohmann::json>(body);
    // The body is parsed before the id lookup, so a malformed body gets a 400 even for an unknown
    // id.
    auto found = findMessage(request.param("id"));
    if (auto* error = std::get_if<ServiceResponse>(&found)) return *error;
    const std::vector<std::string> add = stringList(json, "addLabelIds");
    const std::vector<std::string> remove = stringList(json, "removeLabelIds");
    // Add ids are checked, then remove ids, then the SENT and DRAFT rule.
    if (auto error = unknownLabel(add)) return *error;
    if (auto error = unknownLabel(remove)) return *error;
    // Gmail sets these itself: a message is sent, or is a draft, by other calls.
    for (const std::string& id : add) {
        if (id == "SENT" || id == "DRAFT") return invalidArgument("Invalid label: " + id);
    }
    return jsonResponse(
        request, messageReferenceJson(*mailbox_.modifyLabels(request.param("id"), add, remove)));
}

ServiceResponse GmailService::batchDeleteMessages(const ServiceRequest& request) {
    auto body = jsonObjectBody(request);
    if (auto* error = std::get_if<ServiceResponse>(&body)) return *error;
    // Ids are not checked, so unknown or malformed ones are passed to deleteMessage like the rest,
    // and the answer is 204 once the body parses.
    for (const std::string& id : stringList(std::get<nlohmann::json>(body), "ids"))
        mailbox_.deleteMessage(id);
    return noContent();
}

ServiceResponse GmailService::deleteMessage(const ServiceRequest& request) {
    // Unlike batchDelete, a single delete checks the id first, answering 400 or 404.
    auto found = findMessage(request.param("id"));
    if (auto* error = std::get_if<ServiceResponse>(&found)) return *error;
    mailbox_.deleteMessage(request.param("id"));
    return noContent();
}

ServiceResponse GmailService::trashMessage(const ServiceRequest& request) {
    auto found = findMessage(request.param("id"));
    if (auto* error = std::get_if<ServiceResponse>(&found)) return *error;
    // Trash only adds the TRASH label; it removes no other label.
    return jsonResponse(
        request, messageReferenceJson(*mailbox_.modifyLabels(request.param("id"), {"TRASH"}, {})));
}

ServiceResponse GmailService::getAttachment(const ServiceRequest& request) {
    auto found = findMessage(request.param("messageId"));
    if (auto* error = std::get_if<ServiceResponse>(&found)) return *error;
    const GmailMessage& message = std::get<GmailMessage>(found);
    // The attachment id is looked up in this message's map; an unknown id gets a 400, not a 404.
    const auto attachment = message.attachmentParts.find(request.param("id"));
    if (attachment == message.attachmentParts.end())
        return invalidArgument("Invalid attachment token");
    const MimePart* part = message.part(attachment->second);
    Json answer;
    answer["size"] = part->body.size();
    answer["data"] = webSafeBase64Encode(part->body);
    return jsonResponse(request, answer);
}

}  // namespace brisvane::fake
