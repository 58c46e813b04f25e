// Video playback stand-ins: video clips (frame count and rate), the video player component and the
// blocking full-screen movie call. Nothing is decoded or drawn: a player prepares over a few frames,
// then its frame advances with the scaled frame time.
//
// A URL names a description file, JSON {"frameCount": 90, "frameRate": 30}: a plain path,
// "file://" + path or "jar:file://" + path (a "!/" inside a jar address separates the archive from
// the entry; the stand-in reads the path as a folder). A URL that cannot be read or described
// never prepares, and the player logs an error. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class VideoClip : public Object {
    KIV_TYPE(VideoClip, Object, "Engine.Video.VideoClip")

    VideoClip() = default;
    // A clip owned by the asset store.
    static Ref<VideoClip> Create(std::string name, std::uint64_t frameCount, double frameRate);

    std::uint64_t frameCount() const { return frameCount_; }
    double frameRate() const { return frameRate_; }
    double length() const { return frameRate_ > 0 ? static_cast<double>(frameCount_) / frameRate_ : 0.0; }

protected:
    void DestroyRequested(bool immediate) override;

private:
    std::uint64_t frameCount_ = 0;
    double frameRate_ = 0;
};

enum class VideoRenderMode { CameraFarPlane = 0, CameraNearPlane = 1, RenderTexture = 2, MaterialOverride = 3, APIOnly = 4 };
enum class VideoSource { VideoClip = 0, Url = 1 };
enum class VideoAspectRatio { NoScaling = 0, FitVertically = 1, FitHorizontally = 2, FitInside = 3, FitOutside = 4, Stretch = 5 };
enum class VideoAudioOutputMode { None = 0, AudioSource = 1, Direct = 2, APIOnly = 3 };

class VideoPlayer : public Component {
    KIV_TYPE(VideoPlayer, Component, "Engine.Video.VideoPlayer")

    VideoPlayer();
    ~VideoPlayer() override;

    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool value) { playOnAwake_ = value; }
    VideoRenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(VideoRenderMode mode) { renderMode_ = mode; }
    Camera* targetCamera() const { return camera_.Get(); }
    void SetTargetCamera(Camera* camera) { camera_ = Ref<Camera>(camera); }
    VideoAspectRatio aspectRatio() const { return aspectRatio_; }
    void SetAspectRatio(VideoAspectRatio ratio) { aspectRatio_ = ratio; }

    VideoSource source() const { return source_; }
    void SetSource(VideoSource source);
    const std::string& url() const { return url_; }
    // A new URL (or clip) stops the player.
    void SetUrl(std::string url);
    VideoClip* clip() const { return clip_.Get(); }
    void SetClip(VideoClip* clip);

    VideoAudioOutputMode audioOutputMode() const { return audioOutputMode_; }
    void SetAudioOutputMode(VideoAudioOutputMode mode) { audioOutputMode_ = mode; }
    int controlledAudioTrackCount() const { return static_cast<int>(tracks_.size()); }
    void SetControlledAudioTrackCount(int count);
    // Tracks outside the controlled count are ignored (and read as disabled, without a source).
    void EnableAudioTrack(int track, bool enabled);
    bool IsAudioTrackEnabled(int track) const;
    void SetTargetAudioSource(int track, AudioSource* source);
    AudioSource* GetTargetAudioSource(int track) const;

    bool isLooping() const { return looping_; }
    void SetLooping(bool looping) { looping_ = looping; }

    // Starts preparing the current clip or URL; prepared after the preparation frames (see
    // MediaTestControl). May throw (a test hook), as a device's player may.
    void Prepare();
    bool isPrepared() const { return prepared_; }
    // Plays from the current time, preparing first when needed. May throw (a test hook).
    void Play();
    void Pause();
    // Stops and releases the prepared video: not prepared, frame -1, time 0.
    void Stop();
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }

    // The shown frame; -1 while none is (before preparation, after Stop or the end).
    std::int64_t frame() const;
    void SetFrame(std::int64_t frame);
    // Of the prepared video; 0 before.
    std::uint64_t frameCount() const { return prepared_ ? frameCount_ : 0; }
    float frameRate() const { return prepared_ ? static_cast<float>(frameRate_) : 0.0f; }
    double time() const { return time_; }
    void SetTime(double seconds);
    double length() const { return frameRate_ > 0 ? static_cast<double>(frameCount_) / frameRate_ : 0.0; }

    // The frame step: preparation counts down, playback advances by `seconds`.
    void Advance(double seconds);

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Track {
        bool enabled = true;
        Ref<AudioSource> source;
    };
    // Reads the frame count and rate of the clip or URL; false (logged) when it cannot.
    bool Describe();

    bool playOnAwake_ = true;
    VideoRenderMode renderMode_ = VideoRenderMode::CameraFarPlane;
    Ref<Camera> camera_;
    VideoAspectRatio aspectRatio_ = VideoAspectRatio::FitHorizontally;
    VideoSource source_ = VideoSource::VideoClip;
    std::string url_;
    Ref<VideoClip> clip_;
    VideoAudioOutputMode audioOutputMode_ = VideoAudioOutputMode::Direct;
    std::vector<Track> tracks_;
    bool looping_ = false;

    bool preparing_ = false;
    int prepareFrames_ = 0;
    bool prepared_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool shown_ = false;  // a frame is on show
    std::uint64_t frameCount_ = 0;
    double frameRate_ = 0;
    double time_ = 0;
};

// The device's full-screen movie playback.
enum class FullScreenMovieControlMode { Full = 0, Minimal = 1, CancelOnInput = 2, Hidden = 3 };

struct FullScreenMovieCall {
    std::string path;
    Color background;
    FullScreenMovieControlMode mode;
};

class FullScreenMovie {
public:
    // Plays the movie file and returns when it has ended. The stand-in records the call and returns.
    static void Play(const std::string& path, Color background, FullScreenMovieControlMode mode);
    // Tests: the calls so far.
    static std::vector<FullScreenMovieCall> Calls();
    static void ClearCalls();
};

}  // namespace engine
