#include "platform/rest/calendar.h"

namespace brisvane::rest::calendar {

std::optional<EventDateTime> Event::start() const {
    return objectValue<EventDateTime>("start");
}

std::optional<EventDateTime> Event::end() const {
    return objectValue<EventDateTime>("end");
}

}  // namespace brisvane::rest::calendar
