/*
 * Makes PKCE verifiers, their S256 challenges and `state` values from OpenSSL's RAND_bytes, each
 * encoded as base64url with the padding stripped. makePkce hashes the encoded verifier text, not
 * the raw random bytes, so s256Challenge on a kept verifier gives the same challenge.
 */
#include "platform/oauth/pkce.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

#include "platform/text/base64.h"

namespace brisvane::oauth {

namespace {

// 32 bytes give the shortest verifier the standard allows (43 characters) with
// 256 bits of entropy: more length adds nothing.
constexpr size_t kVerifierBytes = 32;
// 24 bytes encode to exactly 32 characters, with no padding to strip.
constexpr size_t kStateBytes = 24;

std::string base64UrlNoPadding(std::string_view bytes) {
    // For example, 32 bytes encode to 44 characters ending in one '='; stripping it leaves the 43
    // the verifier needs. A 32-byte digest likewise gives a 43-character challenge.
    std::string text = text::webSafeBase64Encode(bytes);
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

std::string randomBytes(size_t count) {
    std::string bytes(count, '\0');
    // RAND_bytes answers 1 only on success; anything else throws instead of returning the
    // zero-filled buffer.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        throw std::runtime_error("The system's random source failed.");
    }
    return bytes;
}

}  // namespace

std::string s256Challenge(std::string_view verifier) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
    return base64UrlNoPadding(
        std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

Pkce makePkce() {
    Pkce pkce;
    pkce.verifier = base64UrlNoPadding(randomBytes(kVerifierBytes));
    pkce.challenge = s256Challenge(pkce.verifier);
    return pkce;
}

std::string makeState() {
    return base64UrlNoPadding(randomBytes(kStateBytes));
}

}  // namespace brisvane::oauth
