/*
 * Links script audio-player tables to scene components and tells a script listener when playback
 * ends. AudioPlayerTableTie holds the table and its functions, and both handlers pass their
 * lifecycle events through it, so nothing reaches the script until a table is bound.
 * AudioEventHandler also has two kinds of wait, one timed by the clip's length and one polling the
 * source, and both end in Finish. AudioMixerContainer stands apart: SetAudioMixer must fill its
 * table before a source can be routed.
 */
#include "audio/AudioEventHandler.h"

#include <utility>

#include "audio/ScriptTableFields.h"

namespace Kiv {

namespace Fields = Framework::ScriptTableFields;

namespace {
// A reference can be present and yet no longer alive, so a null check alone would not do.
bool Bound(const lunex::LuaBaseRef* ref) { return ref != nullptr && ref->IsAlive(); }
}  // namespace

void AudioPlayerTableTie::Bind(lunex::LuaTablePtr table) {
    // The held table blocks a new one only while it is alive.
    if (Bound(audioPlayerLuaTable.get()) || !Bound(table.get())) return;
    audioPlayerLuaTable = std::move(table);
    audioPlayerLuaTableName = Fields::String(audioPlayerLuaTable, "__cname").value_or("");
    // The functions are looked up once, here; replacing one in the script table later does not
    // change what this tie calls.
    onEnable = Fields::Function(audioPlayerLuaTable, "OnEnable");
    onDisable = Fields::Function(audioPlayerLuaTable, "OnDisable");
    onDestroy = Fields::Function(audioPlayerLuaTable, "OnDestroy");
}

void AudioPlayerTableTie::Call(const lunex::LuaFunctionPtr& fn) const {
    // The table is passed as the first argument, so the script function receives it as self.
    if (Bound(audioPlayerLuaTable.get()) && Bound(fn.get())) fn->Invoke<void>(audioPlayerLuaTable);
}

// The table's name is kept, being plain text and not a script reference.
void AudioPlayerTableTie::ReleaseAll() {
    Fields::Release(onDestroy);
    Fields::Release(onEnable);
    Fields::Release(onDisable);
    Fields::Release(audioPlayerLuaTable);
}

// --- AudioEventHandler ---------------------------------------------------------------------------

void AudioEventHandler::Awake() { myAudioSource_ = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>()); }

void AudioEventHandler::OnEnable() { tie_.Call(tie_.onEnable); }

void AudioEventHandler::OnDisable() {
    if (ibeginYieldAudioClipIsPlaying_) StopRoutine(ibeginYieldAudioClipIsPlaying_);
    // Cleared so that a new polling wait can start after the next enable.
    onlyOneYield_ = false;
    tie_.Call(tie_.onDisable);
}

void AudioEventHandler::OnDestroy() {
    // The routines capture this, so a stored one must not resume once the component is gone.
    if (ibeginWaitAudioClipPlayFinish_) StopRoutine(ibeginWaitAudioClipPlayFinish_);
    if (ibeginYieldAudioClipIsPlaying_) StopRoutine(ibeginYieldAudioClipIsPlaying_);
    ibeginWaitAudioClipPlayFinish_ = {};
    ibeginYieldAudioClipIsPlaying_ = {};
    onlyOneYield_ = false;
    // The references go even when the script's destroy function fails.
    try {
        // Has to come before the release, as the call needs both the table and the function.
        tie_.Call(tie_.onDestroy);
    } catch (...) {
        tie_.ReleaseAll();
        Fields::Release(audioClipPlayFinishListener_);
        throw;
    }
    tie_.ReleaseAll();
    Fields::Release(audioClipPlayFinishListener_);
}

void AudioEventHandler::AddAudioClipPlayFinishListener(lunex::LuaFunctionPtr fn) { audioClipPlayFinishListener_ = std::move(fn); }

void AudioEventHandler::Finish() {
    if (!Bound(tie_.audioPlayerLuaTable.get()) || !Bound(audioClipPlayFinishListener_.get())) return;
    engine::AudioSource* source = myAudioSource_.Get();
    // The source may have gone since the wait began; the listener then gets a null clip.
    engine::AudioClip* clip = source != nullptr ? source->clip() : nullptr;
    // Held for the call: the listener may replace itself.
    lunex::LuaFunctionPtr fn = audioClipPlayFinishListener_;
    fn->Invoke<void>(tie_.audioPlayerLuaTable, clip);
}

void AudioEventHandler::WaitAudioClipPlayFinish() {
    engine::AudioSource* source = myAudioSource_.Get();
    if (!isActiveAndEnabled() || source == nullptr || source->clip() == nullptr) return;
    // Read now, so a later change of clip does not alter the wait, though Finish passes whichever
    // clip is set by then.
    const double length = source->clip()->GetLength();
    ibeginWaitAudioClipPlayFinish_ = StartRoutine([this, length, waited = false]() mutable -> engine::Wait {
        // The first run returns the delay; the second, after it has passed, reports the end.
        if (!waited) {
            waited = true;
            return engine::Wait::Seconds(length);
        }
        Finish();
        return engine::Wait::Done();
    });
}

void AudioEventHandler::WaitAudioClipIsPlayingOnEnable() {
    engine::AudioSource* source = myAudioSource_.Get();
    if (!isActiveAndEnabled() || onlyOneYield_ || source == nullptr || source->clip() == nullptr) return;
    onlyOneYield_ = true;
    ibeginYieldAudioClipIsPlaying_ = StartRoutine([this]() -> engine::Wait {
        // Fetched anew on each run, because the source can disappear meanwhile. A missing source
        // counts as not playing and ends the wait.
        engine::AudioSource* s = myAudioSource_.Get();
        if (s != nullptr && s->isPlaying()) return engine::Wait::NextFrame();
        // The flag doubles as a cancel mark: a run that finds it cleared ends without telling the
        // listener.
        if (!onlyOneYield_) return engine::Wait::Done();
        // Cleared before Finish, so that the listener can start the next polling wait from inside
        // its own call.
        onlyOneYield_ = false;
        Finish();
        return engine::Wait::Done();
    });
}

void AudioEventHandler::StopWaitAudioClipIsPlayingOnEnable() {
    onlyOneYield_ = false;
    if (ibeginYieldAudioClipIsPlaying_) StopRoutine(ibeginYieldAudioClipIsPlaying_);
}

// --- SonraAudioEventHandler ----------------------------------------------------------------------

void SonraAudioEventHandler::OnEnable() { tie_.Call(tie_.onEnable); }
void SonraAudioEventHandler::OnDisable() { tie_.Call(tie_.onDisable); }

void SonraAudioEventHandler::OnDestroy() {
    try {
        tie_.Call(tie_.onDestroy);
    } catch (...) {
        // The references are released on failure too, and the script's error still reaches the
        // caller.
        tie_.ReleaseAll();
        throw;
    }
    tie_.ReleaseAll();
}

// --- AudioMixerContainer -------------------------------------------------------------------------

void AudioMixerContainer::SetAudioMixer() {
    // Emptied first, so without a mixer no old numbers remain valid.
    audioMixerGroupTable_.clear();
    if (!audioMixerComp_) return;
    int id = 0;
    for (engine::AudioMixerGroup* group : audioMixerComp_->FindMatchingGroups("/")) {
        // Three groups get 0, 1 and 2. The numbers follow the order of the search result, so they
        // hold only for the mixer they were taken from.
        audioMixerGroupTable_[id++] = engine::Ref<engine::AudioMixerGroup>(group);
    }
}

void AudioMixerContainer::SetAudioSourceOutputAudioMixerGroup(engine::AudioSource* audioSource, int groupId) {
    const auto it = audioMixerGroupTable_.find(groupId);
    // The group itself is tested as well, since it may have gone after it was numbered.
    if (it == audioMixerGroupTable_.end() || !it->second || audioSource == nullptr) return;
    audioSource->SetOutputAudioMixerGroup(it->second.Get());
}

}  // namespace Kiv
