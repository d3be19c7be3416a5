// The Google Calendar adapter: calendars as folders, events as records.
#pragma once

#include <memory>

#include "services/adapter_session.h"

namespace brisvane {

class BVCal : public AdapterSession {
public:
    void setService(std::shared_ptr<rest::Service> service) { setServiceObject(std::move(service)); }
};

}  // namespace brisvane
