// Synchronous HTTP exchanges on the calling thread, through one reused easy
// handle so its connections are kept alive between calls. Bounded by the
// connect and total time-outs of its limits.
#pragma once

#include "platform/http/message.h"

namespace brisvane::http {

class SyncClient {
public:
    explicit SyncClient(Limits limits = syncLimits());
    ~SyncClient();
    SyncClient(const SyncClient&) = delete;
    SyncClient& operator=(const SyncClient&) = delete;

    // The client of the calling thread.
    static SyncClient& forCurrentThread();

    Reply perform(const Request& request);

private:
    Limits limits_;
    void* easy_;
};

}  // namespace brisvane::http
