/*
 * Converts a bit vector to text and back, reversing the order both ways so that a round trip
 * restores it.
 */
#include "core/Serialization.h"

namespace Framework {

void SerializationBitArray::OnBeforeSerialize() {
    const std::size_t n = target.size();
    flags.assign(n, '0');
    for (std::size_t k = 0; k < n; ++k) {
        // Bits {1, 0, 0} become "001".
        if (target[n - 1 - k]) {
            flags[k] = '1';
        }
    }
}

void SerializationBitArray::OnAfterDeserialize() {
    const std::size_t n = flags.size();
    std::vector<bool> bits(n, false);
    for (std::size_t k = 0; k < n; ++k) {
        bits[n - 1 - k] = flags[k] == '1';
    }
    target = std::move(bits);
}

}  // namespace Framework
