/*
 * Exposes three audio component classes to Lua. Each Register call opens a class with
 * engine::Component as its script base, adds methods and variables, and closes it, so a new member
 * belongs between OpenClass and CloseClass. Methods bind straight to member functions, while
 * variables pass through the small free functions in the unnamed namespace, which forward to the
 * C++ accessor pairs.
 */
#include "audio/AudioEventHandlerWrap.h"

#include "lunex/Wrap.h"

namespace {

using Kiv::AudioEventHandler;
using Kiv::AudioMixerContainer;
using Kiv::SonraAudioEventHandler;

// Written as a template because both handler classes offer accessors of the same name; each
// Register instantiates it with its own T.
template <class T>
std::string TableName(T& self) {
    return self.audioPlayerLuaTableName();
}
template <class T>
void SetTableName(T& self, std::string name) {
    self.SetAudioPlayerLuaTableName(std::move(name));
}
engine::AudioSource* Source(AudioEventHandler& self) { return self.myAudioSource(); }
void SetSource(AudioEventHandler& self, engine::AudioSource* source) { self.SetMyAudioSource(source); }
engine::AudioMixer* Mixer(AudioMixerContainer& self) { return self.audioMixerComp(); }
void SetMixer(AudioMixerContainer& self, engine::AudioMixer* mixer) { self.SetAudioMixerComp(mixer); }

}  // namespace

void Kiv_AudioEventHandlerWrap::Register(lunex::LuaState& L) {
    using T = AudioEventHandler;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("GetMyAudioPlayerLuaTable", lunex::Fn<&T::GetMyAudioPlayerLuaTable>);
    L.AddFunction("SetMyAudioPlayerLuaTable", lunex::Fn<&T::SetMyAudioPlayerLuaTable>);
    L.AddFunction("AddAudioClipPlayFinishListener", lunex::Fn<&T::AddAudioClipPlayFinishListener>);
    L.AddFunction("WaitAudioClipPlayFinish", lunex::Fn<&T::WaitAudioClipPlayFinish>);
    L.AddFunction("WaitAudioClipIsPlayingOnEnable", lunex::Fn<&T::WaitAudioClipIsPlayingOnEnable>);
    L.AddFunction("StopWaitAudioClipIsPlayingOnEnable", lunex::Fn<&T::StopWaitAudioClipIsPlayingOnEnable>);
    // Lua looks up these two metamethods for == between two wrapped objects and for tostring().
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("audioPlayerLuaTableName", lunex::Getter<&TableName<T>>, lunex::Setter<&SetTableName<T>>);
    L.AddVariable("myAudioSource", lunex::Getter<&Source>, lunex::Setter<&SetSource>);
    L.CloseClass();
}

void Kiv_SonraAudioEventHandlerWrap::Register(lunex::LuaState& L) {
    using T = SonraAudioEventHandler;
    // The script base is engine::Component, not AudioEventHandler, so the finish listeners, the
    // wait functions and myAudioSource do not reach scripts through this class.
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("GetMyAudioPlayerLuaTable", lunex::Fn<&T::GetMyAudioPlayerLuaTable>);
    L.AddFunction("SetMyAudioPlayerLuaTable", lunex::Fn<&T::SetMyAudioPlayerLuaTable>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("audioPlayerLuaTableName", lunex::Getter<&TableName<T>>, lunex::Setter<&SetTableName<T>>);
    L.CloseClass();
}

void Kiv_AudioMixerContainerWrap::Register(lunex::LuaState& L) {
    using T = AudioMixerContainer;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("SetAudioMixer", lunex::Fn<&T::SetAudioMixer>);
    L.AddFunction("SetAudioSourceOutputAudioMixerGroup", lunex::Fn<&T::SetAudioSourceOutputAudioMixerGroup>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Assigning this variable runs SetAudioMixerComp, whereas the SetAudioMixer method above is
    // bound as a separate entry.
    L.AddVariable("audioMixerComp", lunex::Getter<&Mixer>, lunex::Setter<&SetMixer>);
    L.CloseClass();
}
