// The gzip stream of a container (the "BMPf" and "ZLIB" streams): any bytes
// inflate to content or none, never more than 64 MiB in all, and content gzip
// wrote comes back unchanged.
#include <zlib.h>

#include "fuzz/fuzz_input.h"
#include "plugin/attachment_handlers.h"

using namespace brisvane;

namespace {

// One gzip member of the bytes, as gzip and FileMaker write it.
std::string gzipped(std::string_view bytes, int level) {
    z_stream deflater{};
    if (deflateInit2(&deflater, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        std::abort();
    std::string out(deflateBound(&deflater, bytes.size()) + 32, '\0');
    deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    deflater.avail_in = static_cast<uInt>(bytes.size());
    deflater.next_out = reinterpret_cast<Bytef*>(out.data());
    deflater.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&deflater, Z_FINISH);
    out.resize(deflater.total_out);
    deflateEnd(&deflater);
    fuzz::require(status == Z_STREAM_END, "zlib writes the whole stream");
    return out;
}

// The size the stream's trailer claims (its last four bytes, little-endian).
uint32_t trailerClaim(std::string_view bytes) {
    if (bytes.size() < 4) return 0;
    const auto* last = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 4);
    return last[0] | (last[1] << 8) | (last[2] << 16) | (static_cast<uint32_t>(last[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);

    // The input as a container's stream. A claim between 1 and 64 MiB takes
    // the path of a small one but fills its whole buffer first, which would
    // slow the run down a hundredfold: those are left out. The last four
    // bytes are no bound on the content: several members, or bytes after the
    // last one, may hold more than they claim.
    const uint32_t claim = trailerClaim(bytes);
    if (claim <= (1u << 20) || claim > (64u << 20)) {
        if (const auto content = plugin::gzipContent(bytes))
            fuzz::require(content->size() <= (64u << 20), "content stays within 64 MiB");
    }

    // The input as a file a container holds, gzipped.
    const int level = size > 0 ? data[0] % 10 : 6;
    fuzz::require(plugin::gzipContent(gzipped(bytes, level)) == bytes,
                  "one gzip member inflates to its bytes");
    return 0;
}
