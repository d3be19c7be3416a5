/*
 * Converts TokenState to and from two text forms: a form-encoded persistence string of seven keys,
 * and a tagged JSON archive that also carries the ClientSettings, the expiry and the refresh flag.
 * Both are table-driven: each table pairs a key with a pointer to the member it fills, so writing
 * and reading walk the same list. The persistence reader accepts only text with a non-empty
 * refresh token and marks the result as needing a refresh; the archive reader rejects a wrong
 * format tag and any member of the wrong type.
 */
#include "platform/oauth/token_state.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "platform/rest/json_object.h"
#include "platform/text/percent.h"

namespace brisvane::oauth {

namespace {

using Json = nlohmann::json;

// readArchive accepts only archives whose "format" equals this tag exactly.
constexpr const char* kArchiveFormat = "brisvane-oauth-authorization/1";

// The persistence string's keys, in the order it is written (by key, without
// regard to case), and where each lives in the state.
struct PersistedField {
    std::string_view key;
    std::optional<std::string> TokenState::*member;
};

constexpr std::array<PersistedField, 7> kPersistedFields = {{
    {"access_token", &TokenState::accessToken},
    {"email", &TokenState::email},
    {"isVerified", &TokenState::isVerified},
    {"refresh_token", &TokenState::refreshToken},
    {"scope", &TokenState::scope},
    {"serviceProvider", &TokenState::serviceProvider},
    {"userID", &TokenState::userID},
}};

// A linear, case-sensitive search of the seven keys: "Email" matches nothing and is ignored by the
// reader.
const PersistedField* persistedField(std::string_view key) {
    for (const PersistedField& field : kPersistedFields) {
        if (field.key == key) return &field;
    }
    return nullptr;
}

// The archive's member names for the optional texts.
struct ArchivedText {
    const char* name;
    std::optional<std::string> TokenState::*member;
};

// The archive's names differ from the persistence keys ("is_verified" against "isVerified"), so
// the two tables cannot be swapped.
constexpr std::array<ArchivedText, 7> kArchivedTexts = {{
    {"access_token", &TokenState::accessToken},
    {"refresh_token", &TokenState::refreshToken},
    {"scope", &TokenState::scope},
    {"email", &TokenState::email},
    {"is_verified", &TokenState::isVerified},
    {"user_id", &TokenState::userID},
    {"service_provider", &TokenState::serviceProvider},
}};

struct ArchivedClientText {
    const char* name;
    std::string ClientSettings::*member;
};

constexpr std::array<ArchivedClientText, 4> kArchivedClientTexts = {{
    {"token_url", &ClientSettings::tokenUrl},
    {"client_id", &ClientSettings::clientId},
    {"client_secret", &ClientSettings::clientSecret},
    {"redirect_uri", &ClientSettings::redirectUri},
}};

// An absent member leaves out untouched and succeeds; a present one must be a string, and a JSON
// null counts as present and fails.
bool readOptionalText(const Json& archive, const char* name, std::optional<std::string>& out) {
    const auto found = archive.find(name);
    if (found == archive.end()) return true;
    if (!found->is_string()) return false;
    out = found->get<std::string>();
    return true;
}

}  // namespace

std::string writePersistenceString(const TokenState& state) {
    std::string text;
    for (const PersistedField& field : kPersistedFields) {
        const std::optional<std::string>& value = state.*field.member;
        // Absent fields are left out and an empty value is written as "key=": an access token "a
        // b" with refresh token "r" gives "access_token=a%20b&refresh_token=r".
        if (!value) continue;
        if (!text.empty()) text += '&';
        text += text::percentEncodeUnreserved(field.key);
        text += '=';
        text += text::percentEncodeUnreserved(*value);
    }
    return text;
}

std::optional<TokenState> readPersistenceString(std::string_view text) {
    TokenState state;
    size_t start = 0;
    for (;;) {
        // find returns npos past the last '&', and min turns that into the text's end, so the last
        // piece is read too.
        const size_t end = std::min(text.find('&', start), text.size());
        const std::string_view piece = text.substr(start, end - start);
        const size_t equals = piece.find('=');
        const auto key = text::percentDecode(piece.substr(0, equals));
        // A piece without '=' gives an empty value, and an empty text gives one empty key, which
        // matches nothing.
        const auto value = text::percentDecode(
            equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1));
        // One piece that fails to decode rejects the whole text, even when its key is unknown.
        if (!key || !value) return std::nullopt;
        // Unknown keys are skipped; a key that appears twice keeps its last value.
        if (const PersistedField* field = persistedField(*key)) state.*field->member = *value;
        if (end == text.size()) break;
        start = end + 1;
    }
    if (!state.refreshToken || state.refreshToken->empty()) return std::nullopt;
    // The text carries no expiry, so the restored access token is marked for refreshing.
    state.refreshRequired = true;
    return state;
}

std::string writeArchive(const ClientSettings& client, const TokenState& state) {
    Json archive = Json::object();
    archive["format"] = kArchiveFormat;
    for (const ArchivedClientText& text : kArchivedClientTexts)
        archive[text.name] = client.*text.member;
    for (const ArchivedText& text : kArchivedTexts) {
        if (const auto& value = state.*text.member) archive[text.name] = *value;
    }
    // Written as a bare count, which readArchive reads back as seconds since the epoch.
    if (state.expiry) archive["expiry"] = state.expiry->time_since_epoch().count();
    archive["refresh_required"] = state.refreshRequired;
    return archive.dump();
}

std::optional<std::pair<ClientSettings, TokenState>> readArchive(std::string_view archived) {
    const Json archive = rest::parseJson<Json>(archived);
    // is_object is tested first because nlohmann's value() throws on non-objects; a missing tag
    // compares as null and fails.
    if (!archive.is_object() || archive.value("format", Json()) != kArchiveFormat)
        return std::nullopt;
    ClientSettings client;
    // All four client members must be present as strings, else the archive is rejected.
    for (const ArchivedClientText& text : kArchivedClientTexts) {
        const auto found = archive.find(text.name);
        if (found == archive.end() || !found->is_string()) return std::nullopt;
        client.*text.member = found->get<std::string>();
    }
    TokenState state;
    for (const ArchivedText& text : kArchivedTexts) {
        if (!readOptionalText(archive, text.name, state.*text.member)) return std::nullopt;
    }
    if (const auto expiry = archive.find("expiry"); expiry != archive.end()) {
        // An expiry that is a float or a string rejects the archive; an absent one leaves expiry
        // empty.
        if (!expiry->is_number_integer()) return std::nullopt;
        state.expiry = std::chrono::sys_seconds(std::chrono::seconds(expiry->get<int64_t>()));
    }
    const auto required = archive.find("refresh_required");
    // Unlike expiry, the refresh flag is required and must be a JSON boolean.
    if (required == archive.end() || !required->is_boolean()) return std::nullopt;
    state.refreshRequired = required->get<bool>();
    return std::make_pair(std::move(client), std::move(state));
}

}  // namespace brisvane::oauth
