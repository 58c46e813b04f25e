/*
 * Adapts the skeletal-animation types to the script binder. Small free functions give each
 * middleware call a plain signature, and the Register functions put them into class tables through
 * the lunex templates, so a script call passes through template, adapter and middleware object in
 * that order. Nothing is stored here: data, clips, track entries and animation states travel as
 * shared pointers. Register opens a class but no module, so the caller must have opened the right
 * module first.
 */
#include "bindings/SkeltaWrap.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "lunex/Delegate.h"
#include "lunex/Wrap.h"
#include "middleware/skeletal/AnimationState.h"
#include "middleware/skeletal/SkeletonComponents.h"

namespace {

using namespace mw::skeletal;
using DataPtr = std::shared_ptr<SkeletonData>;

std::string EventDataName(EventData& d) { return d.Name(); }

// The result is a shared owner and not a borrowed pointer, so the data stays alive while the
// returned pointer is held, even if the event goes away.
std::shared_ptr<EventData> EventDataOf(Event& e) { return e.Data(); }
float EventTime(Event& e) { return e.Time(); }
// The optional keeps an event that has no text apart from one whose text is empty.
std::optional<std::string> EventString(Event& e) { return e.String(); }

std::string AnimationName(Animation& a) { return a.Name(); }
float AnimationDuration(Animation& a) { return a.Duration(); }
// A function pointer carries no default arguments, so each argument count needs its own function.
// A script's clip:AddEvent(0.5, "step") lands here, and clip:AddEvent(0.5, "step", "left") lands
// in AddEvent3.
void AddEvent2(Animation& a, float time, std::string name) { a.AddEvent(time, name); }
void AddEvent3(Animation& a, float time, std::string name, std::string text) { a.AddEvent(time, name, std::move(text)); }

std::string DataName(SkeletonData& d) { return d.Name(); }
// Hands back the clip, so that a script can key events on it straight away.
std::shared_ptr<Animation> AddAnimation(SkeletonData& d, std::string name, float duration) {
    return d.AddAnimation(name, duration);
}
std::shared_ptr<Animation> FindAnimation(SkeletonData& d, std::string name) { return d.FindAnimation(name); }
// The braces build the bounds in the order center, size. Both are Vector3, so swapped arguments
// would still compile and give a wrong box.
void SetDataBounds(SkeletonData& d, engine::Vector3 center, engine::Vector3 size) { d.SetBounds({center, size}); }

std::shared_ptr<Animation> EntryAnimation(TrackEntry& t) { return t.animation(); }
int EntryTrackIndex(TrackEntry& t) { return t.TrackIndex(); }
bool EntryLoop(TrackEntry& t) { return t.Loop(); }
void SetEntryLoop(TrackEntry& t, bool loop) { t.SetLoop(loop); }
float EntryTrackTime(TrackEntry& t) { return t.TrackTime(); }
float EntryTimeScale(TrackEntry& t) { return t.TimeScale(); }
void SetEntryTimeScale(TrackEntry& t, float scale) { t.SetTimeScale(scale); }
bool EntryIsComplete(TrackEntry& t) { return t.IsComplete(); }

// The returned entry is the handle to this one playback: its Loop and TimeScale are settings of
// their own, apart from the TimeScale of the whole state.
std::shared_ptr<TrackEntry> SetAnimation(AnimationState& s, int track, std::string name, bool loop) {
    return s.SetAnimation(track, name, loop);
}
std::shared_ptr<TrackEntry> GetCurrent(AnimationState& s, int track) { return s.GetCurrent(track); }
void ClearTrack(AnimationState& s, int track) { s.ClearTrack(track); }
void ClearTracks(AnimationState& s) { s.ClearTracks(); }
// Lets a script step the state by hand. The delta is passed on as given; no time scale is applied
// at this level.
void StateUpdate(AnimationState& s, float delta) { s.Update(delta); }
float StateTimeScale(AnimationState& s) { return s.TimeScale(); }
void SetStateTimeScale(AnimationState& s, float scale) { s.SetTimeScale(scale); }
DataPtr StateData(AnimationState& s) { return s.Data(); }

DataPtr RendererData(SkeletonRenderer& r) { return r.skeletonData(); }
// The pointer arrives by value and is moved on, which spares one change of the reference count.
void SetRendererData(SkeletonRenderer& r, DataPtr data) { r.SetSkeletonData(std::move(data)); }
// The renderer takes a list, while scripts hand over a single material: a material m becomes {m},
// and null becomes an empty list and not a list holding a null. The pointers are borrowed; no
// ownership is taken here.
void SetAtlasMaterial(SkeletonRenderer& r, engine::Material* m) {
    r.SetAtlasMaterials(m != nullptr ? std::vector<engine::Material*>{m} : std::vector<engine::Material*>{});
}
void LateUpdateMesh(SkeletonRenderer& r) { r.LateUpdateMesh(); }

// Serves two script names, AnimationState and state, which therefore read the same object.
std::shared_ptr<AnimationState> AnimationStateOf(SkeletonAnimation& a) { return a.AnimationState(); }
std::string AnimationNameOf(SkeletonAnimation& a) { return a.AnimationName(); }
void SetAnimationName(SkeletonAnimation& a, std::string name) { a.SetAnimationName(name); }
bool LoopOf(SkeletonAnimation& a) { return a.loop(); }
void SetLoop(SkeletonAnimation& a, bool loop) { a.SetLoop(loop); }
float AnimationTimeScale(SkeletonAnimation& a) { return a.timeScale(); }
void SetAnimationTimeScale(SkeletonAnimation& a, float scale) { a.SetTimeScale(scale); }

// The graphic is registered under MaskableGraphic and not under SkeletonRenderer, so it gets none
// of the renderer's script members and needs these adapters of its own.
std::shared_ptr<AnimationState> GraphicState(SkeletonGraphic& g) { return g.AnimationState(); }
DataPtr GraphicData(SkeletonGraphic& g) { return g.skeletonData(); }
void SetGraphicData(SkeletonGraphic& g, DataPtr data) { g.SetSkeletonData(std::move(data)); }
std::string StartingAnimation(SkeletonGraphic& g) { return g.startingAnimation(); }
void SetStartingAnimation(SkeletonGraphic& g, std::string name) { g.SetStartingAnimation(name); }
bool StartingLoop(SkeletonGraphic& g) { return g.startingLoop(); }
void SetStartingLoop(SkeletonGraphic& g, bool loop) { g.SetStartingLoop(loop); }
float GraphicTimeScale(SkeletonGraphic& g) { return g.timeScale(); }
void SetGraphicTimeScale(SkeletonGraphic& g, float scale) { g.SetTimeScale(scale); }

}  // namespace

void Skelta_EventDataWrap::Register(lunex::LuaState& L) {
    // The Add calls below name no class: they apply to the one opened here until CloseClass, so
    // the two calls must stay paired.
    L.OpenClass(EventData::StaticType(), &engine::Typed::StaticType());
    // No setter is given, so the name can be read but not assigned. The same holds wherever the
    // third argument is null.
    L.AddVariable("Name", lunex::Getter<&EventDataName>, nullptr);
    L.CloseClass();
}

// Every member is read-only and no constructor is registered: scripts read events here and key new
// ones with AddEvent on a clip.
void Skelta_EventWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Event::StaticType(), &engine::Typed::StaticType());
    L.AddVariable("Data", lunex::Getter<&EventDataOf>, nullptr);
    L.AddVariable("Time", lunex::Getter<&EventTime>, nullptr);
    L.AddVariable("String", lunex::Getter<&EventString>, nullptr);
    L.CloseClass();
}

void Skelta_AnimationWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Animation::StaticType(), &engine::Typed::StaticType());
    // The dispatcher chooses between the two functions by the script's arguments. The name stands
    // both as the table key and as a template argument, so a rename must change both.
    L.AddFunction("AddEvent", lunex::Overloads<Animation, "AddEvent", &AddEvent2, &AddEvent3>);
    L.AddVariable("Name", lunex::Getter<&AnimationName>, nullptr);
    // The duration is given once, in AddAnimation on the skeleton data, and has no setter here.
    L.AddVariable("Duration", lunex::Getter<&AnimationDuration>, nullptr);
    L.CloseClass();
}

void Skelta_SkeletonDataWrap::Register(lunex::LuaState& L) {
    using T = SkeletonData;
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    // The only constructor registered among these classes. It accepts no argument or a name:
    // SkeletonData.New() or SkeletonData.New("hero").
    L.AddFunction("New", lunex::Ctor<T, lunex::Args<>, lunex::Args<std::string>>);
    L.AddFunction("AddAnimation", lunex::Fn<&AddAnimation>);
    L.AddFunction("FindAnimation", lunex::Fn<&FindAnimation>);
    L.AddFunction("SetBounds", lunex::Fn<&SetDataBounds>);
    L.AddVariable("Name", lunex::Getter<&DataName>, nullptr);
    L.CloseClass();
}

void Skelta_TrackEntryWrap::Register(lunex::LuaState& L) {
    L.OpenClass(TrackEntry::StaticType(), &engine::Typed::StaticType());
    // Registered as a function, unlike the values below: a script writes entry:IsComplete() but
    // entry.Loop.
    L.AddFunction("IsComplete", lunex::Fn<&EntryIsComplete>);
    L.AddVariable("Animation", lunex::Getter<&EntryAnimation>, nullptr);
    L.AddVariable("TrackIndex", lunex::Getter<&EntryTrackIndex>, nullptr);
    L.AddVariable("Loop", lunex::Getter<&EntryLoop>, lunex::Setter<&SetEntryLoop>);
    // Read-only, so a script can change how fast the track runs through TimeScale but cannot jump
    // to a position here.
    L.AddVariable("TrackTime", lunex::Getter<&EntryTrackTime>, nullptr);
    L.AddVariable("TimeScale", lunex::Getter<&EntryTimeScale>, lunex::Setter<&SetEntryTimeScale>);
    L.CloseClass();
}

// No constructor is registered; scripts obtain a state from the AnimationState variable of the
// scene component or of the graphic.
void Skelta_AnimationStateWrap::Register(lunex::LuaState& L) {
    using T = AnimationState;
    L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("SetAnimation", lunex::Fn<&SetAnimation>);
    L.AddFunction("GetCurrent", lunex::Fn<&GetCurrent>);
    L.AddFunction("ClearTrack", lunex::Fn<&ClearTrack>);
    L.AddFunction("ClearTracks", lunex::Fn<&ClearTracks>);
    L.AddFunction("Update", lunex::Fn<&StateUpdate>);
    L.AddVariable("Data", lunex::Getter<&StateData>, nullptr);
    L.AddVariable("TimeScale", lunex::Getter<&StateTimeScale>, lunex::Setter<&SetStateTimeScale>);
    // Both accessors are needed, since a script's state.Start = state.Start + f first reads the
    // event and then assigns the result back.
    L.AddVariable("Start", lunex::EventGetter<&T::onStart, "Start">, lunex::EventSetter<&T::onStart, "Start">);
    L.AddVariable("Complete", lunex::EventGetter<&T::onComplete, "Complete">,
                  lunex::EventSetter<&T::onComplete, "Complete">);
    L.AddVariable("Event", lunex::EventGetter<&T::onEvent, "Event">, lunex::EventSetter<&T::onEvent, "Event">);
    L.CloseClass();
}

void Skelta_Runtime_SkeletonRendererWrap::Register(lunex::LuaState& L) {
    using T = SkeletonRenderer;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("SetAtlasMaterial", lunex::Fn<&SetAtlasMaterial>);
    L.AddFunction("LateUpdateMesh", lunex::Fn<&LateUpdateMesh>);
    // Lua consults __eq only when two distinct objects are compared, so this decides whether two
    // script values that stand for components are equal.
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddVariable("skeletonData", lunex::Getter<&RendererData>, lunex::Setter<&SetRendererData>);
    L.AddVariable("OnRebuild", lunex::EventGetter<&T::OnRebuild, "OnRebuild">,
                  lunex::EventSetter<&T::OnRebuild, "OnRebuild">);
    L.CloseClass();
}

void Skelta_Runtime_SkeletonAnimationWrap::Register(lunex::LuaState& L) {
    using T = SkeletonAnimation;
    // With the renderer as the base, skeletonData, SetAtlasMaterial and OnRebuild are not repeated
    // here.
    L.OpenClass(T::StaticType(), &SkeletonRenderer::StaticType());
    L.AddVariable("AnimationState", lunex::Getter<&AnimationStateOf>, nullptr);
    // A second name for the same getter. The graphic below has no such alias, so a script that
    // handles both kinds must use AnimationState.
    L.AddVariable("state", lunex::Getter<&AnimationStateOf>, nullptr);
    L.AddVariable("AnimationName", lunex::Getter<&AnimationNameOf>, lunex::Setter<&SetAnimationName>);
    L.AddVariable("loop", lunex::Getter<&LoopOf>, lunex::Setter<&SetLoop>);
    L.AddVariable("timeScale", lunex::Getter<&AnimationTimeScale>, lunex::Setter<&SetAnimationTimeScale>);
    L.AddVariable("UpdateLocal", lunex::EventGetter<&T::UpdateLocal, "UpdateLocal">,
                  lunex::EventSetter<&T::UpdateLocal, "UpdateLocal">);
    L.CloseClass();
}

void Skelta_Runtime_SkeletonGraphicWrap::Register(lunex::LuaState& L) {
    L.OpenClass(SkeletonGraphic::StaticType(), &engine::MaskableGraphic::StaticType());
    L.AddVariable("AnimationState", lunex::Getter<&GraphicState>, nullptr);
    L.AddVariable("skeletonData", lunex::Getter<&GraphicData>, lunex::Setter<&SetGraphicData>);
    // The counterparts on the scene component are called AnimationName and loop, so scripts cannot
    // treat the two kinds alike for these settings.
    L.AddVariable("startingAnimation", lunex::Getter<&StartingAnimation>, lunex::Setter<&SetStartingAnimation>);
    L.AddVariable("startingLoop", lunex::Getter<&StartingLoop>, lunex::Setter<&SetStartingLoop>);
    L.AddVariable("timeScale", lunex::Getter<&GraphicTimeScale>, lunex::Setter<&SetGraphicTimeScale>);
    L.CloseClass();
}
