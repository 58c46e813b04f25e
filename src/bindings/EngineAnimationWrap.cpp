/*
 * Exposes animation events, clips, the Animation component and particle systems to scripts. Most
 * of the free functions exist to give one engine overload a name of its own, or to turn engine
 * types such as Ref and MainModule into something the binding templates can take. The Register
 * functions then tie these adapters, and engine members that need no adapter, to script names
 * between an open and a close call. Scripts create events and clips with New and join them with
 * AddEvent, while Animation and ParticleSystem have no New here.
 */
#include "bindings/EngineAnimationWrap.h"

#include <memory>
#include <string>

#include "bindings/WrapHelpers.h"
#include "engine/AssetStore.h"
#include "lunex/Wrap.h"

namespace {

using namespace engine;
using bindings::CommonObject;

// --- AnimationEvent ------------------------------------------------------------------------------

std::shared_ptr<AnimationEvent> NewEvent() { return std::make_shared<AnimationEvent>(); }
// The field is a Ref, so reading gives the raw pointer behind it and writing wraps the script's
// pointer in a new Ref.
Object* EventObject(AnimationEvent& e) { return e.objectReferenceParameter.Get(); }
void SetEventObject(AnimationEvent& e, Object* o) { e.objectReferenceParameter = Ref<Object>(o); }

// --- AnimationClip -------------------------------------------------------------------------------

AnimationClip* NewClip(const std::string& name, float length, bool loop) {
    // The store takes over the clip through the unique_ptr, and the script gets only a raw
    // pointer, so the clip's lifetime is not tied to the script value.
    return AssetStore::Add(std::make_unique<AnimationClip>(name, length, loop)).Get();
}
void AddEvent(AnimationClip& c, const std::shared_ptr<AnimationEvent>& e) {
    // A nil event is dropped silently, so eventCount stays as it was and the script sees no error.
    if (e) c.AddEvent(*e);
}
int EventCount(AnimationClip& c) { return static_cast<int>(c.events().size()); }

// --- Animation -----------------------------------------------------------------------------------

bool PlayDefault(Animation& a) { return a.Play(); }
// Animation::Play is overloaded, and a template argument needs one definite function; PlayDefault
// and PlayNamed each pick one form.
bool PlayNamed(Animation& a, const std::string& name) { return a.Play(name); }
bool IsPlayingNamed(Animation& a, const std::string& name) { return a.IsPlaying(name); }
void AddClip1(Animation& a, AnimationClip* clip) { a.AddClip(clip); }
// Adds the clip under a name chosen by the caller, where AddClip1 leaves the naming to the engine.
// Neither form tests the clip for null before passing it on.
void AddClip2(Animation& a, AnimationClip* clip, const std::string& name) { a.AddClip(clip, name); }
void SetDefaultClip(Animation& a, AnimationClip* clip) { a.SetClip(clip); }

// --- ParticleSystem ------------------------------------------------------------------------------

void Play0(ParticleSystem& p) { p.Play(); }
// The forms ending in 0 leave the children argument to the engine's default, and those ending in 1
// pass the script's choice. Keeping both means the default is not repeated here.
void Play1(ParticleSystem& p, bool children) { p.Play(children); }
void Pause0(ParticleSystem& p) { p.Pause(); }
void Pause1(ParticleSystem& p, bool children) { p.Pause(children); }
void Stop0(ParticleSystem& p) { p.Stop(); }
void Stop1(ParticleSystem& p, bool children) { p.Stop(children); }
// The module is returned by value, so each read of main hands the script a record of its own, on
// which the accessors below then work.
ParticleSystem::MainModule Main(ParticleSystem& p) { return p.main(); }
float SimulationSpeed(ParticleSystem::MainModule& m) { return m.simulationSpeed(); }
void SetSimulationSpeed(ParticleSystem::MainModule& m, float v) { m.SetSimulationSpeed(v); }
bool PlayOnAwake(ParticleSystem::MainModule& m) { return m.playOnAwake(); }
void SetPlayOnAwake(ParticleSystem::MainModule& m, bool v) { m.SetPlayOnAwake(v); }

}  // namespace

void Engine_AnimationEventWrap::Register(lunex::LuaState& L) {
    using E = AnimationEvent;
    // Events derive from Typed and not from Object, so they are held by shared_ptr instead of
    // going through the asset store as clips do.
    L.OpenClass(E::StaticType(), &Typed::StaticType());
    L.AddFunction("New", lunex::Fn<&NewEvent>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("functionName", lunex::Getter<&E::functionName>, lunex::Setter<&E::functionName>);
    L.AddVariable("time", lunex::Getter<&E::time>, lunex::Setter<&E::time>);
    L.AddVariable("stringParameter", lunex::Getter<&E::stringParameter>, lunex::Setter<&E::stringParameter>);
    L.AddVariable("floatParameter", lunex::Getter<&E::floatParameter>, lunex::Setter<&E::floatParameter>);
    L.AddVariable("intParameter", lunex::Getter<&E::intParameter>, lunex::Setter<&E::intParameter>);
    // Goes through the two adapters because the field is a Ref, while the other fields are bound
    // directly by member pointer.
    L.AddVariable("objectReferenceParameter", lunex::Getter<&EventObject>, lunex::Setter<&SetEventObject>);
    L.CloseClass();
}

void Engine_AnimationClipWrap::Register(lunex::LuaState& L) {
    using C = AnimationClip;
    L.OpenClass(C::StaticType(), &Object::StaticType());
    L.AddFunction("New", lunex::Fn<&NewClip>);
    L.AddFunction("AddEvent", lunex::Fn<&AddEvent>);
    CommonObject(L);
    L.AddVariable("length", lunex::Getter<&C::length>, lunex::Setter<&C::SetLength>);
    // Read-only, as the null setter shows; the count changes through AddEvent.
    L.AddVariable("eventCount", lunex::Getter<&EventCount>, nullptr);
    L.CloseClass();
}

void Engine_AnimationWrap::Register(lunex::LuaState& L) {
    using A = Animation;
    L.OpenClass(A::StaticType(), &Component::StaticType());
    // Both candidates share one script name and differ in their arguments: Play() reaches
    // PlayDefault and Play("run") reaches PlayNamed.
    L.AddFunction("Play", lunex::Overloads<A, "Play", &PlayDefault, &PlayNamed>);
    L.AddFunction("Stop", lunex::Fn<&A::Stop>);
    L.AddFunction("IsPlaying", lunex::Fn<&IsPlayingNamed>);
    L.AddFunction("AddClip", lunex::Overloads<A, "AddClip", &AddClip1, &AddClip2>);
    L.AddFunction("GetClipCount", lunex::Fn<&A::GetClipCount>);
    CommonObject(L);
    // The getter is the engine's own member, but the setter goes through SetDefaultClip, which
    // calls SetClip.
    L.AddVariable("clip", lunex::Getter<&A::clip>, lunex::Setter<&SetDefaultClip>);
    L.AddVariable("playAutomatically", lunex::Getter<&A::playAutomatically>, lunex::Setter<&A::SetPlayAutomatically>);
    L.AddVariable("isPlaying", lunex::Getter<&A::isPlaying>, nullptr);
    L.CloseClass();
}

void Engine_ParticleSystemWrap::Register(lunex::LuaState& L) {
    using P = ParticleSystem;
    L.OpenClass(P::StaticType(), &Component::StaticType());
    L.AddFunction("Play", lunex::Overloads<P, "Play", &Play0, &Play1>);
    L.AddFunction("Pause", lunex::Overloads<P, "Pause", &Pause0, &Pause1>);
    L.AddFunction("Stop", lunex::Overloads<P, "Stop", &Stop0, &Stop1>);
    CommonObject(L);
    // There is no setter for main itself; scripts change the settings through the record's own
    // variables.
    L.AddVariable("main", lunex::Getter<&Main>, nullptr);
    L.AddVariable("isPlaying", lunex::Getter<&P::isPlaying>, nullptr);
    L.AddVariable("isPaused", lunex::Getter<&P::isPaused>, nullptr);
    L.AddVariable("isStopped", lunex::Getter<&P::isStopped>, nullptr);
    L.AddVariable("time", lunex::Getter<&P::time>, nullptr);
    L.CloseClass();
}

void Engine_ParticleSystem_MainModuleWrap::Register(lunex::LuaState& L) {
    using M = ParticleSystem::MainModule;
    // MainModule is declared as a record by LUNEX_RECORD in the header, so its type comes from
    // RecordInfo and not from a StaticType of its own.
    L.OpenClass(lunex::RecordInfo<M>::Type());
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("simulationSpeed", lunex::Getter<&SimulationSpeed>, lunex::Setter<&SetSimulationSpeed>);
    L.AddVariable("playOnAwake", lunex::Getter<&PlayOnAwake>, lunex::Setter<&SetPlayOnAwake>);
    L.CloseClass();
}
