// The demo's address book: user contact groups and contacts from demo/people.json
// (compiled in). The first person is the one with every kind of field.
#pragma once

#include "testing/fake_google/people_store.h"

namespace brisvane::fake {

// Fills the address book with the demo groups ("Family", "Work" and an empty
// "Big") and contacts. Throws std::runtime_error when the file is not compiled in.
void loadDemoPeople(AddressBook& book);

}  // namespace brisvane::fake
