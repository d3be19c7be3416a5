#include "plugin/attachment_handlers.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

#include "fmx/fmplugin.hpp"
#include "platform/text/objc.h"
#include "platform/text/utf.h"
#include "plugin/conversions.h"
#include "plugin/plugin_state.h"

namespace brisvane::plugin {

namespace {

struct ContentStream {
    std::array<char, 4> type;
    bool gzipped;
};

// Tried in this order; the first the container holds gives the content. A
// stored file comes before any picture form of it.
constexpr ContentStream kContentStreams[] = {
    {{'F', 'I', 'L', 'E'}, false}, {{'P', 'N', 'G', 'f'}, false}, {{'J', 'P', 'E', 'G'}, false},
    {{'G', 'I', 'F', 'f'}, false}, {{'P', 'D', 'F', ' '}, false}, {{'B', 'M', 'P', 'f'}, true},
    {{'Z', 'L', 'I', 'B'}, true},
};

constexpr size_t kGzipMinimum = 18;  // a header of 10 and a trailer of 8 bytes
// The trailer's size is the stream's own claim: it is not trusted further.
constexpr uint32_t kMaxInflatedBytes = 64u << 20;

constexpr char kInvalidBinaryData[] =
    "Binary data stream is invalid. Try storing the data as an uncompressed container object and "
    "try again.";
constexpr int32_t kInvalidBinaryDataCode = -4;
constexpr char kAddAttachmentLabel[] = "AddAttachment";

constexpr std::string_view kSaveYesWords[] = {"true", "1", "yes", "on", "y"};

fmx::QuadChar quadChar(const std::array<char, 4>& type) {
    return fmx::QuadChar(type[0], type[1], type[2], type[3]);
}

std::string wholeStream(const FMX_BinaryDataObj* data, int32_t index) {
    const uint32_t size = fmx::call(FM_BinaryData_GetSize, data, index);
    std::string bytes(size, '\0');
    if (size > 0 && fmx::call(FM_BinaryData_GetData, data, index, 0u, size, bytes.data()) != 0) {
        throw std::runtime_error("The host could not hand out the container's data.");
    }
    return bytes;
}

// The bytes of the first content stream the container holds, unpacked when
// it is a gzip stream; none when there is none or it does not unpack.
std::optional<std::string> containerContent(const FMX_BinaryDataObj* data) {
    for (const ContentStream& stream : kContentStreams) {
        const int32_t index = fmx::call(FM_BinaryData_GetIndex, data, quadChar(stream.type).get());
        if (index == FMX_STREAM_NOT_FOUND) continue;
        std::string bytes = wholeStream(data, index);
        if (stream.gzipped) return gzipContent(bytes);
        return bytes;
    }
    return std::nullopt;
}

bool isSaveYesWord(std::string_view flag) {
    for (const std::string_view yes : kSaveYesWords) {
        if (text::caseInsensitiveEquals(flag, yes)) return true;
    }
    return false;
}

// Container data holding the bytes as a stored file under its name.
void setContainerResult(FMX_DataObj* result, const std::string& bytes,
                        const std::string& fileName) {
    fmx::BinaryData data;
    const fmx::QuadChar fileType('F', 'I', 'L', 'E');
    if (fmx::call(FM_BinaryData_Add, data.get(), fileType.get(),
                  static_cast<uint32_t>(bytes.size()), bytes.data()) != 0) {
        throw std::runtime_error("The host refused the attachment's data.");
    }
    fmx::Text name;
    fmx::assignUnits(name.get(), text::utf8ToUtf16(fileName));
    if (!fmx::call(FM_BinaryData_AddFNAMData, data.get(), name.get())) {
        throw std::runtime_error("The host refused the attachment's file name.");
    }
    fmx::call(FM_Data_SetBinaryData, result, data.get(), true);
}

}  // namespace

namespace {

bool startsAGzipMember(std::string_view rest) {
    return rest.size() >= 2 && static_cast<unsigned char>(rest[0]) == 0x1f &&
           static_cast<unsigned char>(rest[1]) == 0x8b;
}

// Inflates one member at the start of `stream` onto `content`, never past the
// cap; answers how many bytes of the stream the member took, none when it does
// not unpack or would pass the cap.
std::optional<size_t> inflateMember(std::string_view stream, std::string& content) {
    z_stream inflater{};
    if (inflateInit2(&inflater, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    inflater.avail_in = static_cast<uInt>(std::min<size_t>(stream.size(), UINT32_MAX));
    int status = Z_OK;
    while (status == Z_OK && content.size() <= kMaxInflatedBytes) {
        if (content.size() == content.capacity()) {
            content.reserve(std::min<size_t>(kMaxInflatedBytes + 1,
                                             std::max<size_t>(content.size() * 2, 1 << 16)));
        }
        const size_t before = content.size();
        content.resize(content.capacity());
        inflater.next_out = reinterpret_cast<Bytef*>(content.data() + before);
        inflater.avail_out = static_cast<uInt>(content.size() - before);
        status = inflate(&inflater, Z_NO_FLUSH);
        content.resize(content.size() - inflater.avail_out);
    }
    const size_t taken = inflater.total_in;
    inflateEnd(&inflater);
    if (status != Z_STREAM_END || content.size() > kMaxInflatedBytes) return std::nullopt;
    return taken;
}

}  // namespace

// A stream of several members is inflated member after member, as gzip tools
// do; the cap counts all of them. Bytes after the last member that do not
// begin another are ignored.
std::optional<std::string> gzipContent(std::string_view stream) {
    if (stream.size() < kGzipMinimum) return std::nullopt;
    const auto* trailer = reinterpret_cast<const unsigned char*>(stream.data() + stream.size() - 4);
    const uint32_t lastSize = trailer[0] | (trailer[1] << 8) | (trailer[2] << 16) |
                              (static_cast<uint32_t>(trailer[3]) << 24);
    if (lastSize > kMaxInflatedBytes) return std::nullopt;  // the last member alone is too large
    std::string content;
    // Exact for the usual single member; a larger content grows past it.
    content.reserve(std::min<size_t>(lastSize, kMaxInflatedBytes + 1));
    size_t at = 0;
    do {
        const auto taken = inflateMember(stream.substr(at), content);
        if (!taken || *taken == 0) return std::nullopt;
        at += *taken;
    } while (at < stream.size() && startsAGzipMember(stream.substr(at)));
    return content;
}

int16_t ZORV_AddAttachment(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                           FMX_DataObj* result) noexcept {
    return guardedHandler(result, [&] {
        if (!argumentCountWithin(args, 3, 3)) {
            setTextResult(result, kErrorResult);
            return;
        }
        const std::optional<std::string> fileName = textArgument(args, 1);
        if (!isYesWord(textArgument(args, 2).value_or(""))) {
            const std::string path = textArgument(args, 0).value_or("");
            setTextResult(result, answerFromYesNo(engine().addAttachment(path, fileName)));
            return;
        }
        const std::optional<std::string> content =
            containerContent(fmx::call(FM_DataVect_AtAsBinaryData, args, 0u));
        if (!content) {
            engine().lastError()->setErrorWithText(kInvalidBinaryData, kInvalidBinaryDataCode,
                                                   kAddAttachmentLabel);
            setTextResult(result, kErrorResult);
            return;
        }
        // The name is the caller's; the container's own file name is not read.
        setTextResult(result, answerFromYesNo(engine().addAttachment(content, fileName, false)));
    });
}

int16_t ZORV_GetAttachmentCount(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                                FMX_DataObj* result) noexcept {
    return textHandler(args, result, 0, 0, [] {
        return answerFromCount(static_cast<long>(engine().getAttachmentCount()));
    });
}

int16_t ZORV_GetAttachmentCID(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                              FMX_DataObj* result) noexcept {
    return textHandler(args, result, 1, 1, [&] {
        return answerFromText(engine().getAttachmentCID(numberArgument(args, 0)));
    });
}

int16_t ZORV_GetAttachmentName(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                               FMX_DataObj* result) noexcept {
    return textHandler(args, result, 1, 1, [&] {
        return answerFromText(engine().getAttachmentName(numberArgument(args, 0)));
    });
}

int16_t ZORV_SaveAttachment(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj* args,
                            FMX_DataObj* result) noexcept {
    return guardedHandler(result, [&] {
        if (!argumentCountWithin(args, 2, 3)) {
            setTextResult(result, kErrorResult);
            return;
        }
        const bool asContainer = isSaveYesWord(textArgument(args, 0).value_or(""));
        const int64_t index = numberArgument(args, 1);
        if (!asContainer) {
            // Without a third argument there is no path: the engine reports it.
            const std::optional<std::string> path = textArgument(args, 2);
            setTextResult(result, answerFromYesNo(engine().saveAttachmentToFile(path, index)));
            return;
        }
        std::optional<std::string> fileName;
        const std::optional<std::string> bytes =
            engine().saveAttachmentToContainer(index, fileName);
        if (!bytes) {
            setTextResult(result, kErrorResult);
            return;
        }
        setContainerResult(result, *bytes, fileName.value_or(""));
    });
}

// The contact image functions keep their place in the table and do nothing:
// the host's result stays as the host prepared it.
int16_t ZORV_GetContactImage(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj*,
                             FMX_DataObj*) noexcept {
    return 0;
}

int16_t ZORV_SetContactImage(int16_t, const FMX_ExprEnvObj*, const FMX_DataVectObj*,
                             FMX_DataObj*) noexcept {
    return 0;
}

}  // namespace brisvane::plugin
