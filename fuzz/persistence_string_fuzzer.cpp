// The persistence string a session carries and the archived form the
// keychain keeps: whatever the text, reading it answers a state or none, and
// a state read back from what was written is the state that was written.
#include "fuzz/fuzz_input.h"
#include "platform/oauth/authorization.h"
#include "platform/oauth/token_state.h"

using namespace brisvane;

namespace {

void persistenceRoundTrip(std::string_view text) {
    const std::optional<oauth::TokenState> state = oauth::readPersistenceString(text);
    if (!state) return;
    const std::optional<oauth::TokenState> again =
        oauth::readPersistenceString(oauth::writePersistenceString(*state));
    fuzz::require(again == state,
                  "a persistence string reads back as the state it was written from");

    const auto authorization = oauth::Authorization::fromPersistenceString(text, {});
    fuzz::require(authorization != nullptr, "a readable persistence string gives an authorization");
    fuzz::require(authorization->needsRefresh(), "an authorization from text needs a refresh");
}

void archiveRoundTrip(std::string_view text) {
    const auto archived = oauth::readArchive(text);
    if (!archived) return;
    const auto again = oauth::readArchive(oauth::writeArchive(archived->first, archived->second));
    fuzz::require(again && again->second == archived->second,
                  "an archive reads back as the state it was written from");
    const auto authorization = oauth::Authorization::fromArchive(text);
    fuzz::require(authorization != nullptr, "a readable archive gives an authorization");
    authorization->needsRefresh();
    oauth::Authorization::fromPersistenceString(authorization->persistenceString(), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::asText(data, size);
    persistenceRoundTrip(text);
    archiveRoundTrip(text);
    return 0;
}
