// The Google Contacts adapter over the People API: contact groups as folders, people as records.
#pragma once

#include <memory>

#include "services/adapter_session.h"

namespace brisvane {

class BVContact : public AdapterSession {
public:
    void setService(std::shared_ptr<rest::Service> service) { setServiceObject(std::move(service)); }
};

}  // namespace brisvane
