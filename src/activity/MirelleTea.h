// The cipher of the module's remote configuration: a 16-cycle block cipher over two big-endian
// 32-bit words with a 128-bit key, chained so each cipher block depends on every block before it.
// The plain stream is a header byte whose low three bits give the padding length, that many random
// bytes, two more random bytes, the data, and seven zero bytes, so its length is a multiple of 8.
// The key is the build's setting, shared with the configuration service. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace com::quorrel::tessaly {

class MirelleTea {
public:
    MirelleTea() = delete;

    // Base64 of the text's bytes enciphered with the build's key and fresh random bytes.
    static std::string Encode(std::string_view text);
    // The deciphered bytes with the build's key; empty text on any failure.
    static std::string Decode(std::string_view bytes);

    // A byte source for the padding; Encode draws from a new generator each call.
    using RandomByte = std::function<std::uint8_t()>;
    // The key is 16 bytes (anything shorter or longer throws std::invalid_argument).
    static std::string Encipher(std::string_view plain, std::string_view key, const RandomByte& random);
    // None when the input is too short, not whole blocks, implies a bad length or lacks the
    // trailing zeros.
    static std::optional<std::string> Decipher(std::string_view cipher, std::string_view key);
};

}  // namespace com::quorrel::tessaly
