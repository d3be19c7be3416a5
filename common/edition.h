// What differs between the desktop and the server bundle. Each bundle's entry
// file hands its edition to the plug-in core with every host message.
#pragma once

#include <cstdint>
#include <string_view>

namespace brisvane::editions {

// How requests are authorized, and who renews an expired access token.
//   awaited        the desktop edition: the authorization on the service
//                  objects hands out the token, refreshing it when it expires,
//                  and keeps it in the user's keychain;
//   sessionBearer  the server edition: every request carries the session's
//                  access token; when Google refuses it the engine renews it
//                  once and the refused request alone is sent again. The
//                  authorization lives in memory only; no browser, no keychain.
// Both block the calling thread until the request has its answer.
enum class RequestForm { awaited, sessionBearer };

struct Edition {
    // Host application kinds the bundle serves (the call block's parameter 1
    // at initialise); any other host is refused.
    uint8_t lowestHostKind;
    uint8_t highestHostKind;
    // The strings table, among those compiled into the bundle, that
    // prototypes, descriptions and host strings are read from.
    std::string_view stringsTableName;
    std::string_view shortVersion;
    std::string_view longVersion;
    // The trace log that ZORV_LogSet opens, and the folder a logger's default
    // path is built under. A leading "~" stands for the user's home folder.
    std::string_view loggerName;
    std::string_view logSetPath;
    std::string_view defaultLogBase;
    RequestForm requestForm = RequestForm::awaited;

    bool acceptsHostKind(uint8_t kind) const {
        return kind >= lowestHostKind && kind <= highestHostKind;
    }
};

extern const Edition kDesktopEdition;
extern const Edition kServerEdition;

}  // namespace brisvane::editions
