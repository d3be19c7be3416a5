// The text calls. Texts hold UTF-16 units; byte texts are UTF-8, which is also
// this host's native encoding.
#include <algorithm>
#include <cstring>

#include "host/sdk/call_guard.h"
#include "host/sdk/objects.h"
#include "platform/text/utf.h"

using brisvane::host::sdk::CallFailure;
using brisvane::host::sdk::guarded;
using brisvane::host::sdk::guardedDelete;
using brisvane::host::sdk::guardedVoid;
using brisvane::host::sdk::require;

namespace {

// Only native and UTF-8 are accepted, and both are decoded as UTF-8; any other code fails the call
// with code 2.
void requireByteEncoding(int32_t encoding) {
    if (encoding != FMX_ENC_NATIVE && encoding != FMX_ENC_UTF8) {
        throw CallFailure("unknown byte encoding");
    }
}

// The units [position, position + count) of `text`, which must lie inside it.
void requireRange(const std::u16string& text, uint64_t position, uint64_t count) {
    // Bounding position first keeps size - position from wrapping: for 5 units, position 5 with
    // count 0 passes, and count 1 fails.
    if (position > text.size() || count > text.size() - position) {
        throw CallFailure("text range past the end");
    }
}

// The longest prefix of `utf8` that fits `room` bytes without splitting a character.
size_t wholeCharactersWithin(const std::string& utf8, size_t room) {
    // Backs up over UTF-8 continuation bytes (10xxxxxx) so the cut lands before a lead byte. For
    // "é", which is 2 bytes, with room 1, length goes from 1 to 0.
    size_t length = std::min(utf8.size(), room);
    while (length > 0 && length < utf8.size() && (utf8[length] & 0xC0) == 0x80) --length;
    return length;
}

}  // namespace

extern "C" {

FMX_TextObj* FM_Text_Constructor1(FMX_ErrorRec* err) {
    return guarded<FMX_TextObj*>(err, nullptr, [] { return new FMX_TextObj; });
}

void FM_Text_Delete(FMX_TextObj* text, FMX_ErrorRec* err) {
    guardedDelete(err, text);
}

uint32_t FM_Text_GetSize(const FMX_TextObj* text, FMX_ErrorRec* err) {
    return guarded<uint32_t>(err, 0,
                             [&] { return static_cast<uint32_t>(require(text)->units.size()); });
}

void FM_Text_GetUnicode(const FMX_TextObj* text, uint16_t* buffer, uint32_t position,
                        uint32_t count, FMX_ErrorRec* err) {
    guardedVoid(err, [&] {
        const std::u16string& units = require(text)->units;
        requireRange(units, position, count);
        // Returns before the buffer is touched, so a null buffer is allowed for a zero count.
        if (count == 0) return;
        std::copy_n(units.begin() + position, count, require(buffer));
    });
}

void FM_Text_AssignUnicode(FMX_TextObj* text, const uint16_t* unicode, FMX_ErrorRec* err) {
    guardedVoid(err, [&] {
        // Reads up to the first zero unit, so the input must be NUL-terminated and nothing after
        // that NUL is kept.
        const uint16_t* end = require(unicode);
        while (*end != 0) ++end;
        require(text)->units.assign(unicode, end);
    });
}

void FM_Text_Assign(FMX_TextObj* text, const char* bytes, int32_t encoding, FMX_ErrorRec* err) {
    guardedVoid(err, [&] {
        requireByteEncoding(encoding);
        require(text)->units = brisvane::text::utf8ToUtf16(require(bytes));
    });
}

void FM_Text_SetText(FMX_TextObj* text, const FMX_TextObj* source, uint32_t position, uint32_t size,
                     FMX_ErrorRec* err) {
    guardedVoid(err, [&] {
        const std::u16string& units = require(source)->units;
        // Position may equal the size, giving an empty text; substr clamps an overlong size to the
        // end.
        if (position > units.size()) throw CallFailure("position past the end");
        require(text)->units = units.substr(position, size);
    });
}

uint32_t FM_Text_GetBytes(const FMX_TextObj* text, char* buffer, uint32_t bufferSize,
                          int32_t encoding, FMX_ErrorRec* err) {
    return guarded<uint32_t>(err, 0, [&]() -> uint32_t {
        requireByteEncoding(encoding);
        const std::string bytes = brisvane::text::utf16ToUtf8(require(text)->units);
        // With no buffer the call answers the room needed, the UTF-8 length plus one; with a
        // buffer it answers the bytes written, not counting the terminator.
        if (!buffer) return static_cast<uint32_t>(bytes.size() + 1);
        if (bufferSize == 0) return 0;
        // Example: "aé" is 3 bytes. bufferSize 3 leaves room 2, which would split é, so only "a"
        // is copied and then terminated.
        const size_t length = wholeCharactersWithin(bytes, bufferSize - 1);
        std::memcpy(buffer, bytes.data(), length);
        buffer[length] = '\0';
        return static_cast<uint32_t>(length);
    });
}

int32_t FM_Text_Find(const FMX_TextObj* text, const FMX_TextObj* needle, uint32_t position,
                     FMX_ErrorRec* err) {
    return guarded<int32_t>(err, FMX_TEXT_NOT_FOUND, [&]() -> int32_t {
        const std::u16string& units = require(text)->units;
        // A start past the end answers not-found instead of failing the call.
        if (position > units.size()) return FMX_TEXT_NOT_FOUND;
        const size_t found = units.find(require(needle)->units, position);
        return found == std::u16string::npos ? FMX_TEXT_NOT_FOUND : static_cast<int32_t>(found);
    });
}

void FM_Text_DeleteText(FMX_TextObj* text, uint32_t position, uint32_t count, FMX_ErrorRec* err) {
    guardedVoid(err, [&] {
        std::u16string& units = require(text)->units;
        if (position > units.size()) throw CallFailure("position past the end");
        // erase clamps count, so an overlong count deletes to the end.
        units.erase(position, count);
    });
}

}  // extern "C"
