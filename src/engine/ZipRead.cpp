#include "engine/ZipRead.h"

#include <algorithm>

namespace engine {

bool ReadZipEntryFully(zip_file_t* file, zip_uint64_t expected, std::vector<std::uint8_t>& out) {
    constexpr zip_uint64_t kStep = 1u << 20;
    out.clear();
    zip_uint64_t total = 0;
    while (total < expected) {
        const zip_uint64_t want = std::min(expected - total, kStep);
        // The vector's own growth keeps this amortised; it never runs ahead of the data by more
        // than one step.
        out.resize(static_cast<std::size_t>(total + want));
        const zip_int64_t n = zip_fread(file, out.data() + total, want);
        if (n < 0) {
            out.resize(static_cast<std::size_t>(total));
            return false;
        }
        total += static_cast<zip_uint64_t>(n);
        if (n == 0) break;
    }
    out.resize(static_cast<std::size_t>(total));
    if (total != expected) return false;
    std::uint8_t extra = 0;
    return zip_fread(file, &extra, 1) == 0;
}

}  // namespace engine
