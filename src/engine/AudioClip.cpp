/*
 * Builds clips of interleaved float samples, either silent (Create) or decoded from WAV bytes
 * (FromWav), and simulates the load state of their data. FromWav first walks the chunks to locate
 * format and data, then validates the header, and converts samples only after every check has
 * passed, so a failure returns null without a partial clip. GetData and SetData address the same
 * buffer by frame. The load state is separate from that buffer: LoadAudioData starts a countdown,
 * AdvanceLoad ends it, and neither touches the samples.
 */
#include "engine/AudioClip.h"

#include <algorithm>
#include <cstring>

#include "engine/MediaTestControl.h"

namespace engine {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Far beyond any real clip; keeps a hostile header from asking for absurd buffers.
constexpr int kMaxChannels = 64;
// Counts samples over all channels. Since there is at least one channel, the frame count stays
// under this limit too and fits an int.
constexpr std::uint64_t kMaxSamples = 512ull * 1024 * 1024;

// Assembles little-endian bytes by hand, so neither the host's byte order nor the pointer's
// alignment matters.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Accepts a null error pointer, which lets callers skip the text. The callers here return null
// themselves and ignore the result.
bool Fail(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
    return false;
}

// Expects a format and bit depth that FromWav has already accepted: an unknown depth would be read
// as 32-bit integer. Integer samples are divided by half their range, so they land in [-1, 1);
// float samples pass through unclamped.
float DecodeSample(const std::uint8_t* p, std::uint16_t format, int bits) {
    if (format == kFormatFloat) {
        float f;
        std::uint32_t u = U32(p);
        std::memcpy(&f, &u, sizeof f);
        return f;
    }
    switch (bits) {
        // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -1 and 255 becomes about
        // 0.992.
        case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16: return static_cast<std::int16_t>(U16(p)) / 32768.0f;
        case 24: {
            std::int32_t v = static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
            // Extends the sign of a 24-bit value by hand: 0xFFFFFF is 16777215, and minus 16777216
            // gives -1.
            if (v & 0x800000) v -= 0x1000000;
            return static_cast<float>(v) / 8388608.0f;
        }
        default: return static_cast<float>(static_cast<std::int32_t>(U32(p))) / 2147483648.0f;
    }
}

}  // namespace

std::unique_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency,
                                             std::string* error) {
    // The product is taken in 64 bits, because two valid ints multiplied as int could overflow
    // before the comparison.
    if (lengthSamples <= 0 || channels <= 0 || channels > kMaxChannels || frequency <= 0 ||
        static_cast<std::uint64_t>(lengthSamples) * static_cast<std::uint64_t>(channels) > kMaxSamples) {
        Fail(error, "AudioClip '" + name + "': invalid size (samples " + std::to_string(lengthSamples) +
                        ", channels " + std::to_string(channels) + ", frequency " + std::to_string(frequency) + ")");
        return nullptr;
    }
    auto clip = std::make_unique<AudioClip>();
    clip->SetName(std::move(name));
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    clip->frames_ = lengthSamples;
    clip->data_.assign(static_cast<std::size_t>(lengthSamples) * static_cast<std::size_t>(channels), 0.0f);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::FromWav(std::string name, std::span<const std::uint8_t> wav, std::string* error) {
    const std::string what = "WAV '" + name + "': ";
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0) {
        Fail(error, what + "not a RIFF/WAVE file");
        return nullptr;
    }
    // The RIFF size may be larger than the file (streamed writers); chunks are checked one by one.
    const std::uint8_t* fmt = nullptr;
    std::uint32_t fmtSize = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t dataSize = 0;
    std::size_t pos = 12;
    while (pos + 8 <= wav.size()) {
        const std::uint8_t* chunk = wav.data() + pos;
        const std::uint32_t size = U32(chunk + 4);
        // Compares by subtraction, which cannot wrap because the loop condition guarantees that
        // pos + 8 is within the file. Adding the size to pos could overflow where size_t is 32
        // bits.
        if (size > wav.size() - pos - 8) {
            Fail(error, what + "chunk '" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                            "' runs past the end of the file");
            return nullptr;
        }
        // The first chunk of each kind counts and later duplicates are skipped, as are unknown
        // chunks. The two may come in either order, since nothing is interpreted until the walk is
        // over.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && fmt == nullptr) {
            fmt = chunk + 8;
            fmtSize = size;
        } else if (std::memcmp(chunk, "data", 4) == 0 && data == nullptr) {
            data = chunk + 8;
            dataSize = size;
        }
        // The padding byte is not part of the stored size: a chunk of 5 bytes advances 8 + 5 + 1 =
        // 14. If the last chunk lacks its padding, pos merely ends up past the end and the loop
        // stops.
        pos += 8 + static_cast<std::size_t>(size) + (size & 1u);  // chunks are padded to even sizes
    }
    if (fmt == nullptr) {
        Fail(error, what + "no 'fmt ' chunk");
        return nullptr;
    }
    if (data == nullptr) {
        Fail(error, what + "no 'data' chunk");
        return nullptr;
    }
    // The fields read below take up the first 16 bytes of the chunk.
    if (fmtSize < 16) {
        Fail(error, what + "'fmt ' chunk too short");
        return nullptr;
    }
    std::uint16_t format = U16(fmt);
    const int channels = U16(fmt + 2);
    const std::uint32_t rate = U32(fmt + 4);
    const int blockAlign = U16(fmt + 12);
    const int bits = U16(fmt + 14);
    if (format == kFormatExtensible) {
        if (fmtSize < 40) {
            Fail(error, what + "extensible 'fmt ' chunk too short");
            return nullptr;
        }
        // From here on the real encoding replaces the extensible marker, so the checks below and
        // DecodeSample treat both header styles alike.
        format = U16(fmt + 24);  // first two bytes of the sub-format GUID
    }
    const bool pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == kFormatFloat && bits == 32;
    if (!pcm && !flt) {
        Fail(error, what + "unsupported encoding (format " + std::to_string(format) + ", " + std::to_string(bits) +
                        " bits)");
        return nullptr;
    }
    // The upper limit on the rate also keeps the later cast to int in range.
    if (channels <= 0 || channels > kMaxChannels || rate == 0 || rate > 1'000'000) {
        Fail(error, what + "invalid channel count or sample rate");
        return nullptr;
    }
    const int bytesPerSample = bits / 8;
    // 16-bit stereo must give 2 * 2 = 4. Passing this check also proves blockAlign is not zero,
    // which the modulo and division below rely on.
    if (blockAlign != bytesPerSample * channels) {
        Fail(error, what + "block alignment does not match channels and sample size");
        return nullptr;
    }
    if (dataSize % static_cast<std::uint32_t>(blockAlign) != 0) {
        Fail(error, what + "'data' chunk does not hold whole sample frames");
        return nullptr;
    }
    // An empty data chunk gets this far and yields a valid clip with zero frames, whereas Create
    // refuses a length of zero.
    const std::uint32_t frames = dataSize / static_cast<std::uint32_t>(blockAlign);
    if (static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channels) > kMaxSamples) {
        Fail(error, what + "too many samples");
        return nullptr;
    }

    auto clip = std::make_unique<AudioClip>();
    clip->SetName(std::move(name));
    clip->channels_ = channels;
    clip->frequency_ = static_cast<int>(rate);
    clip->frames_ = static_cast<int>(frames);
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    clip->data_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        clip->data_[i] = DecodeSample(data + i * static_cast<std::size_t>(bytesPerSample), format, bits);
    }
    return clip;
}

// The offset is in frames but the span is in single samples: in a stereo clip, offset 100 starts
// at index 200. The request is all or nothing, so a range that runs past the end copies nothing.
bool AudioClip::GetData(std::span<float> out, int offsetSamples) const {
    if (offsetSamples < 0 || channels_ == 0) return false;
    const std::size_t start = static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(channels_);
    if (start > data_.size() || out.size() > data_.size() - start) return false;
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(start), out.size(), out.begin());
    return true;
}

bool AudioClip::SetData(std::span<const float> in, int offsetSamples) {
    if (offsetSamples < 0 || channels_ == 0) return false;
    const std::size_t start = static_cast<std::size_t>(offsetSamples) * static_cast<std::size_t>(channels_);
    // Checking start first keeps the subtraction from wrapping.
    if (start > data_.size() || in.size() > data_.size() - start) return false;
    std::copy(in.begin(), in.end(), data_.begin() + static_cast<std::ptrdiff_t>(start));
    return true;
}

}  // namespace engine

namespace engine {

// Only an unloaded clip starts a countdown, so repeated calls do not restart a load under way.
// True means loading or loaded, not that the data is ready.
bool AudioClip::LoadAudioData() {
    switch (loadState_) {
        case AudioDataLoadState::Failed: return false;
        case AudioDataLoadState::Loading:
        case AudioDataLoadState::Loaded: return true;
        case AudioDataLoadState::Unloaded: break;
    }
    loadState_ = AudioDataLoadState::Loading;
    // At least one step is needed, so a clip is never Loaded straight from this call.
    loadFrames_ = std::max(1, detail::Media().clipLoadFrames);
    detail::TrackClipLoad(this);
    return true;
}

// Failed is final: neither this nor LoadAudioData leaves that state. The samples stay in memory,
// and only the state changes.
bool AudioClip::UnloadAudioData() {
    if (loadState_ == AudioDataLoadState::Failed) return false;
    loadState_ = AudioDataLoadState::Unloaded;
    return true;
}

// The countdown moves only while Loading. With loadFrames_ at 2, the first call leaves 1 and
// returns, and the second reaches 0 and settles the state.
void AudioClip::AdvanceLoad() {
    if (loadState_ != AudioDataLoadState::Loading || --loadFrames_ > 0) return;
    const std::string& failing = detail::Media().failingClip;
    loadState_ = !failing.empty() && failing == GetName() ? AudioDataLoadState::Failed : AudioDataLoadState::Loaded;
}

}  // namespace engine
