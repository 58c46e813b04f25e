// The compression entries of the activity module's native library "tessaly", as the module calls
// them. Buffers that the entries hand out belong to the library and go back through TessalyNet_Free.
#pragma once

#include <cstdint>

extern "C" {

// Compresses rawDataLen bytes of buffer into a new buffer (*data); the compressed length, or a
// value below 1 on failure (then *data is null).
std::int32_t TessalyNet_Compress(std::int32_t rawDataLen, const char* buffer, std::uint8_t** data);
// Decompresses into a new buffer of bufsize bytes (*data) that holds the text and a terminating
// NUL; the text's length, -2 when the text and its NUL do not fit in bufsize (*data is still
// handed out and must be freed), another value below 1 on failure (then *data is null).
std::int32_t TessalyNet_UnCompress(std::int32_t encodedCompressedDataLen, const std::uint8_t* compressed,
                                   std::int32_t bufsize, std::uint8_t** data);
void TessalyNet_Free(void* data);

}  // extern "C"
