// The compression of every broker and report frame, done by the module's native library
// "tessaly" (found through Halvane::NativeLibrary). Compress hands back a shared buffer that is
// grown by doubling and kept; UnCompressToString tries output capacities from 1 KiB, doubling while
// the library answers that the text does not fit, up to 8 MiB. A missing library or entry counts
// as a failure. Main thread only (the shared buffer has no lock).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace com::quorrel::tessaly {

class NetCompress {
public:
    NetCompress() = delete;

    static constexpr const char* LUADLL = "tessaly";
    static constexpr std::int32_t kFirstCapacity = 1024;
    static constexpr std::int32_t kCapacityLimit = 10485760;

    // The compressed bytes in the first `length` bytes of the shared buffer, or null with length 0.
    static const std::uint8_t* Compress(std::string_view rawData, std::int32_t& length);
    static std::optional<std::string> UnCompressToString(const std::uint8_t* bytes, std::int32_t srclen);

    static std::size_t SharedBufferSize();
    // Tests: the shared buffer back to 1 KiB.
    static void ResetForTesting();
};

}  // namespace com::quorrel::tessaly
