/*
 * Fills a CalendarStore from the compiled-in demo/calendar.json: the account email first, then for
 * each calendar in file order its zone or a new calendar, then its events.
 */
#include "testing/fake_google/demo_calendar.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "testing/fake_google/embedded_files.h"

namespace brisvane::fake {

void loadDemoCalendar(CalendarStore& store) {
    const std::optional<std::string_view> text = embeddedFile("demo/calendar.json");
    if (!text) throw std::runtime_error("demo file not compiled in: calendar.json");
    const nlohmann::ordered_json demo = nlohmann::ordered_json::parse(*text);
    store.setAccountEmail(demo.at("account").get<std::string>());
    for (const nlohmann::ordered_json& calendar : demo.at("calendars")) {
        std::string id = calendar.at("id").get<std::string>();
        const std::string zone = calendar.at("timeZone").get<std::string>();
        // "primary" names the account's existing calendar, so only its zone changes; any other
        // entry creates a calendar, and the id the store answers is the one its events go into.
        if (id == "primary") {
            store.setTimeZone(id, zone);
        } else {
            id = store.addCalendar(calendar.at("summary").get<std::string>(), zone,
                                   calendar.value("description", ""), id);
        }
        // addEvent throws on the first refused event, leaving earlier calendars and events in the
        // store.
        for (const nlohmann::ordered_json& event : calendar.at("events")) store.addEvent(id, event);
    }
}

}  // namespace brisvane::fake
