/*
 * Fills an AddressBook from compiled-in demo/people.json: every group first, then each person with
 * the names of the groups it joins.
 */
#include "testing/fake_google/demo_people.h"

#include <stdexcept>

#include "testing/fake_google/embedded_files.h"

namespace brisvane::fake {

void loadDemoPeople(AddressBook& book) {
    const std::optional<std::string_view> text = embeddedFile("demo/people.json");
    if (!text) throw std::runtime_error("demo file not compiled in: people.json");
    const nlohmann::ordered_json demo = nlohmann::ordered_json::parse(*text);
    for (const auto& name : demo.at("groups")) book.addGroup(name.get<std::string>());
    for (const auto& entry : demo.at("people")) {
        // A person or groups member missing from an entry makes at() throw nlohmann's exception.
        book.add(entry.at("person"), entry.at("groups").get<std::vector<std::string>>());
    }
}

}  // namespace brisvane::fake
