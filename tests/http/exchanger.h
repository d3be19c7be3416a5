// Sends one request through the asynchronous client (running the current
// thread's loop until it completes) or through the synchronous one, so a test
// can check that both clients behave alike.
#pragma once

#include <memory>
#include <string>

#include "platform/http/client.h"
#include "platform/http/sync_client.h"

namespace brisvane::testing {

enum class ClientKind { async, sync };

std::string clientKindName(ClientKind kind);

class Exchanger {
public:
    explicit Exchanger(ClientKind kind, http::Limits limits);
    http::Reply send(const http::Request& request);

private:
    std::unique_ptr<http::Client> async_;
    std::unique_ptr<http::SyncClient> sync_;
};

// Runs the current loop until the client has no exchange left (bounded).
void drain(http::Client& client);

}  // namespace brisvane::testing
