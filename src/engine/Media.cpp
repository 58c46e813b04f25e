// The frame step of the audio and video stand-ins and their test control.
#include <algorithm>
#include <vector>

#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/MediaTestControl.h"
#include "engine/VideoPlayer.h"

namespace engine {

namespace detail {

namespace {

struct Lists {
    std::vector<AudioSource*> sources;  // non-owning: each source removes itself when it goes
    std::vector<VideoPlayer*> players;
    std::vector<Ref<AudioClip>> loadingClips;
};

// The lists are built on the first call, so a source or player constructed during static
// initialisation can already register.
Lists& L() {
    static Lists lists;
    return lists;
}

}  // namespace

MediaSettings& Media() {
    static MediaSettings settings;
    return settings;
}

void AddSource(AudioSource* source) { L().sources.push_back(source); }
// Erases every entry equal to the pointer and does nothing when there is none.
void RemoveSource(AudioSource* source) { std::erase(L().sources, source); }
void AddPlayer(VideoPlayer* player) { L().players.push_back(player); }
void RemovePlayer(VideoPlayer* player) { std::erase(L().players, player); }

void TrackClipLoad(AudioClip* clip) { L().loadingClips.emplace_back(clip); }

void AdvanceMedia(double unscaledSeconds, double scaledSeconds) {
    Lists& l = L();
    // Handles, so that nothing stepped here can pull an object out from under the loop.
    std::vector<Ref<AudioSource>> sources(l.sources.begin(), l.sources.end());
    for (const auto& s : sources) {
        // A source destroyed by an earlier source's step reads as empty here and is skipped. One
        // added during the loop is not in the copy and first advances next frame.
        if (s) s->Advance(unscaledSeconds);
    }
    std::vector<Ref<AudioClip>> clips;
    // Taking the list away first means a load tracked during AdvanceLoad lands in the emptied
    // member list, not in the one being walked, and waits for the next frame.
    clips.swap(l.loadingClips);
    for (const auto& c : clips) {
        if (!c) continue;
        c->AdvanceLoad();
        // Only clips still loading go back on the list; loaded or failed ones drop out and lose
        // this handle.
        if (c->loadState() == AudioDataLoadState::Loading) l.loadingClips.push_back(c);
    }
    std::vector<Ref<VideoPlayer>> players(l.players.begin(), l.players.end());
    for (const auto& p : players) {
        if (p) p->Advance(scaledSeconds);
    }
}

}  // namespace detail

// Zero and negative counts become 1.
void MediaTestControl::SetClipLoadFrames(int frames) { detail::Media().clipLoadFrames = std::max(1, frames); }
void MediaTestControl::FailClipLoads(const std::string& clipName) { detail::Media().failingClip = clipName; }
void MediaTestControl::EndSource(AudioSource& source) { source.End(); }
// Stored without a clamp, so that -1 gets through.
void MediaTestControl::SetVideoPrepareFrames(int frames) { detail::Media().videoPrepareFrames = frames; }
void MediaTestControl::ThrowOnPrepare(const std::string& message) { detail::Media().prepareThrow = message; }
void MediaTestControl::ThrowOnPlay(const std::string& message) { detail::Media().playThrow = message; }
// Restores the settings only; registered sources, players and running loads stay listed.
void MediaTestControl::Reset() { detail::Media() = detail::MediaSettings{}; }

}  // namespace engine
