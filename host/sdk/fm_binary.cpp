// The container-data calls: streams in the order they were added, each a
// four-character type and its bytes.
#include <algorithm>
#include <cstring>

#include "host/sdk/call_guard.h"
#include "host/sdk/objects.h"
#include "platform/text/utf.h"

using brisvane::host::sdk::CallFailure;
using brisvane::host::sdk::guarded;
using brisvane::host::sdk::guardedDelete;
using brisvane::host::sdk::kFileNameStream;
using brisvane::host::sdk::require;

namespace {

// A negative index, or one at or past the stream count, throws CallFailure, which guarded reports
// as code 2; the answer refers into the object's own stream list.
const std::vector<uint8_t>& streamAt(const FMX_BinaryDataObj* binary, int32_t index) {
    const auto& streams = require(binary)->streams;
    if (index < 0 || static_cast<size_t>(index) >= streams.size()) {
        throw CallFailure("no stream at that index");
    }
    return streams[index].second;
}

// Appends even when the type is already present, so duplicate types are kept and GetIndex finds
// only the first. A null byte pointer is accepted only when amount is zero.
void addStream(FMX_BinaryDataObj* binary, std::string type, const uint8_t* bytes, size_t amount) {
    if (amount > 0) require(bytes);
    require(binary)->streams.emplace_back(std::move(type),
                                          std::vector<uint8_t>(bytes, bytes + amount));
}

}  // namespace

extern "C" {

FMX_BinaryDataObj* FM_BinaryData_Constructor1(FMX_ErrorRec* err) {
    return guarded<FMX_BinaryDataObj*>(err, nullptr, [] { return new FMX_BinaryDataObj; });
}

void FM_BinaryData_Delete(FMX_BinaryDataObj* binary, FMX_ErrorRec* err) {
    guardedDelete(err, binary);
}

int32_t FM_BinaryData_GetIndex(const FMX_BinaryDataObj* binary, const FMX_QuadCharObj* type,
                               FMX_ErrorRec* err) {
    // Answers FMX_STREAM_NOT_FOUND both when no stream has the type and when the call fails; only
    // the error record tells the two apart.
    return guarded<int32_t>(err, FMX_STREAM_NOT_FOUND, [&]() -> int32_t {
        const auto& streams = require(binary)->streams;
        const std::string& wanted = require(type)->code;
        const auto found = std::ranges::find_if(
            streams, [&](const auto& stream) { return stream.first == wanted; });
        if (found == streams.end()) return FMX_STREAM_NOT_FOUND;
        return static_cast<int32_t>(found - streams.begin());
    });
}

// A missing stream answers 0, the same as an empty one; the record tells them apart.
uint32_t FM_BinaryData_GetSize(const FMX_BinaryDataObj* binary, int32_t index, FMX_ErrorRec* err) {
    return guarded<uint32_t>(err, 0,
                             [&] { return static_cast<uint32_t>(streamAt(binary, index).size()); });
}

int16_t FM_BinaryData_GetData(const FMX_BinaryDataObj* binary, int32_t index, uint32_t offset,
                              uint32_t amount, void* buffer, FMX_ErrorRec* err) {
    return guarded<int16_t>(err, FMX_ERR_GENERAL, [&] {
        const std::vector<uint8_t>& bytes = streamAt(binary, index);
        // Bounding offset first and then testing amount > size - offset keeps the check from
        // wrapping: for a 10-byte stream, offset 4 with amount 6 passes, and amount 7 fails.
        if (offset > bytes.size() || amount > bytes.size() - offset) {
            throw CallFailure("stream range past the end");
        }
        // A null buffer is allowed only for a zero amount.
        if (amount > 0) std::memcpy(require(buffer), bytes.data() + offset, amount);
        return int16_t{0};
    });
}

int16_t FM_BinaryData_Add(FMX_BinaryDataObj* binary, const FMX_QuadCharObj* type, uint32_t amount,
                          const void* buffer, FMX_ErrorRec* err) {
    return guarded<int16_t>(err, FMX_ERR_GENERAL, [&] {
        addStream(binary, require(type)->code, static_cast<const uint8_t*>(buffer), amount);
        return int16_t{0};
    });
}

bool FM_BinaryData_AddFNAMData(FMX_BinaryDataObj* binary, const FMX_TextObj* name,
                               FMX_ErrorRec* err) {
    return guarded<bool>(err, false, [&] {
        // The name is stored as UTF-8 bytes under the file-name stream type, without a terminating
        // NUL.
        const std::string utf8 = brisvane::text::utf16ToUtf8(require(name)->units);
        addStream(binary, kFileNameStream, reinterpret_cast<const uint8_t*>(utf8.data()),
                  utf8.size());
        return true;
    });
}

}  // extern "C"
