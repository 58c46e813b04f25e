// Components that tie a script audio-player object (a script table) to the scene object that
// sounds:
//   AudioEventHandler        with an engine audio source: forwards enable, disable and destroy to
//                            the table's "OnEnable", "OnDisable", "OnDestroy" and tells a script
//                            listener when the source's clip has finished (after the clip's length,
//                            or once the source stops playing);
//   SonraAudioEventHandler   the same tie for players that sound through the audio middleware:
//                            only enable, disable and destroy are forwarded;
//   AudioMixerContainer      an engine audio mixer whose groups it numbers, routing sources to a
//                            group by number.
// The table is bound once; the handler lets go of every script reference when it is destroyed.
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "engine/AudioMixer.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "lunex/LuaRef.h"

namespace Kiv {

// The table and its three lifecycle functions, shared by both handlers.
class AudioPlayerTableTie {
public:
    lunex::LuaTablePtr audioPlayerLuaTable;
    std::string audioPlayerLuaTableName;
    lunex::LuaFunctionPtr onEnable;
    lunex::LuaFunctionPtr onDisable;
    lunex::LuaFunctionPtr onDestroy;

    // Only the first table is taken; later calls are ignored.
    void Bind(lunex::LuaTablePtr table);
    // fn(table) when both are set.
    void Call(const lunex::LuaFunctionPtr& fn) const;
    void ReleaseAll();
};

class AudioEventHandler : public engine::Component {
    KIV_TYPE(AudioEventHandler, engine::Component, "Kiv.AudioEventHandler")

    lunex::LuaTablePtr GetMyAudioPlayerLuaTable() const { return tie_.audioPlayerLuaTable; }
    void SetMyAudioPlayerLuaTable(lunex::LuaTablePtr table) { tie_.Bind(std::move(table)); }
    const std::string& audioPlayerLuaTableName() const { return tie_.audioPlayerLuaTableName; }
    void SetAudioPlayerLuaTableName(std::string name) { tie_.audioPlayerLuaTableName = std::move(name); }
    engine::AudioSource* myAudioSource() const { return myAudioSource_.Get(); }
    void SetMyAudioSource(engine::AudioSource* source) { myAudioSource_ = engine::Ref<engine::AudioSource>(source); }

    // The listener becomes fn, called as fn(table, clip).
    void AddAudioClipPlayFinishListener(lunex::LuaFunctionPtr fn);
    // Enabled, with a source and a clip: the listener hears of it after the clip's length (scaled
    // time). Every call starts its own wait.
    void WaitAudioClipPlayFinish();
    // Enabled, with a source and a clip, and no such wait active: the listener hears of it once the
    // source is not playing (checked at once, then each frame).
    void WaitAudioClipIsPlayingOnEnable();
    void StopWaitAudioClipIsPlayingOnEnable();
    bool onlyOneYield() const { return onlyOneYield_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Finish();

    AudioPlayerTableTie tie_;
    lunex::LuaFunctionPtr audioClipPlayFinishListener_;
    engine::Ref<engine::AudioSource> myAudioSource_;
    bool onlyOneYield_ = false;
    engine::RoutineHandle ibeginWaitAudioClipPlayFinish_;
    engine::RoutineHandle ibeginYieldAudioClipIsPlaying_;
};

class SonraAudioEventHandler : public engine::Component {
    KIV_TYPE(SonraAudioEventHandler, engine::Component, "Kiv.SonraAudioEventHandler")

    lunex::LuaTablePtr GetMyAudioPlayerLuaTable() const { return tie_.audioPlayerLuaTable; }
    void SetMyAudioPlayerLuaTable(lunex::LuaTablePtr table) { tie_.Bind(std::move(table)); }
    const std::string& audioPlayerLuaTableName() const { return tie_.audioPlayerLuaTableName; }
    void SetAudioPlayerLuaTableName(std::string name) { tie_.audioPlayerLuaTableName = std::move(name); }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    AudioPlayerTableTie tie_;
};

class AudioMixerContainer : public engine::Component {
    KIV_TYPE(AudioMixerContainer, engine::Component, "Kiv.AudioMixerContainer")

    engine::AudioMixer* audioMixerComp() const { return audioMixerComp_.Get(); }
    void SetAudioMixerComp(engine::AudioMixer* mixer) { audioMixerComp_ = engine::Ref<engine::AudioMixer>(mixer); }

    // Numbers the mixer's groups below its root 0, 1, 2, ... in the mixer's order.
    void SetAudioMixer();
    // Nothing for an unknown number or a missing source.
    void SetAudioSourceOutputAudioMixerGroup(engine::AudioSource* audioSource, int groupId);
    std::size_t groupCount() const { return audioMixerGroupTable_.size(); }

private:
    engine::Ref<engine::AudioMixer> audioMixerComp_;
    std::unordered_map<int, engine::Ref<engine::AudioMixerGroup>> audioMixerGroupTable_;
};

}  // namespace Kiv
