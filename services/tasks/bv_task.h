// The Google Tasks adapter: task lists as folders, tasks as records.
#pragma once

#include <memory>

#include "services/adapter_session.h"

namespace brisvane {

class BVTask : public AdapterSession {
public:
    void setService(std::shared_ptr<rest::Service> service) { setServiceObject(std::move(service)); }
};

}  // namespace brisvane
