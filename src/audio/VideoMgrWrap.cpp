/*
 * Makes the video manager callable from scripts. Methods with optional arguments get one free
 * function per argument count, grouped under a single script name, and whatever the script leaves
 * out takes the default declared in the C++ header. Player state is offered as variables with a
 * getter alone, so playback is changed through the methods.
 */
#include "audio/VideoMgrWrap.h"

#include "audio/SingletonBaseWrap.h"
#include "lunex/Wrap.h"

namespace {

using T = VideoMgr;
using Fn = lunex::LuaFunctionPtr;
using Table = lunex::LuaTablePtr;
using S = const std::string&;

VideoMgr* Get(engine::SceneObject* go) { return VideoMgr::Get(go); }

// Handler and table arrive by value and are moved on, which saves another copy of each reference.
void Preload2(T& self, S path, S url) { self.Preload(path, url); }
void Preload3(T& self, S path, S url, Fn fn) { self.Preload(path, url, std::move(fn)); }
void Preload4(T& self, S path, S url, Fn fn, Table t) { self.Preload(path, url, std::move(fn), std::move(t)); }

// Play2 leaves looping off and the mask on; a script that wants to drop the mask has to pass all
// six arguments, counting neither the manager nor any default.
void Play2(T& self, S path, S url) { self.Play(path, url); }
void Play3(T& self, S path, S url, bool loop) { self.Play(path, url, loop); }
void Play4(T& self, S path, S url, bool loop, Fn fn) { self.Play(path, url, loop, std::move(fn)); }
void Play5(T& self, S path, S url, bool loop, Fn fn, Table t) { self.Play(path, url, loop, std::move(fn), std::move(t)); }
void Play6(T& self, S path, S url, bool loop, Fn fn, Table t, bool mask) {
    self.Play(path, url, loop, std::move(fn), std::move(t), mask);
}

// The shorter forms leave the control mode at 3, the header's default; Legacy6 passes the script's
// number on.
void Legacy2(T& self, S path, S url) { self.PlayLegacy(path, url); }
void Legacy3(T& self, S path, S url, bool loop) { self.PlayLegacy(path, url, loop); }
void Legacy4(T& self, S path, S url, bool loop, Fn fn) { self.PlayLegacy(path, url, loop, std::move(fn)); }
void Legacy5(T& self, S path, S url, bool loop, Fn fn, Table t) { self.PlayLegacy(path, url, loop, std::move(fn), std::move(t)); }
void Legacy6(T& self, S path, S url, bool loop, Fn fn, Table t, int mode) {
    self.PlayLegacy(path, url, loop, std::move(fn), std::move(t), mode);
}

bool IsPrepare(T& self) { return self.IsPrepare(); }
bool IsPlaying(T& self) { return self.IsPlaying(); }
// Reads the manager's current reference, so after another Init the script gets the newer player.
engine::VideoPlayer* Player(T& self) { return self.videoPlayer(); }
engine::AudioSource* Source(T& self) { return self.audioSource(); }

}  // namespace

// The base type is named when the class is opened, which ties it to the singleton class registered
// separately below.
void VideoMgrWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Framework::SingletonScenelet<T>::StaticType());
    L.AddFunction("Get", lunex::Fn<&Get>);
    L.AddFunction("Init", lunex::Fn<&T::Init>);
    L.AddFunction("Preload", lunex::Overloads<T, "Preload", &Preload2, &Preload3, &Preload4>);
    // The order follows the argument count, from path and URL alone up to the full list.
    L.AddFunction("Play", lunex::Overloads<T, "Play", &Play2, &Play3, &Play4, &Play5, &Play6>);
    L.AddFunction("PlayLegacy", lunex::Overloads<T, "PlayLegacy", &Legacy2, &Legacy3, &Legacy4, &Legacy5, &Legacy6>);
    L.AddFunction("GetVideoUrl", lunex::Fn<&T::GetVideoUrl>);
    L.AddFunction("Stop", lunex::Fn<&T::Stop>);
    L.AddFunction("Pause", lunex::Fn<&T::Pause>);
    L.AddFunction("Resume", lunex::Fn<&T::Resume>);
    L.AddFunction("SeekToTime", lunex::Fn<&T::SeekToTime>);
    L.AddFunction("GetTotalTime", lunex::Fn<&T::GetTotalTime>);
    L.AddFunction("GetTime", lunex::Fn<&T::GetTime>);
    // Lua compares userdata by identity unless __eq is given, so two script values for one object
    // could otherwise differ.
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("IsPrepare", lunex::Getter<&IsPrepare>, nullptr);
    L.AddVariable("IsPlaying", lunex::Getter<&IsPlaying>, nullptr);
    L.AddVariable("videoPlayer", lunex::Getter<&Player>, nullptr);
    L.AddVariable("audioSource", lunex::Getter<&Source>, nullptr);
    L.CloseClass();
}

// Delegates to the registration template for single-instance components, with VideoMgr as its
// type.
void Framework_SingletonScenelet_VideoMgrWrap::Register(lunex::LuaState& L) { Framework::SingletonSceneletBase<T>::Register(L); }
