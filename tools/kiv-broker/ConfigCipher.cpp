/*
 * Produces the enciphered configuration and its base64 text for the broker's replies.
 * ConfigEncipher pads the text to whole 8-byte blocks and chains each block to the one before it,
 * using Word and PutWord to move between bytes and big-endian 32-bit halves. ConfigBase64 then
 * makes the result fit for a JSON string. No state is kept between calls; the randomness comes
 * from the caller.
 */
#include "kiv-broker/ConfigCipher.h"

#include <stdexcept>

namespace kivbroker {

namespace {

std::uint32_t Word(std::string_view s, std::size_t at) {
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < 4; ++i) w = (w << 8) | static_cast<std::uint8_t>(s[at + i]);
    return w;
}

void PutWord(std::string& s, std::size_t at, std::uint32_t w) {
    for (std::size_t i = 0; i < 4; ++i) s[at + i] = static_cast<char>((w >> (24 - 8 * i)) & 0xFF);
}

}  // namespace

std::string ConfigEncipher(std::string_view plain, std::string_view key, const std::function<std::uint8_t()>& random) {
    if (key.size() != 16) throw std::invalid_argument("key of 16 bytes expected");
    const std::uint32_t k[4] = {Word(key, 0), Word(key, 4), Word(key, 8), Word(key, 12)};
    // Header byte, two random bytes and seven zeros make 10, and fill rounds the total up to a
    // multiple of 8. For 5 bytes of text, 15 % 8 is 7, so fill is 1 and the stream is 16 bytes.
    const std::size_t fill = (8 - (plain.size() + 10) % 8) % 8;
    // The low three bits carry fill, so a reader knows how much padding to skip; the high five are
    // random.
    std::string stream(1, static_cast<char>((random() & 0xF8) | fill));
    for (std::size_t i = 0; i < fill + 2; ++i) stream += static_cast<char>(random());
    stream += plain;
    stream += std::string(7, '\0');

    std::string out(stream.size(), '\0');
    std::string lastOut(8, '\0'), lastIn(8, '\0');
    for (std::size_t at = 0; at < stream.size(); at += 8) {
        std::string in(8, '\0');
        // Mixed with the previous output before the rounds, and with the previous mixed input
        // after them. Both start as zeros, so the first block is unaffected.
        for (std::size_t i = 0; i < 8; ++i) in[i] = static_cast<char>(stream[at + i] ^ lastOut[i]);
        std::uint32_t y = Word(in, 0), z = Word(in, 4), sum = 0;
        for (int round = 0; round < 16; ++round) {
            sum += 0x9E3779B9u;
            y += ((z << 4) + k[0]) ^ (z + sum) ^ ((z >> 5) + k[1]);
            // Uses the y just updated, so the two lines cannot be swapped.
            z += ((y << 4) + k[2]) ^ (y + sum) ^ ((y >> 5) + k[3]);
        }
        std::string block(8, '\0');
        PutWord(block, 0, y);
        PutWord(block, 4, z);
        for (std::size_t i = 0; i < 8; ++i) block[i] = static_cast<char>(block[i] ^ lastIn[i]);
        out.replace(at, 8, block);
        lastOut = block;
        lastIn = in;
    }
    return out;
}

std::string ConfigBase64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 because size() - 2 would wrap round for inputs under two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << 16) |
                                (std::uint32_t{static_cast<std::uint8_t>(bytes[i + 1])} << 8) |
                                static_cast<std::uint8_t>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(n >> shift) & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One byte left gives two characters and "==", two give three and "=": the single byte
        // 0x4D becomes "TQ==".
        std::uint32_t n = std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << 16;
        if (rest == 2) n |= std::uint32_t{static_cast<std::uint8_t>(bytes[i + 1])} << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace kivbroker
