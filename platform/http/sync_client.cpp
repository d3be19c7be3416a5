/*
 * Runs each request to completion on one easy handle per object, reusing it across calls.
 */
#include "platform/http/sync_client.h"

#include <curl/curl.h>

#include "platform/http/curl_exchange.h"
#include "platform/http/curl_global.h"

namespace brisvane::http {

SyncClient::SyncClient(Limits limits) : limits_(limits) {
    ensureCurlInitialized();
    easy_ = curl_easy_init();
}

SyncClient::~SyncClient() {
    curl_easy_cleanup(easy_);
}

SyncClient& SyncClient::forCurrentThread() {
    // thread_local gives each thread its own handle, created on first use and destroyed when the
    // thread ends.
    thread_local SyncClient client;
    return client;
}

Reply SyncClient::perform(const Request& request) {
    // A reset clears the previous request's settings but keeps the connections.
    curl_easy_reset(easy_);
    CurlExchange exchange;
    // A refused request returns before anything is sent.
    if (auto refused = exchange.prepare(easy_, request, limits_))
        return Reply{std::nullopt, *refused};
    return exchange.finish(curl_easy_perform(easy_));
}

}  // namespace brisvane::http
