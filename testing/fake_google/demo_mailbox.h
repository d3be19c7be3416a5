// The demo's mailbox: user labels and realistic messages kept as raw .eml texts
// under demo/ (compiled in), placed by demo/mailbox.json.
#pragma once

#include "testing/fake_google/mailbox.h"

namespace brisvane::fake {

// Fills the mailbox with the demo account's labels and messages. Throws
// std::runtime_error when a listed file is not compiled in.
void loadDemoMailbox(Mailbox& mailbox);

}  // namespace brisvane::fake
