// The video player for scripts: cut-scenes and similar full-screen clips. It drives the engine's
// video player on a camera's near plane, with the sound routed through an audio source; scripts
// turn a video path into a load URL, may prepare a video ahead, start, pause, resume, seek and stop
// it, and hear when it is prepared and when it has finished. A video that was not prepared ahead
// gets ready behind a black mask over the user interface ("UIROOT"). An older path downloads the
// file into the local resource folder and hands it to the engine's full-screen movie playback.
//
// Every step is logged; the informational lines also go to the crash-report log. Preparation
// failures and time-outs skip playback and still report the end. Waits and time-outs run on the
// scaled game clock.
//
// A single-instance component that scripts add with Get and set up once with Init. Main thread only.
#pragma once

#include <string>

#include "core/Singleton.h"
#include "engine/AudioSource.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/VideoPlayer.h"
#include "lunex/LuaRef.h"

class VideoMgr : public Framework::SingletonScenelet<VideoMgr> {
    KIV_TYPE(VideoMgr, Framework::SingletonScenelet<VideoMgr>, "VideoMgr")

    static constexpr double kPreloadTimeout = 2.0;
    static constexpr double kPrepareTimeout = 4.0;
    static constexpr double kMaskLinger = 0.5;
    static constexpr double kLegacyEndDelay = 0.1;

    // The scene object's manager, added when missing.
    static VideoMgr* Get(engine::SceneObject* go);

    // The folder and the extension (with its dot) of the video files, and the camera that shows
    // them: a new video player and audio source on the camera's object (the newest pair is used).
    void Init(const std::string& fileDir, const std::string& fileExt, engine::SceneObject* cameraGo);

    void Preload(const std::string& path, const std::string& url, lunex::LuaFunctionPtr loaded = nullptr,
                 lunex::LuaTablePtr target = nullptr);
    void Play(const std::string& path, const std::string& url, bool loop = false, lunex::LuaFunctionPtr finish = nullptr,
              lunex::LuaTablePtr target = nullptr, bool createMask = true);
    void PlayLegacy(const std::string& path, const std::string& url, bool loop = false, lunex::LuaFunctionPtr finish = nullptr,
                    lunex::LuaTablePtr target = nullptr, int controlMode = 3);
    // The load URL of a video path.
    std::string GetVideoUrl(const std::string& path) const;

    void Stop();
    void Pause();
    void Resume();
    void SeekToTime(float seconds);
    float GetTotalTime() const;
    float GetTime() const;

    bool IsPrepare() const { return videoPlayer_ && videoPlayer_->isPrepared(); }
    bool IsPlaying() const { return isPlayingLegacy_ || (videoPlayer_ && videoPlayer_->isPlaying()); }
    engine::VideoPlayer* videoPlayer() const { return videoPlayer_.Get(); }
    engine::AudioSource* audioSource() const { return audioSource_.Get(); }
    engine::SceneObject* mask() const { return videoPrepareMaskGO_.Get(); }
    bool isLoop() const { return isLoop_; }

private:
    engine::VideoPlayer& Player(const char* operation) const;
    void StartPreparing(const char* what);
    void CreateMask();
    void DestroyMask();
    void EndReached();
    engine::Wait PreloadStep(int& stage, double& start);
    engine::Wait PlayStep(int& stage, double& start);

    bool isPlayingLegacy_ = false;
    bool prepareFail_ = false;
    bool hasPreload_ = false;
    engine::Ref<engine::SceneObject> videoPrepareMaskGO_;
    engine::Ref<engine::VideoPlayer> videoPlayer_;
    engine::Ref<engine::AudioSource> audioSource_;
    lunex::LuaFunctionPtr luaLoadedHandler_;
    lunex::LuaFunctionPtr luaFinishHandler_;
    lunex::LuaTablePtr luaHandlerTarget_;
    bool isLoop_ = false;
    std::string videoUrl_;
    std::string videoPath_;
    bool needCreateMask_ = true;
    engine::FullScreenMovieControlMode legacyMode_ = engine::FullScreenMovieControlMode::Hidden;
    std::string fileDir_;
    std::string fileExt_;
    engine::RoutineHandle playRoutine_;
    engine::RoutineHandle legacyRoutine_;
};
