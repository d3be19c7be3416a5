// Gmail's answers as the typed views and the mail adapter read them: any JSON
// document seen as a message, a label list or a message list, every field
// read by name, every part and its text. Reading never crashes whatever the
// types and shapes; the only failure a read may raise is the documented
// std::runtime_error of a body part whose data is not Base64. A document the
// conversion to a typed view takes holds every member a view reads readably.
#include <stdexcept>

#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_input.h"
#include "platform/rest/gmail.h"
#include "platform/rest/service.h"
#include "platform/text/utf.h"
#include "services/mail/bv_mail.h"
#include "services/mail/mail_body.h"
#include "services/mail/mail_headers.h"

using namespace brisvane;
using rest::gmail::Message;
using rest::gmail::MessagePart;

namespace {

// The adapter's own fields, header keys of the table, and names outside both.
constexpr const char* kFieldNames[] = {
    "etag",
    "id",
    "resourcename",
    "historyid",
    "internaldate",
    "created",
    "createddate",
    "internaldateraw",
    "isbodyhtml",
    "labelids",
    "payloadbody",
    "body",
    "htmlbody",
    "payloadetag",
    "payloadfilename",
    "payloadpartid",
    "raw",
    "sizeestimate",
    "snippet",
    "threadid",
    "subject",
    "Date",
    "from",
    "contenttype",
    "creationdate",
    "no-such-field",
};

BVMail& mailAdapter() {
    static const std::shared_ptr<BVMail> mail = [] {
        auto adapter = BVMail::init();
        // Reading fields sends nothing: the service only has to be there.
        adapter->setService(std::make_shared<rest::Service>("http://127.0.0.1:9/", ""), "me");
        return adapter;
    }();
    return *mail;
}

void readPart(const MessagePart& part) {
    part.partId();
    part.mimeType();
    part.filename();
    if (const auto headers = part.headers()) {
        for (const auto& header : *headers) {
            header.name();
            header.value();
        }
        for (const char* key : {"subject", "date", "contenttype", "from"})
            mail::getPayloadField(key, *headers);
    }
    if (const auto body = part.body()) {
        body->data();
        body->attachmentId();
        body->size();
    }
    if (const auto text = mail::partText(part))
        fuzz::require(text::isValidUtf8(*text), "a part's text is UTF-8");
}

// Every part of the tree, without recursion, so only the code under test
// nests calls.
void readParts(const MessagePart& payload) {
    std::vector<MessagePart> pending{payload};
    while (!pending.empty()) {
        const MessagePart part = std::move(pending.back());
        pending.pop_back();
        readPart(part);
        if (const auto children = part.parts())
            pending.insert(pending.end(), children->begin(), children->end());
    }
}

void readMessage(const Message& message) {
    message.threadId();
    message.labelIds();
    message.snippet();
    message.historyId();
    message.internalDate();
    message.sizeEstimate();
    message.raw();
    BVMail& mail = mailAdapter();
    for (const char* name : kFieldNames) {
        try {
            mail.getFieldData(message, name);
        } catch (const std::runtime_error&) {
            // Documented for the bodies of a part whose data is not Base64.
        }
    }
    if (const auto payload = message.payload()) {
        readParts(*payload);
        mail::isBodyHTML(*payload);
    }
}

// Writes change the message in memory only. A document that is not an object
// cannot take a member, so only objects (and null, which becomes one) are
// written to.
void writeMessage(Message message) {
    if (!message.json().is_object() && !message.json().is_null()) return;
    BVMail& mail = mailAdapter();
    mail.setFieldData(message, "subject", "Grüße");
    mail.setFieldData(message, "labelids", "STARRED");
    mail.setFieldData(message, "labelidstoremove", "INBOX");
    mail.setFieldData(message, "body", "text");
    mail.setFieldData(message, "payloadfilename", "a.txt");
    mail.getFieldData(message, "subject");
}

void readLists(const rest::Json& json) {
    for (const auto& label : rest::gmail::ListLabelsResponse(json).labels()) {
        label.name();
        label.type();
        label.messagesTotal();
        label.threadsUnread();
        mailAdapter().getFolderProperty(label, "name");
    }
    const rest::gmail::ListMessagesResponse list(json);
    for (const auto& message : list.messages()) message.identifier();
    list.nextPageToken();
    list.resultSizeEstimate();
}

bool holdsMember(const rest::Json& json, const char* key) {
    return json.is_object() && json.contains(key) && !json.at(key).is_null();
}

// An answer the conversion takes as a message has every member it reads of
// the type its reader takes: none present reads as absent.
void convertAsMessage(const rest::Json& json) {
    auto outcome = rest::Outcome<rest::Json>::answered(json).as<Message>();
    if (outcome.isFailed()) return;
    const Message& message = *outcome.result();
    fuzz::require(message.threadId().has_value() == holdsMember(json, "threadId") &&
                      message.raw().has_value() == holdsMember(json, "raw") &&
                      message.historyId().has_value() == holdsMember(json, "historyId") &&
                      message.payload().has_value() == holdsMember(json, "payload"),
                  "a message the conversion took reads every member it holds");
    rest::Outcome<rest::Json>::answered(json).as<rest::gmail::ListLabelsResponse>();
    rest::Outcome<rest::Json>::answered(json).as<rest::gmail::ListMessagesResponse>();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::useFixedLocaleAndZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Read as the service reads an answer: no exception, a failed read discarded.
    rest::Json json = rest::parseJson(fuzz::asText(data, size));
    if (json.is_discarded()) return 0;
    const Message message(json);
    readMessage(message);
    writeMessage(message.copy<Message>());
    readLists(json);
    convertAsMessage(json);
    return 0;
}
