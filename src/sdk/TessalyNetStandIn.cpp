// "tessaly"'s compression on zlib's format (RFC 1950).
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "sdk/TessalyNetApi.h"

extern "C" {

std::int32_t TessalyNet_Compress(std::int32_t rawDataLen, const char* buffer, std::uint8_t** data) {
    if (data == nullptr) return -1;
    *data = nullptr;
    // Empty input is allowed, even with a null buffer.
    if (rawDataLen < 0 || (buffer == nullptr && rawDataLen > 0)) return -1;
    // compressBound gives the worst-case size, so the output cannot run out of room; compress2
    // then sets capacity to the size used.
    uLongf capacity = compressBound(static_cast<uLong>(rawDataLen));
    auto* out = static_cast<std::uint8_t*>(std::malloc(capacity));
    if (out == nullptr) return -1;
    const int rc = compress2(out, &capacity, reinterpret_cast<const Bytef*>(buffer), static_cast<uLong>(rawDataLen),
                             Z_DEFAULT_COMPRESSION);
    // The length is returned as a signed 32-bit value, so a larger result is refused.
    if (rc != Z_OK || capacity > 0x7FFFFFFF) {
        std::free(out);
        return -1;
    }
    *data = out;
    return static_cast<std::int32_t>(capacity);
}

std::int32_t TessalyNet_UnCompress(std::int32_t encodedCompressedDataLen, const std::uint8_t* compressed,
                                   std::int32_t bufsize, std::uint8_t** data) {
    if (data == nullptr) return -1;
    *data = nullptr;
    if (encodedCompressedDataLen <= 0 || compressed == nullptr || bufsize < 1) return -1;
    auto* out = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bufsize)));
    if (out == nullptr) return -1;
    // One byte is kept for the terminating NUL.
    uLongf length = static_cast<uLongf>(bufsize - 1);
    const int rc = uncompress(out, &length, compressed, static_cast<uLong>(encodedCompressedDataLen));
    // With bufsize 10, nine bytes of text fit. A longer text fills those nine and ends here with
    // -2, while damaged input fails below.
    if (rc == Z_BUF_ERROR && length == static_cast<uLongf>(bufsize - 1)) {
        // The output filled the buffer: the text does not fit.
        out[0] = 0;
        *data = out;
        return -2;
    }
    // An empty text also counts as failure, since only lengths from 1 up mean success.
    if (rc != Z_OK || length == 0) {
        std::free(out);
        return -1;
    }
    out[length] = 0;
    *data = out;
    return static_cast<std::int32_t>(length);
}

// Pairs with the malloc calls above; null is accepted.
void TessalyNet_Free(void* data) { std::free(data); }

}  // extern "C"
