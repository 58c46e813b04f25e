/*
 * Publishes the engine's audio and video classes, and the enums they use, to Lua scripts. Each
 * Register opens a class, enum or static library on the LuaState, adds entries to whatever is open
 * and closes it again, so entries must stay between the two calls. Engine members are mostly bound
 * directly through lunex templates; small free functions step in where a frame number or an
 * argument list needs another shape. No state is kept here: reads and writes from a script go on
 * to the engine.
 */
#include "bindings/EngineMediaWrap.h"

#include <string>
#include <vector>

#include "engine/AudioMixer.h"
#include "engine/AudioSource.h"
#include "engine/VideoPlayer.h"
#include "lunex/ValueTypes.h"
#include "lunex/Wrap.h"

namespace {

using engine::AudioMixer;
using engine::AudioMixerGroup;
using engine::AudioSource;
using engine::VideoClip;
using engine::VideoPlayer;

// Frames reach scripts as plain numbers (-1 for none).
double Frame(VideoPlayer& self) { return static_cast<double>(self.frame()); }
// Takes a double because scripts see frames as plain numbers, and converts it to a 64-bit integer
// before handing it on. The conversion goes through TruncateNumber, since a bare C++ cast from
// double is undefined for NaN or for a value outside the integer's range.
void SetFrame(VideoPlayer& self, double frame) { self.SetFrame(lunex::detail::TruncateNumber<std::int64_t>(frame)); }
// A double holds integers exactly up to 2^53, so neighbouring counts could only merge above that.
double FrameCount(VideoPlayer& self) { return static_cast<double>(self.frameCount()); }
double ClipFrameCount(VideoClip& self) { return static_cast<double>(self.frameCount()); }

// Pins the call down to one signature of three parameters, so that its address can be a template
// argument of lunex::Fn. Default arguments are not part of a function pointer's type, so any the
// engine's Play might have would not reach the binding.
void PlayMovie(const std::string& path, engine::Color background, engine::FullScreenMovieControlMode mode) {
    engine::FullScreenMovie::Play(path, background, mode);
}

}  // namespace

void Engine_AudioSourceWrap::Register(lunex::LuaState& L) {
    using T = AudioSource;
    // The second argument is the base type, passed by address. The members below are named by
    // address too, so a changed engine signature is picked up when this is recompiled, while
    // adding an overload of, say, Play would make &T::Play ambiguous.
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Play", lunex::Fn<&T::Play>);
    L.AddFunction("Stop", lunex::Fn<&T::Stop>);
    L.AddFunction("Pause", lunex::Fn<&T::Pause>);
    L.AddFunction("UnPause", lunex::Fn<&T::UnPause>);
    // Lua itself looks up __eq for == and __tostring for tostring(), so these two spellings are
    // fixed.
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("clip", lunex::Getter<&T::clip>, lunex::Setter<&T::SetClip>);
    L.AddVariable("loop", lunex::Getter<&T::loop>, lunex::Setter<&T::SetLoop>);
    L.AddVariable("volume", lunex::Getter<&T::volume>, lunex::Setter<&T::SetVolume>);
    L.AddVariable("mute", lunex::Getter<&T::mute>, lunex::Setter<&T::SetMute>);
    L.AddVariable("playOnAwake", lunex::Getter<&T::playOnAwake>, lunex::Setter<&T::SetPlayOnAwake>);
    L.AddVariable("outputAudioMixerGroup", lunex::Getter<&T::outputAudioMixerGroup>,
                  lunex::Setter<&T::SetOutputAudioMixerGroup>);
    // A null setter leaves the variable without a write path; scripts influence playback through
    // the functions registered above.
    L.AddVariable("isPlaying", lunex::Getter<&T::isPlaying>, nullptr);
    L.AddVariable("time", lunex::Getter<&T::time>, lunex::Setter<&T::SetTime>);
    L.AddVariable("timeSamples", lunex::Getter<&T::timeSamples>, lunex::Setter<&T::SetTimeSamples>);
    L.CloseClass();
}

void Engine_FullScreenMovieWrap::Register(lunex::LuaState& L) {
    // Opened by a bare name, with neither a type nor a base, and therefore paired with
    // CloseStaticLibrary instead of CloseClass.
    L.OpenStaticLibrary("FullScreenMovie");
    L.AddFunction("Play", lunex::Fn<&PlayMovie>);
    L.CloseStaticLibrary();
}

void Engine_FullScreenMovieControlModeWrap::Register(lunex::LuaState& L) {
    using E = engine::FullScreenMovieControlMode;
    // The type information belongs to the LUNEX_ENUM line in the header, which also holds the full
    // script name. Below, renaming an enumerator in the engine stops the build, but the string
    // beside it is independent and has to be kept in step by hand.
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("Full", lunex::EnumValue<E::Full>, nullptr);
    L.AddVariable("Minimal", lunex::EnumValue<E::Minimal>, nullptr);
    L.AddVariable("CancelOnInput", lunex::EnumValue<E::CancelOnInput>, nullptr);
    L.AddVariable("Hidden", lunex::EnumValue<E::Hidden>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    // Runs once the enum is closed; the other enum wrappers here keep the same sequence. A new
    // enum needs its LUNEX_ENUM line as well as these steps.
    lunex::RegisterEnumTraits<E>();
}

void Engine_Audio_AudioMixerWrap::Register(lunex::LuaState& L) {
    using T = AudioMixer;
    // The base is Object, not Component as for the audio source and the video player.
    L.OpenClass(T::StaticType(), &engine::Object::StaticType());
    L.AddFunction("FindMatchingGroups", lunex::Fn<&T::FindMatchingGroups>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Engine_Audio_AudioMixerGroupWrap::Register(lunex::LuaState& L) {
    using T = AudioMixerGroup;
    L.OpenClass(T::StaticType(), &engine::Object::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // A script can ask a group for its mixer, but nothing registered here lets it assign another
    // one.
    L.AddVariable("audioMixer", lunex::Getter<&T::audioMixer>, nullptr);
    L.CloseClass();
}

void Engine_Video_VideoPlayerWrap::Register(lunex::LuaState& L) {
    using T = VideoPlayer;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Prepare", lunex::Fn<&T::Prepare>);
    L.AddFunction("Play", lunex::Fn<&T::Play>);
    L.AddFunction("Pause", lunex::Fn<&T::Pause>);
    L.AddFunction("Stop", lunex::Fn<&T::Stop>);
    L.AddFunction("EnableAudioTrack", lunex::Fn<&T::EnableAudioTrack>);
    L.AddFunction("IsAudioTrackEnabled", lunex::Fn<&T::IsAudioTrackEnabled>);
    L.AddFunction("SetTargetAudioSource", lunex::Fn<&T::SetTargetAudioSource>);
    L.AddFunction("GetTargetAudioSource", lunex::Fn<&T::GetTargetAudioSource>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("playOnAwake", lunex::Getter<&T::playOnAwake>, lunex::Setter<&T::SetPlayOnAwake>);
    L.AddVariable("renderMode", lunex::Getter<&T::renderMode>, lunex::Setter<&T::SetRenderMode>);
    L.AddVariable("targetCamera", lunex::Getter<&T::targetCamera>, lunex::Setter<&T::SetTargetCamera>);
    L.AddVariable("aspectRatio", lunex::Getter<&T::aspectRatio>, lunex::Setter<&T::SetAspectRatio>);
    L.AddVariable("source", lunex::Getter<&T::source>, lunex::Setter<&T::SetSource>);
    L.AddVariable("url", lunex::Getter<&T::url>, lunex::Setter<&T::SetUrl>);
    L.AddVariable("clip", lunex::Getter<&T::clip>, lunex::Setter<&T::SetClip>);
    L.AddVariable("audioOutputMode", lunex::Getter<&T::audioOutputMode>, lunex::Setter<&T::SetAudioOutputMode>);
    L.AddVariable("controlledAudioTrackCount", lunex::Getter<&T::controlledAudioTrackCount>,
                  lunex::Setter<&T::SetControlledAudioTrackCount>);
    L.AddVariable("isLooping", lunex::Getter<&T::isLooping>, lunex::Setter<&T::SetLooping>);
    L.AddVariable("isPrepared", lunex::Getter<&T::isPrepared>, nullptr);
    L.AddVariable("isPlaying", lunex::Getter<&T::isPlaying>, nullptr);
    L.AddVariable("isPaused", lunex::Getter<&T::isPaused>, nullptr);
    // Bound through the free functions at the top, which take the player as first parameter and so
    // stand in for member functions. Binding the engine's members directly would bypass the
    // conversion to and from double.
    L.AddVariable("frame", lunex::Getter<&Frame>, lunex::Setter<&SetFrame>);
    L.AddVariable("frameCount", lunex::Getter<&FrameCount>, nullptr);
    L.AddVariable("frameRate", lunex::Getter<&T::frameRate>, nullptr);
    L.AddVariable("time", lunex::Getter<&T::time>, lunex::Setter<&T::SetTime>);
    L.AddVariable("length", lunex::Getter<&T::length>, nullptr);
    L.CloseClass();
}

void Engine_Video_VideoClipWrap::Register(lunex::LuaState& L) {
    using T = VideoClip;
    L.OpenClass(T::StaticType(), &engine::Object::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Uses its own helper because FrameCount above accepts a VideoPlayer, not a clip. None of the
    // clip's variables has a setter.
    L.AddVariable("frameCount", lunex::Getter<&ClipFrameCount>, nullptr);
    L.AddVariable("frameRate", lunex::Getter<&T::frameRate>, nullptr);
    L.AddVariable("length", lunex::Getter<&T::length>, nullptr);
    L.CloseClass();
}

void Engine_Video_VideoRenderModeWrap::Register(lunex::LuaState& L) {
    using E = engine::VideoRenderMode;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("CameraFarPlane", lunex::EnumValue<E::CameraFarPlane>, nullptr);
    L.AddVariable("CameraNearPlane", lunex::EnumValue<E::CameraNearPlane>, nullptr);
    L.AddVariable("RenderTexture", lunex::EnumValue<E::RenderTexture>, nullptr);
    L.AddVariable("MaterialOverride", lunex::EnumValue<E::MaterialOverride>, nullptr);
    L.AddVariable("APIOnly", lunex::EnumValue<E::APIOnly>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Engine_Video_VideoSourceWrap::Register(lunex::LuaState& L) {
    using E = engine::VideoSource;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    // An enumerator, not the class VideoClip that the using declaration at the top brings in; the
    // E:: qualifier keeps the two apart.
    L.AddVariable("VideoClip", lunex::EnumValue<E::VideoClip>, nullptr);
    L.AddVariable("Url", lunex::EnumValue<E::Url>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Engine_Video_VideoAspectRatioWrap::Register(lunex::LuaState& L) {
    using E = engine::VideoAspectRatio;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("NoScaling", lunex::EnumValue<E::NoScaling>, nullptr);
    L.AddVariable("FitVertically", lunex::EnumValue<E::FitVertically>, nullptr);
    L.AddVariable("FitHorizontally", lunex::EnumValue<E::FitHorizontally>, nullptr);
    L.AddVariable("FitInside", lunex::EnumValue<E::FitInside>, nullptr);
    L.AddVariable("FitOutside", lunex::EnumValue<E::FitOutside>, nullptr);
    L.AddVariable("Stretch", lunex::EnumValue<E::Stretch>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}

void Engine_Video_VideoAudioOutputModeWrap::Register(lunex::LuaState& L) {
    using E = engine::VideoAudioOutputMode;
    L.OpenEnum(lunex::EnumInfo<E>::Type());
    L.AddVariable("None", lunex::EnumValue<E::None>, nullptr);
    // Again an enumerator that shares its name with an imported class, so it needs the E::
    // qualifier.
    L.AddVariable("AudioSource", lunex::EnumValue<E::AudioSource>, nullptr);
    L.AddVariable("Direct", lunex::EnumValue<E::Direct>, nullptr);
    L.AddVariable("APIOnly", lunex::EnumValue<E::APIOnly>, nullptr);
    L.AddFunction("IntToEnum", lunex::IntToEnum<E>);
    L.CloseEnum();
    lunex::RegisterEnumTraits<E>();
}
