/*
 * Compresses text and restores it through a native library whose output blocks are copied and then
 * given back to that library. Compress returns a pointer into one buffer shared by all calls, so a
 * caller must use or copy the bytes before the next Compress. UnCompressToString returns a string
 * of its own and repeats the native call with a larger capacity when told to.
 */
#include "activity/NetCompress.h"

#include <cstring>

#include "activity/Logger.h"
#include "cloud/NativeLibrary.h"
#include "sdk/TessalyNetApi.h"

namespace com::quorrel::tessaly {

namespace {

const Halvane::NativeEntry<decltype(TessalyNet_Compress)> nativeCompress{NetCompress::LUADLL, "TessalyNet_Compress"};
const Halvane::NativeEntry<decltype(TessalyNet_UnCompress)> nativeUnCompress{NetCompress::LUADLL,
                                                                             "TessalyNet_UnCompress"};
const Halvane::NativeEntry<decltype(TessalyNet_Free)> nativeFree{NetCompress::LUADLL, "TessalyNet_Free"};

std::vector<std::uint8_t>& SharedBuffer() {
    static std::vector<std::uint8_t> buffer(1024);
    return buffer;
}

// A missing entry is logged once per call and read as a failure.
template <class F>
bool Guard(F&& f) {
    // Catches only the missing-entry exception; others pass through to the caller.
    try {
        f();
        return true;
    } catch (const Halvane::NativeEntryNotFound& e) {
        Logger::LogError(std::string("帧压缩库不可用: ") + e.what());
        return false;
    }
}

}  // namespace

const std::uint8_t* NetCompress::Compress(std::string_view rawData, std::int32_t& length) {
    // Cleared first, so each failure path leaves a zero length beside the null pointer.
    length = 0;
    if (rawData.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
    std::uint8_t* native = nullptr;
    std::int32_t result = 0;
    if (!Guard([&] { result = nativeCompress(static_cast<std::int32_t>(rawData.size()), rawData.data(), &native); })) {
        return nullptr;
    }
    if (result < 1) {
        if (native != nullptr) Guard([&] { nativeFree(native); });
        return nullptr;
    }
    std::vector<std::uint8_t>& shared = SharedBuffer();
    // Grows by doubling and never shrinks here: a result of 3000 takes 1024 through 2048 to 4096.
    // The resize may move the storage, which ends the use of earlier pointers.
    std::size_t size = shared.size();
    while (size < static_cast<std::size_t>(result)) size *= 2;
    if (size != shared.size()) shared.resize(size);
    std::memcpy(shared.data(), native, static_cast<std::size_t>(result));
    // Freed only after the copy. If the free entry is missing, that is logged and the compressed
    // bytes are still returned.
    Guard([&] { nativeFree(native); });
    length = result;
    return shared.data();
}

std::optional<std::string> NetCompress::UnCompressToString(const std::uint8_t* bytes, std::int32_t srclen) {
    for (std::int32_t capacity = kFirstCapacity; capacity <= kCapacityLimit; capacity *= 2) {
        std::uint8_t* native = nullptr;
        std::int32_t result = 0;
        if (!Guard([&] { result = nativeUnCompress(srclen, bytes, capacity, &native); })) return std::nullopt;
        // Only -2 leads to another try, with twice the capacity. The block of this round is freed
        // first, as the pointer starts from null again.
        if (result == -2) {
            if (native != nullptr) Guard([&] { nativeFree(native); });
            continue;
        }
        std::optional<std::string> text;
        // The text runs to the first zero byte of the block; the result only decides success. It
        // is copied before the block is freed.
        if (result > 0 && native != nullptr) text = std::string(reinterpret_cast<const char*>(native));
        if (native != nullptr) Guard([&] { nativeFree(native); });
        return text;
    }
    return std::nullopt;
}

std::size_t NetCompress::SharedBufferSize() { return SharedBuffer().size(); }

// Brings the size back to 1024 and overwrites the content with zeros, so a pointer from an earlier
// Compress no longer shows its data.
void NetCompress::ResetForTesting() { SharedBuffer().assign(1024, 0); }

}  // namespace com::quorrel::tessaly
