/*
 * Fills a Mailbox from the compiled-in demo/mailbox.json manifest: the account, then the labels,
 * then each message's raw text with its labels.
 */
#include "testing/fake_google/demo_mailbox.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "testing/fake_google/embedded_files.h"

namespace brisvane::fake {
namespace {

std::string_view demoFile(const std::string& name) {
    // Manifest names are relative to demo/; a missing one throws instead of loading part of the
    // mailbox silently.
    const std::optional<std::string_view> bytes = embeddedFile("demo/" + name);
    if (!bytes) throw std::runtime_error("demo file not compiled in: " + name);
    return *bytes;
}

}  // namespace

void loadDemoMailbox(Mailbox& mailbox) {
    const nlohmann::json manifest = nlohmann::json::parse(demoFile("mailbox.json"));
    mailbox.setAccountEmail(manifest.at("account").get<std::string>());
    // Labels are added before the messages that name them.
    for (const nlohmann::json& name : manifest.at("labels"))
        mailbox.addLabel(name.get<std::string>());
    for (const nlohmann::json& entry : manifest.at("messages")) {
        mailbox.addMessage(demoFile(entry.at("file").get<std::string>()),
                           entry.at("labels").get<std::vector<std::string>>());
    }
}

}  // namespace brisvane::fake
