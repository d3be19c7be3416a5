// Gmail API v1 over the in-memory mailbox: labels (list, get, create) and
// messages (list, get, insert, send, modify, batchDelete, delete, trash,
// attachments.get). Insert and send also take the message as a media or
// multipart upload; a JSON body over 5 MiB is refused with 413, as Gmail
// refuses it, and so is a message Gmail or a mail client would not accept.
#pragma once

#include "testing/fake_google/gmail_search.h"
#include "testing/fake_google/mailbox.h"
#include "testing/fake_google/route_table.h"
#include "testing/fake_google/service_context.h"

namespace brisvane::fake {

class GmailService {
public:
    GmailService(Mailbox& mailbox, ServiceContext context);
    void addRoutes(RouteTable& routes);

private:
    ServiceResponse listLabels(const ServiceRequest& request);
    ServiceResponse getLabel(const ServiceRequest& request);
    ServiceResponse createLabel(const ServiceRequest& request);
    ServiceResponse listMessages(const ServiceRequest& request);
    ServiceResponse getMessage(const ServiceRequest& request);
    ServiceResponse insertMessage(const ServiceRequest& request);
    ServiceResponse sendMessage(const ServiceRequest& request);
    ServiceResponse modifyMessage(const ServiceRequest& request);
    ServiceResponse batchDeleteMessages(const ServiceRequest& request);
    ServiceResponse deleteMessage(const ServiceRequest& request);
    ServiceResponse trashMessage(const ServiceRequest& request);
    ServiceResponse getAttachment(const ServiceRequest& request);

    // The message a send or insert carries: the metadata (the JSON body, or
    // a multipart upload's first part) and the raw text; or the refusal.
    struct SentMessage {
        nlohmann::json metadata;
        std::string raw;
    };
    std::variant<SentMessage, ServiceResponse> sentMessage(const ServiceRequest& request,
                                                           const std::string& methodId) const;

    std::vector<GmailMessage> matchingMessages(const ServiceRequest& request,
                                               const MailSearch& search) const;
    // Runs a handler under the lock once the user id is known.
    RouteHandler forUser(ServiceResponse (GmailService::*handler)(const ServiceRequest&));
    std::variant<GmailMessage, ServiceResponse> findMessage(const std::string& id) const;
    std::optional<ServiceResponse> unknownLabel(const std::vector<std::string>& labelIds) const;

    Mailbox& mailbox_;
    ServiceContext context_;
};

}  // namespace brisvane::fake
