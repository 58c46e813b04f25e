/*
 * Turns text into chained cipher bytes and back. Encode draws random bytes and hands them with the
 * configured key to Encipher, then wraps the result in Base64; Decode goes straight to Decipher.
 * Both directions carry the previous cipher block and the previous block-cipher input from step to
 * step, starting from zeros, so blocks must be handled in order. The framing that Encipher builds
 * is what Decipher checks before it returns data, so a change to one side needs the same change on
 * the other.
 */
#include "activity/MirelleTea.h"

#include <array>
#include <random>
#include <stdexcept>

#include "activity/TessalySettings.h"
#include "core/StringUtil.h"

namespace com::quorrel::tessaly {

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9u;
constexpr int kCycles = 16;
constexpr std::size_t kBlock = 8;
constexpr std::size_t kZeros = 7;

using Key = std::array<std::uint32_t, 4>;
using Block = std::array<std::uint8_t, kBlock>;

// The words are assembled by shifts, so the result is big-endian on any host: bytes 01 02 03 04
// give 0x01020304. WriteWord must keep the same order.
std::uint32_t ReadWord(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

void WriteWord(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// The size test comes first because the four reads below touch exactly bytes 0 to 15.
Key ReadKey(std::string_view key) {
    if (key.size() != 16) throw std::invalid_argument("the cipher key must be 16 bytes");
    const auto* p = reinterpret_cast<const std::uint8_t*>(key.data());
    return {ReadWord(p), ReadWord(p + 4), ReadWord(p + 8), ReadWord(p + 12)};
}

// Unsigned arithmetic wraps modulo 2^32, which the cipher relies on. The second half-step uses the
// v0 just updated, so the two lines cannot be swapped or computed together.
Block EncipherBlock(const Block& in, const Key& k) {
    std::uint32_t v0 = ReadWord(in.data()), v1 = ReadWord(in.data() + 4), sum = 0;
    for (int i = 0; i < kCycles; ++i) {
        sum += kDelta;
        v0 += ((v1 << 4) + k[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k[1]);
        v1 += ((v0 << 4) + k[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k[3]);
    }
    Block out{};
    WriteWord(out.data(), v0);
    WriteWord(out.data() + 4, v1);
    return out;
}

Block DecipherBlock(const Block& in, const Key& k) {
    // Starts from the value sum had after the last enciphering cycle: kDelta * 16 wraps to
    // 0xE3779B90. The loop then undoes the half-steps in reverse order, v1 before v0, and lowers
    // sum afterwards.
    std::uint32_t v0 = ReadWord(in.data()), v1 = ReadWord(in.data() + 4), sum = kDelta * kCycles;
    for (int i = 0; i < kCycles; ++i) {
        v1 -= ((v0 << 4) + k[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k[3]);
        v0 -= ((v1 << 4) + k[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k[1]);
        sum -= kDelta;
    }
    Block out{};
    WriteWord(out.data(), v0);
    WriteWord(out.data() + 4, v1);
    return out;
}

Block Xor(const Block& a, const Block& b) {
    Block out{};
    for (std::size_t i = 0; i < kBlock; ++i) out[i] = a[i] ^ b[i];
    return out;
}

Block BlockAt(std::string_view bytes, std::size_t offset) {
    Block b{};
    for (std::size_t i = 0; i < kBlock; ++i) b[i] = static_cast<std::uint8_t>(bytes[offset + i]);
    return b;
}

}  // namespace

std::string MirelleTea::Encipher(std::string_view plain, std::string_view key, const RandomByte& random) {
    const Key k = ReadKey(key);
    // The fixed parts take 10 bytes: header, two random bytes and seven zeros. For 5 bytes of data
    // r is 15 % 8 = 7 and pad is 1, so the stream is 16 bytes long. Empty data gives pad 6 and
    // also 16 bytes.
    const std::size_t r = (plain.size() + 10) % kBlock;
    const std::size_t pad = r == 0 ? 0 : kBlock - r;
    std::string stream;
    stream.reserve(plain.size() + 10 + pad);
    // The mask clears the low three bits for pad, which is at most 7; the upper five stay random.
    stream.push_back(static_cast<char>((random() & 0xF8) | pad));
    for (std::size_t i = 0; i < pad + 2; ++i) stream.push_back(static_cast<char>(random()));
    stream.append(plain);
    stream.append(kZeros, '\0');

    std::string out;
    out.reserve(stream.size());
    Block previousCipher{}, previousX{};
    for (std::size_t offset = 0; offset < stream.size(); offset += kBlock) {
        const Block x = Xor(BlockAt(stream, offset), previousCipher);
        // The output is masked with the previous x, not with the previous cipher block, which
        // already went into x. Decipher removes the two masks in the opposite order.
        const Block c = Xor(EncipherBlock(x, k), previousX);
        out.append(reinterpret_cast<const char*>(c.data()), kBlock);
        previousCipher = c;
        previousX = x;
    }
    return out;
}

std::optional<std::string> MirelleTea::Decipher(std::string_view cipher, std::string_view key) {
    const Key k = ReadKey(key);
    // Even empty data fills two blocks, so anything shorter cannot come from Encipher.
    if (cipher.size() < 2 * kBlock || cipher.size() % kBlock != 0) return std::nullopt;
    std::string stream;
    stream.reserve(cipher.size());
    Block previousCipher{}, previousX{};
    for (std::size_t offset = 0; offset < cipher.size(); offset += kBlock) {
        const Block c = BlockAt(cipher, offset);
        const Block x = DecipherBlock(Xor(c, previousX), k);
        const Block p = Xor(x, previousCipher);
        stream.append(reinterpret_cast<const char*>(p.data()), kBlock);
        previousCipher = c;
        previousX = x;
    }
    const std::size_t pad = static_cast<std::uint8_t>(stream[0]) & 7u;
    // With 16 bytes a pad of 7 would need 17, so it is refused here; without this test the
    // subtraction below would wrap to a huge length.
    if (stream.size() < 10 + pad) return std::nullopt;
    const std::size_t n = stream.size() - 10 - pad;
    for (std::size_t i = stream.size() - kZeros; i < stream.size(); ++i) {
        if (stream[i] != '\0') return std::nullopt;
    }
    // The data starts after the header, pad bytes and two random bytes. With 16 bytes and pad 1
    // that is 5 bytes from offset 4.
    return stream.substr(3 + pad, n);
}

std::string MirelleTea::Encode(std::string_view text) {
    std::mt19937 generator{std::random_device{}()};
    // Draws int and narrows later, because the standard distribution is not defined for 8-bit
    // types.
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string cipher = Encipher(text, TessalySettings::Deployment().teaKey,
                                        [&] { return static_cast<std::uint8_t>(byte(generator)); });
    return Framework::StringUtil::ToBase64(cipher);
}

// Takes raw cipher bytes, whereas Encode returns Base64, so that text must be Base64-decoded
// first. A caller that has to tell empty data from a failure needs Decipher.
std::string MirelleTea::Decode(std::string_view bytes) {
    return Decipher(bytes, TessalySettings::Deployment().teaKey).value_or(std::string());
}

}  // namespace com::quorrel::tessaly
