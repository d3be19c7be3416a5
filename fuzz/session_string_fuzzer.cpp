// A session string as a FileMaker solution hands it back: Base64 read as
// UTF-8, then the MAC or WIN form. Whatever the text, reading it answers a
// content or an error and never lets an exception out; the error's details
// name a position at most, never the text itself.
#include "engine/session_strings.h"
#include "fuzz/fuzz_input.h"

using namespace brisvane;

namespace {

void readDecoded(const std::optional<std::string>& decoded) {
    const std::variant<SessionContent, PlatformError> read = readSessionText(decoded);
    if (const auto* error = std::get_if<PlatformError>(&read)) {
        fuzz::require(error->code == kJsonReadError, "a session text error is 3840");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::asText(data, size);

    // The whole input as the session string the host passes.
    const std::optional<std::string> decoded = base64Decode(text);
    readDecoded(decoded);

    // The input as the decoded text itself, so the fuzzer reaches both forms
    // without having to find Base64 first.
    readDecoded(std::string(text));

    // What this system writes reads back as what it wrote.
    const auto fields = fuzz::fields(text, 3);
    const std::optional<std::string> persistence = generatePersistenceString(
        std::string(fields[0]), std::string(fields[1]), std::string(fields[2]));
    // The fragment set keeps "&" and "=", so a token may itself hold the MAC
    // prefix, which reading takes out wherever it stands.
    if (persistence && persistence->find(kMacSessionPrefix) == std::string::npos) {
        // Percent-encoding leaves ASCII only, so the Base64 always reads back.
        const std::string inner = std::string(kMacSessionPrefix) + *persistence;
        const auto read = readSessionText(base64Decode(base64Encode(inner)));
        const auto* content = std::get_if<SessionContent>(&read);
        fuzz::require(content && content->macForm && content->persistenceString == persistence,
                      "a written session reads back as the persistence string it holds");
    }
    return 0;
}
