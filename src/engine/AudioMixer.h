// Audio mixers: an asset holding a tree of named groups ("Master", "Master/Music", ...) in a fixed
// order, the order they were given in. Sources route their output to a group. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"

namespace engine {

class AudioMixer;

class AudioMixerGroup : public Object {
    KIV_TYPE(AudioMixerGroup, Object, "Engine.Audio.AudioMixerGroup")

    AudioMixerGroup() = default;

    // "Master/Music"; the name is the last part ("Music").
    const std::string& path() const { return path_; }
    AudioMixer* audioMixer() const { return mixer_.Get(); }

private:
    friend class AudioMixer;
    std::string path_;
    Ref<AudioMixer> mixer_;
};

class AudioMixer : public Object {
    KIV_TYPE(AudioMixer, Object, "Engine.Audio.AudioMixer")

    AudioMixer() = default;
    ~AudioMixer() override;

    // A mixer owned by the asset store, with groups at the given paths in that order; an empty
    // or repeated path is skipped.
    static Ref<AudioMixer> Create(std::string name, const std::vector<std::string>& groupPaths);

    // The groups whose path contains `subPath`, in the mixer's order ("/" gives every group below
    // the root; "" gives them all).
    std::vector<AudioMixerGroup*> FindMatchingGroups(std::string_view subPath) const;
    int groupCount() const { return static_cast<int>(groups_.size()); }

protected:
    void DestroyRequested(bool immediate) override;

private:
    std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
};

}  // namespace engine
