// Decoded audio: interleaved float samples in [-1, 1] with their channel count and rate. Clips come
// from WAV files (PCM 8/16/24/32-bit integer or 32-bit float) or are created empty and filled.
// Their sample data has a load state as on a device: a clip starts Unloaded, LoadAudioData makes
// it Loading and the next frame Loaded (or Failed, when a test says so; see MediaTestControl.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/Object.h"

namespace engine {

enum class AudioDataLoadState { Unloaded = 0, Loading = 1, Loaded = 2, Failed = 3 };

class AudioClip : public Object {
    KIV_TYPE(AudioClip, Object, "Engine.AudioClip")

    AudioClip() = default;

    // A silent clip of `lengthSamples` frames; null (with `error` set) for a non-positive size.
    static std::unique_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency,
                                             std::string* error = nullptr);

    // Parses a RIFF/WAVE file. Null and `error` set for anything malformed or unsupported.
    static std::unique_ptr<AudioClip> FromWav(std::string name, std::span<const std::uint8_t> wav, std::string* error);

    int GetChannels() const { return channels_; }
    int GetFrequency() const { return frequency_; }
    // Frames (samples per channel).
    int GetSamples() const { return frames_; }
    // Seconds.
    float GetLength() const { return frequency_ > 0 ? static_cast<float>(frames_) / static_cast<float>(frequency_) : 0.0f; }

    const std::vector<float>& GetSampleData() const { return data_; }
    // Copies interleaved samples starting at frame `offsetSamples`; false when the range is outside the clip.
    bool GetData(std::span<float> out, int offsetSamples) const;
    bool SetData(std::span<const float> in, int offsetSamples);

    AudioDataLoadState loadState() const { return loadState_; }
    // Starts loading the sample data (nothing when it is loading or loaded); false once it failed.
    bool LoadAudioData();
    // Back to Unloaded; a load under way is dropped.
    bool UnloadAudioData();
    // The frame step of a load under way: Loaded or Failed once its frames have passed.
    void AdvanceLoad();

protected:
    // Assets are freed at once; one that the store does not own is only marked destroyed.
    void DestroyRequested(bool immediate) override {
        if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
    }

private:
    int channels_ = 0;
    int frequency_ = 0;
    int frames_ = 0;
    std::vector<float> data_;
    AudioDataLoadState loadState_ = AudioDataLoadState::Unloaded;
    int loadFrames_ = 0;
};

}  // namespace engine
