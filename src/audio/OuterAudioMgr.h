// The external-audio player: one audio file from storage (a full file path, not a resource), played
// once at full volume through a source of its own. While it plays, the engine-audio manager's
// background music is lowered to LOW_BG_VOLUME; when the file ends or is stopped, the volume that
// was in force before is put back (unless someone changed it meanwhile). The end of the file is
// reported with its path to a typed callback and to a script function.
//
// The start-up adds it right after AudioMgr. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "bindings/DelegateCatalogue.h"
#include "core/Singleton.h"
#include "engine/AudioSource.h"
#include "engine/Routine.h"
#include "lunex/LuaRef.h"

namespace Framework {

class OuterAudioMgr : public SingletonScenelet<OuterAudioMgr> {
    KIV_TYPE(OuterAudioMgr, SingletonScenelet<OuterAudioMgr>, "Framework.OuterAudioMgr")

    using FinishHandler = Delegates::System_Action_string;

    void Awake() override;
    void Update() override;

    // The same path as the current one does nothing. Another path switches to it at once, with no
    // callback for the earlier one. Each form keeps the other form's callback as it was.
    void Play(const std::string& name, FinishHandler callback);
    void Play(const std::string& name, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target = nullptr);
    // Ends the file without callbacks and gives the background its volume back.
    void Stop();

    bool IsMute() const { return isMute_; }
    void SetIsMute(bool mute);

    engine::AudioSource* source() const { return source_.Get(); }
    const std::optional<std::string>& fullName() const { return fullName_; }
    bool isLoweringBackground() const { return loweredFrom_.has_value(); }

private:
    void LoadAndPlay(const std::string& name);
    void StartPlaying();
    void RestoreBackground();

    bool isMute_ = false;
    engine::Ref<engine::AudioSource> source_;
    engine::Ref<engine::AudioClip> audioClip_;
    std::optional<std::string> fullName_;
    FinishHandler onPlayFinish_;
    lunex::LuaFunctionPtr luaHandler_;
    lunex::LuaTablePtr luaHandlerTarget_;
    // The background volume before this player lowered it; none while it is not lowered.
    std::optional<float> loweredFrom_;
};

}  // namespace Framework
