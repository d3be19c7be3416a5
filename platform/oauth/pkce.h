// Proof Key for Code Exchange (RFC 7636, method S256) and the `state` value of
// an authorization request, both from the system's cryptographic random source.
#pragma once

#include <string>
#include <string_view>

namespace brisvane::oauth {

struct Pkce {
    std::string verifier;   // 43 characters of the URL-safe alphabet
    std::string challenge;  // base64url (no padding) of the verifier's SHA-256
};

// A fresh verifier and its challenge. Throws std::runtime_error when the
// random source fails.
Pkce makePkce();

// The S256 challenge of a verifier.
std::string s256Challenge(std::string_view verifier);

// A fresh, unguessable `state` value (base64url, no padding). Throws
// std::runtime_error when the random source fails.
std::string makeState();

}  // namespace brisvane::oauth
