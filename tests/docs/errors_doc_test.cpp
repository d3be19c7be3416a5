// docs/errors.md must list every message the code can put in front of a
// script, with its code: the texts are collected from the sources, so a new
// message or a changed code fails here until the document says it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/docs/error_texts.h"

namespace brisvane::testing {
namespace {

const std::filesystem::path kSourceDir = BRISVANE_SOURCE_DIR;

// Every layer whose errors can reach the engine's record.
const std::vector<std::string> kLayers = {"platform", "common", "services",
                                          "engine",   "plugin", "editions"};

// Texts the sources hold that never reach a script, and why; "…" stands for
// any text.
const std::vector<std::pair<std::string, std::string>> kNeverShown = {
    // The keychain's own failures: the engine reports a failed keychain
    // write or removal with a message of its own (-16009).
    {"The keychain item already exists.", "keychain"},
    {"The keychain item could not be found.", "keychain"},
    {"The Secret Service could not be reached.", "keychain"},
    {"The Secret Service refused the request.", "keychain"},
    {"The Secret Service did not store the item.", "keychain"},
    {"The user defaults could not be saved.", "keychain"},
    // A request whose method is not a token: the adapters only send fixed methods.
    {"The request method is malformed.", "fixed methods"},
    // Faults of the code itself, which its callers rule out.
    {"BVError: the … is absent", "every caller hands the record a text"},
    {"BVError: the message is absent", "every caller hands the record a text"},
    {"BVError: the extended text is absent", "every caller hands the record a text"},
    {"There is no content to attach as \"…\".", "the mail adapter always hands content"},
    {"no adapter for this service", "every service has its adapter"},
    {"The event field \"…\" was refused.", "the one-call functions write fixed fields"},
    {"The task field \"…\" was refused.", "the one-call functions write fixed fields"},
    {"Bad date pattern: …", "fixed patterns"},
    {"Unknown time zone: …", "only the local zone and UTC are asked for"},
    {"unclosed path parameter", "fixed URL templates"},
    {"no value for path parameter …", "fixed URL templates"},
    {"This service takes no media uploads.", "only Gmail's service uploads"},
    {"The filter \"…\" has no \"|\".", "the engine builds every filter with a \"|\""},
    {"The raw text of the message is not Base64.", "the plug-in encodes it itself"},
    {"The attachment lists of the mail differ in length.", "the lists grow together"},
    {"A body part is too large to convert.", "an answer is at most 64 MiB"},
    // Raised in a handler, outside every operation: the handler answers
    // !!ERROR!! and leaves the error record as it was.
    {"the host has sent no message yet", "handler"},
    {"the plug-in has not been initialised", "handler"},
    {"The host could not hand out the container's data.", "handler"},
    {"The host refused the attachment's data.", "handler"},
    {"The host refused the attachment's file name.", "handler"},
};

struct Row {
    std::string code;
    std::string message;
};

std::string trimmed(std::string text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    return text;
}

// The rows of every table of the document: the first cell is the code, the
// second the message (or messages, separated by " / ").
std::vector<Row> documentRows() {
    std::ifstream in(kSourceDir / "docs/errors.md");
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("|") || line.starts_with("|---")) continue;
        std::vector<std::string> cells;
        std::stringstream cellsOf(line.substr(1));
        std::string cell;
        while (std::getline(cellsOf, cell, '|')) cells.push_back(trimmed(cell));
        if (cells.size() < 2) continue;
        std::string code = cells[0];
        std::erase(code, '`');
        rows.push_back({code, cells[1]});
    }
    return rows;
}

// Whether the text is the entry's, "…" in the entry standing for any text.
bool matches(std::string_view entry, std::string_view text) {
    const std::string_view any = "…";
    const size_t hole = entry.find(any);
    if (hole == std::string_view::npos) return entry == text;
    if (!text.starts_with(entry.substr(0, hole))) return false;
    const std::string_view rest = entry.substr(hole + any.size());
    for (size_t from = hole; from <= text.size(); ++from) {
        if (matches(rest, text.substr(from))) return true;
    }
    return false;
}

bool neverShown(const std::string& message) {
    return std::any_of(kNeverShown.begin(), kNeverShown.end(),
                       [&](const auto& entry) { return matches(entry.first, message); });
}

// A row lists a text when its code is the text's (where the sources name
// one) and its message holds the text's literal parts in order: the parts
// the code joins in when it runs are written in words ("N", "…").
bool listed(const std::vector<Row>& rows, const ErrorText& text) {
    return std::any_of(rows.begin(), rows.end(), [&](const Row& row) {
        if (text.code && row.code != std::to_string(*text.code)) return false;
        size_t from = 0;
        for (size_t i = 0; i < text.pieces.size(); ++i) {
            // A part beside a hole may end or start with a blank the row
            // writes beside its placeholder.
            const bool joined = i + 1 < text.pieces.size() || text.prefix;
            const std::string part = joined ? trimmed(text.pieces[i]) : text.pieces[i];
            if (part.empty()) continue;
            const size_t at = row.message.find(part, from);
            if (at == std::string::npos) return false;
            from = at + part.size();
        }
        return true;
    });
}

const ErrorTextScan& scan() {
    static const ErrorTextScan found = scanErrorTexts(kSourceDir, kLayers);
    return found;
}

bool found(const std::string& message, std::optional<long> code) {
    return std::any_of(scan().texts.begin(), scan().texts.end(), [&](const ErrorText& text) {
        return text.message == message && text.code == code;
    });
}

// The scan must see what it is meant to see, or the check below proves nothing.
TEST(ErrorsDocument, ScanFindsTheKnownTextsInEveryForm) {
    const size_t withCode = std::count_if(scan().texts.begin(), scan().texts.end(),
                                          [](const ErrorText& text) { return text.code; });
    EXPECT_GE(withCode, 80u);
    struct Known {
        const char* message;
        std::optional<long> code;
    };
    const Known known[] = {
        // a literal in place
        {"Authorization Error", -16009},
        // a constant of the file, a code constant of another header
        {"Field is read-only.", -16013},
        {"To email address cannot be blank or empty.", -4},
        // a constant of a header, through std::string(...)
        {"Google service handler is invalid or system not authenticated.", -16003},
        // an alias of another header's constant
        {"No folder currently opened.", -16007},
        // literals joined over lines
        {"Binary data stream is invalid. Try storing the data as an uncompressed container "
         "object and try again.",
         -4},
        // a code beside its message in a brace list
        {"Cannot apply filter for this folder type.", 0},
        {"Invalid timestamp provided. Please verify the format of the timestamp.", -4},
        // platform errors, the code cast or named in another header
        {"The session data could not be read as JSON.", 3840},
        {"The service answered with an error.", -400},
        {"The request timed out.", -1001},
        {"Plain http is refused for a host other than loopback; use https.", -1022},
        // a message handed to a function that sets the error: found with its code
        {"Exception adding the attachment.", -400},
        // joined with +, a number's text in it
        {"The service answered with HTTP status ….", std::nullopt},
        // built by a function that answers it, through two functions that set the error
        {"Cannot open the file \"…\": …", std::nullopt},
        {"\"…\" is larger than … bytes", std::nullopt},
        // the fallback of an optional, joined
        {"The token endpoint answered HTTP status ….", -17001},
        // an empty message is a text
        {"", 0},
        // what an exception thrown says: no code of its own
        {"The attachment's file path is empty.", std::nullopt},
        {"… is empty and has no value: its field name is not one of the task filter fields.",
         std::nullopt},
        {"Expected a …, got a ….", std::nullopt},
    };
    for (const Known& k : known) EXPECT_TRUE(found(k.message, k.code)) << k.message;
    const bool exceptionPrefix =
        std::any_of(scan().texts.begin(), scan().texts.end(), [](const ErrorText& text) {
            return text.message == "Exception: …" && text.prefix && text.code == -400;
        });
    EXPECT_TRUE(exceptionPrefix) << "the \"Exception: \" prefix";
}

TEST(ErrorsDocument, ListsEveryMessageWithItsCode) {
    const std::vector<Row> rows = documentRows();
    ASSERT_GE(rows.size(), 40u) << "docs/errors.md has lost its tables";
    std::ostringstream missing;
    for (const ErrorText& text : scan().texts) {
        if (neverShown(text.message) || listed(rows, text)) continue;
        missing << "\n  " << (text.code ? std::to_string(*text.code) : "(any code)") << " \""
                << text.message << "\"  (" << text.where << ")";
    }
    std::ostringstream computed;
    for (const std::string& where : scan().computed) computed << "\n  " << where;
    EXPECT_TRUE(missing.str().empty())
        << "docs/errors.md does not list:" << missing.str()
        << "\n(These places set a message the sources do not hold, such as Google's own or the "
           "system's; the document describes them in words:"
        << computed.str() << ")";
}

// An entry of the list above that the sources no longer hold is stale.
TEST(ErrorsDocument, TextsKeptOutAreStillInTheSources) {
    for (const auto& entry : kNeverShown) {
        const auto& message = entry.first;
        EXPECT_TRUE(std::any_of(scan().texts.begin(), scan().texts.end(),
                                [&](const ErrorText& text) { return text.message == message; }))
            << message << " (" << entry.second << ")";
    }
}

}  // namespace
}  // namespace brisvane::testing
