// Frame compression through the module library's entries as the client finds them: a round
// trip through the wrapper (growing its buffers), the native answer for a too-small output and
// the failure on bytes that are no compressed stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "activity/NetCompress.h"
#include "cloud/NativeLibrary.h"
#include "sdk/TessalyNetApi.h"

namespace {

using com::quorrel::tessaly::NetCompress;

template <class F>
F* Entry(const char* name) {
    return reinterpret_cast<F*>(Halvane::NativeLibrary::Resolve("tessaly", name));
}

std::string Text(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) s += "{\"k" + std::to_string(i * 7919 % 104729) + "\":1}";
    s.resize(n);
    return s;
}

TEST(NetCompress, RoundTripGrowsTheSharedBufferAndTheOutputCapacity) {
    NetCompress::ResetForTesting();
    // Hardly compressible, so the compressed bytes outgrow the 1 KiB shared buffer.
    const std::string raw = Text(60000);
    std::int32_t length = 0;
    const std::uint8_t* compressed = NetCompress::Compress(raw, length);
    ASSERT_NE(compressed, nullptr);
    ASSERT_GT(length, 1024);
    EXPECT_GE(NetCompress::SharedBufferSize(), static_cast<std::size_t>(length));
    EXPECT_EQ(NetCompress::SharedBufferSize() % 1024, 0u);
    const std::vector<std::uint8_t> copy(compressed, compressed + length);
    EXPECT_EQ(NetCompress::UnCompressToString(copy.data(), length), raw);

    const std::string small = "{\"a\":1}";
    compressed = NetCompress::Compress(small, length);
    ASSERT_NE(compressed, nullptr);
    EXPECT_EQ(NetCompress::UnCompressToString(compressed, length), small);
}

TEST(NetCompress, TooSmallOutputAnswersMinusTwoAndGarbageFails) {
    auto* compress = Entry<decltype(TessalyNet_Compress)>("TessalyNet_Compress");
    auto* uncompress = Entry<decltype(TessalyNet_UnCompress)>("TessalyNet_UnCompress");
    auto* release = Entry<decltype(TessalyNet_Free)>("TessalyNet_Free");

    const std::string raw = Text(3000);
    std::uint8_t* packed = nullptr;
    const std::int32_t packedLength = compress(static_cast<std::int32_t>(raw.size()), raw.data(), &packed);
    ASSERT_GT(packedLength, 0);

    std::uint8_t* out = nullptr;
    // The text and its terminating NUL need size + 1 bytes.
    EXPECT_EQ(uncompress(packedLength, packed, static_cast<std::int32_t>(raw.size()), &out), -2);
    release(out);
    out = nullptr;
    EXPECT_EQ(uncompress(packedLength, packed, static_cast<std::int32_t>(raw.size()) + 1, &out),
              static_cast<std::int32_t>(raw.size()));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out)), raw);
    release(out);
    release(packed);

    const std::uint8_t garbage[] = {'g', 'a', 'r', 'b', 'a', 'g', 'e', '!'};
    out = reinterpret_cast<std::uint8_t*>(1);
    EXPECT_LT(uncompress(sizeof garbage, garbage, 1024, &out), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(NetCompress::UnCompressToString(garbage, sizeof garbage), std::nullopt);
    EXPECT_LT(compress(-1, "x", &out), 1);
}

}  // namespace
