/*
 * Builds a mixer with a flat list of groups and searches it by path. The tree exists only in the
 * path strings; parents are neither required nor created.
 */
#include "engine/AudioMixer.h"

#include <set>

#include "engine/AssetStore.h"

namespace engine {

AudioMixer::~AudioMixer() = default;

Ref<AudioMixer> AudioMixer::Create(std::string name, const std::vector<std::string>& groupPaths) {
    auto mixer = std::make_unique<AudioMixer>();
    mixer->SetName(std::move(name));
    // Taken before ownership moves to the store, so each group can point back at its mixer.
    Ref<AudioMixer> self(mixer.get());
    std::set<std::string> seen;
    for (const std::string& path : groupPaths) {
        if (path.empty() || !seen.insert(path).second) continue;
        auto group = std::make_unique<AudioMixerGroup>();
        const auto slash = path.rfind('/');
        // "Master/Music" is named "Music"; a path without a slash is its own name.
        group->SetName(slash == std::string::npos ? path : path.substr(slash + 1));
        group->path_ = path;
        group->mixer_ = self;
        mixer->groups_.push_back(std::move(group));
    }
    return AssetStore::Add(std::move(mixer));
}

std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
    std::vector<AudioMixerGroup*> out;
    for (const auto& g : groups_) {
        if (g->path().find(subPath) != std::string::npos) out.push_back(g.get());
    }
    return out;
}

void AudioMixer::DestroyRequested(bool immediate) {
    if (!AssetStore::Destroy(this)) Object::DestroyRequested(immediate);
}

}  // namespace engine
