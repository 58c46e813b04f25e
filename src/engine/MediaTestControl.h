// Test control of the engine's audio and video stand-ins: how long clip data and video preparation
// take, failures and throws on demand, a source ended at once. Only tests use it; with nothing set,
// clip data loads in one frame and a video prepares in two.
#pragma once

#include <string>

namespace engine {

class AudioClip;
class AudioSource;
class VideoPlayer;

class MediaTestControl {
public:
    // Frames a clip's LoadAudioData takes (at least 1).
    static void SetClipLoadFrames(int frames);
    // Loads of clips with this name end Failed.
    static void FailClipLoads(const std::string& clipName);

    // The source reaches its clip's end now: it stops, looping or not.
    static void EndSource(AudioSource& source);

    // Frames a video player's preparation takes; -1: it never prepares.
    static void SetVideoPrepareFrames(int frames);
    // Prepare() (or Play()) of a video player throws std::runtime_error with this text; empty for none.
    static void ThrowOnPrepare(const std::string& message);
    static void ThrowOnPlay(const std::string& message);

    // Back to the defaults.
    static void Reset();
};

namespace detail {
struct MediaSettings {
    int clipLoadFrames = 1;
    std::string failingClip;
    int videoPrepareFrames = 2;
    std::string prepareThrow;
    std::string playThrow;
};
MediaSettings& Media();

// The live sources and players the frame step advances; their constructors and destructors
// keep the lists.
void AddSource(AudioSource* source);
void RemoveSource(AudioSource* source);
void AddPlayer(VideoPlayer* player);
void RemovePlayer(VideoPlayer* player);

// A clip whose data is loading: advanced once a frame until it has loaded or failed.
void TrackClipLoad(engine::AudioClip* clip);

// Once a frame, before the components' updates: audio sources advance by the unscaled frame time,
// clip loads by one frame, video players by the scaled frame time.
void AdvanceMedia(double unscaledSeconds, double scaledSeconds);
}  // namespace detail

}  // namespace engine
