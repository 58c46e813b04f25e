/*
 * Exposes the portrait character to scripts as a class. The free functions in front take the
 * component as their first argument and adapt pointers, lists and optional arguments to its
 * methods and fields; Register then binds each of them to a script name. Most only pass their
 * arguments on, so the behaviour lies in the component. The exceptions are the list and file
 * accessors, which convert to and from the component's references, and the dragMgr setter, which
 * rejects nil.
 */
#include "presentation/LayraCharacterComponentWrap.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lunex/Wrap.h"
#include "presentation/LayraCharacterComponent.h"

namespace {

using Kiv::LayraCharacterComponent;
using engine::Camera;
using engine::TextAsset;
using engine::Texture;
using TargetPointPtr = std::shared_ptr<mw::portrait::TargetPoint>;

// These functions share their names with the methods they call. The explicit self is what gives a
// binding a plain function to take the address of.
void AddMotionFiles(LayraCharacterComponent& self, const std::string& name, TextAsset* file) {
    self.AddMotionFiles(name, file);
}
void AddExpressionFiles(LayraCharacterComponent& self, const std::string& name, TextAsset* file) {
    self.AddExpressionFiles(name, file);
}
// The list is a temporary of this call; the component makes its own references from the pointers.
void ChangeCloth(LayraCharacterComponent& self, TextAsset* moc, std::vector<Texture*> textures) {
    self.ChangeCloth(moc, textures);
}
// A second table is not taken over while the first is still set, so a script should keep its state
// in the table it passed first.
void SetTable(LayraCharacterComponent& self, lunex::LuaTablePtr t) { self.SetAnimationLuaTable(std::move(t)); }
void SetMotionCallback(LayraCharacterComponent& self, lunex::LuaFunctionPtr f) {
    self.SetAnimationMotionCallback(std::move(f));
}
void SetExpressionCallback(LayraCharacterComponent& self, lunex::LuaFunctionPtr f) {
    self.SetAnimationExpressionCallback(std::move(f));
}
// A default argument is not part of a function's type, so each argument count needs its own
// function. This one leaves out the fall-back and so gets the idle motion.
void PlayMotion2(LayraCharacterComponent& self, const std::string& name, int loops) { self.PlayMotion(name, loops); }
void PlayMotion3(LayraCharacterComponent& self, const std::string& name, int loops, const std::string& fallBack) {
    self.PlayMotion(name, loops, fallBack);
}
void SetTalkData(LayraCharacterComponent& self, engine::AudioSource* source) { self.SetTalkData(source); }
void EnableSonraTalk(LayraCharacterComponent& self, bool on) { self.EnableSonraTalk(on); }
// One function per argument count again. Times that are left out arrive as 0, which the component
// reads as keep the present setting.
void PlayExpression1(LayraCharacterComponent& self, const std::string& name) { self.PlayExpression(name); }
void PlayExpression2(LayraCharacterComponent& self, const std::string& name, float hold) {
    self.PlayExpression(name, hold);
}
void PlayExpression3(LayraCharacterComponent& self, const std::string& name, float hold, float fadeIn) {
    self.PlayExpression(name, hold, fadeIn);
}
void PlayExpression4(LayraCharacterComponent& self, const std::string& name, float hold, float fadeIn, float fadeOut) {
    self.PlayExpression(name, hold, fadeIn, fadeOut);
}
void ChangeColor(LayraCharacterComponent& self, float r, float g, float b) { self.ChangeColor(r, g, b); }
void SetDragPoint(LayraCharacterComponent& self, float x, float y) { self.SetDragPoint(x, y); }
void FastDragStatus(LayraCharacterComponent& self) { self.FastDragStatus(); }
void EndDragStatus(LayraCharacterComponent& self) { self.EndDragStatus(); }
void LookAt(LayraCharacterComponent& self, float x, float y) { self.LookAt(x, y); }
void SetFakeTalkVal(LayraCharacterComponent& self, float v) { self.SetFakeTalkVal(v); }
void SetSomeParam(LayraCharacterComponent& self, const std::string& key, float v) { self.SetSomeParam(key, v); }
// Scripts call this after changing the model, texture or physics files, since those are read only
// while loading.
void Init(LayraCharacterComponent& self) { self.Init(); }
void Dispose(LayraCharacterComponent& self) { self.Dispose(); }

// Gives out the plain pointer behind the component's reference.
TextAsset* GetPhysics(LayraCharacterComponent& self) { return self.physicsFile.Get(); }
// Only stores the reference; the running physics stays until the next Init loads the new file.
void SetPhysics(LayraCharacterComponent& self, TextAsset* a) { self.physicsFile = engine::Ref<TextAsset>(a); }
TextAsset* GetMoc(LayraCharacterComponent& self) { return self.mocFile.Get(); }
void SetMoc(LayraCharacterComponent& self, TextAsset* a) { self.mocFile = engine::Ref<TextAsset>(a); }
// Builds a new list on each read, so adding to the result does not change the component. A script
// has to assign the whole list back.
std::vector<Texture*> GetTextures(LayraCharacterComponent& self) {
    std::vector<Texture*> out;
    for (const auto& t : self.textureFiles) out.push_back(t.Get());
    return out;
}
// Replaces the whole list. Unlike ChangeCloth, an empty list is taken literally here and leaves
// the next Init without textures, so it loads no model.
void SetTextures(LayraCharacterComponent& self, std::vector<Texture*> textures) {
    self.textureFiles.clear();
    for (Texture* t : textures) self.textureFiles.emplace_back(t);
}
lunex::LuaTablePtr GetQueryTable(LayraCharacterComponent& self) { return self.getSonraIsPlayingLuaTable; }
// Works only together with the query function; with either one missing the speech query is
// skipped.
void SetQueryTable(LayraCharacterComponent& self, lunex::LuaTablePtr t) { self.getSonraIsPlayingLuaTable = std::move(t); }
lunex::LuaFunctionPtr GetQuery(LayraCharacterComponent& self) { return self.getSonraIsPlayingLuaFunction; }
void SetQuery(LayraCharacterComponent& self, lunex::LuaFunctionPtr f) { self.getSonraIsPlayingLuaFunction = std::move(f); }
// Hands out shared ownership, so the point stays alive as long as a script or another character
// holds it.
TargetPointPtr GetDragMgr(LayraCharacterComponent& self) { return self.dragMgr; }
void SetDragMgr(LayraCharacterComponent& self, TargetPointPtr point) {
    // Every drag and look-at step moves this point: without one they would have nothing to move.
    if (!point) throw std::invalid_argument("Kiv.LayraCharacterComponent.dragMgr cannot be nil");
    // From here on this character follows the given point. Characters that share one point also
    // share its target, and each of them moves it on in its own Update.
    self.dragMgr = std::move(point);
}
Camera* GetCamera(LayraCharacterComponent& self) { return self.LayraCamera.Get(); }
// Without this camera nothing is drawn, not even for the second one.
void SetCamera(LayraCharacterComponent& self, Camera* c) { self.LayraCamera = engine::Ref<Camera>(c); }
Camera* GetRTCamera(LayraCharacterComponent& self) { return self.LayraRTCamera.Get(); }
void SetRTCamera(LayraCharacterComponent& self, Camera* c) { self.LayraRTCamera = engine::Ref<Camera>(c); }

}  // namespace

// Everything between OpenClass and CloseClass belongs to this one class, so new entries have to go
// between the two calls.
void Kiv_LayraCharacterComponentWrap::Register(lunex::LuaState& L) {
    using T = LayraCharacterComponent;
    // Naming Component as the base ties the class to the one registered for it, so its members
    // need not be listed again here.
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    // The method name appears twice, as the script name and as a template argument; keep the two
    // the same when renaming.
    L.AddFunction("AddMotionFiles", lunex::CheckedOverloads<T, "AddMotionFiles", &AddMotionFiles>);
    L.AddFunction("AddExpressionFiles", lunex::CheckedOverloads<T, "AddExpressionFiles", &AddExpressionFiles>);
    L.AddFunction("ChangeCloth", lunex::CheckedOverloads<T, "ChangeCloth", &ChangeCloth>);
    L.AddFunction("SetAnimationLuaTable", lunex::CheckedOverloads<T, "SetAnimationLuaTable", &SetTable>);
    L.AddFunction("SetAnimationMotionCallback",
                  lunex::CheckedOverloads<T, "SetAnimationMotionCallback", &SetMotionCallback>);
    L.AddFunction("SetAnimationExpressionCallback",
                  lunex::CheckedOverloads<T, "SetAnimationExpressionCallback", &SetExpressionCallback>);
    // Both argument counts are bound under one name, so scripts may leave out the fall-back
    // motion.
    L.AddFunction("PlayMotion", lunex::CheckedOverloads<T, "PlayMotion", &PlayMotion2, &PlayMotion3>);
    L.AddFunction("SetTalkData", lunex::CheckedOverloads<T, "SetTalkData", &SetTalkData>);
    L.AddFunction("EnableSonraTalk", lunex::CheckedOverloads<T, "EnableSonraTalk", &EnableSonraTalk>);
    // Four forms, from the name alone up to hold, fade-in and fade-out. The times can be left out
    // only from the end, so pass 0 to skip an earlier one.
    L.AddFunction("PlayExpression", lunex::CheckedOverloads<T, "PlayExpression", &PlayExpression1, &PlayExpression2,
                                                            &PlayExpression3, &PlayExpression4>);
    L.AddFunction("ChangeColor", lunex::CheckedOverloads<T, "ChangeColor", &ChangeColor>);
    L.AddFunction("SetDragPoint", lunex::CheckedOverloads<T, "SetDragPoint", &SetDragPoint>);
    L.AddFunction("FastDragStatus", lunex::CheckedOverloads<T, "FastDragStatus", &FastDragStatus>);
    L.AddFunction("EndDragStatus", lunex::CheckedOverloads<T, "EndDragStatus", &EndDragStatus>);
    L.AddFunction("LookAt", lunex::CheckedOverloads<T, "LookAt", &LookAt>);
    L.AddFunction("SetFakeTalkVal", lunex::CheckedOverloads<T, "SetFakeTalkVal", &SetFakeTalkVal>);
    L.AddFunction("SetSomeParam", lunex::CheckedOverloads<T, "SetSomeParam", &SetSomeParam>);
    L.AddFunction("Init", lunex::CheckedOverloads<T, "Init", &Init>);
    L.AddFunction("Dispose", lunex::CheckedOverloads<T, "Dispose", &Dispose>);
    // Lua metamethods: == between two objects calls __eq, and tostring calls __tostring.
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Reference fields go through the functions above, because scripts deal in plain objects and
    // not in the engine's reference type.
    L.AddVariable("physicsFile", lunex::Getter<&GetPhysics>, lunex::Setter<&SetPhysics>);
    L.AddVariable("mocFile", lunex::Getter<&GetMoc>, lunex::Setter<&SetMoc>);
    L.AddVariable("textureFiles", lunex::Getter<&GetTextures>, lunex::Setter<&SetTextures>);
    // Plain numbers bind straight to the member and are stored without a range check.
    L.AddVariable("ModelOpacity", lunex::Getter<&T::ModelOpacity>, lunex::Setter<&T::ModelOpacity>);
    L.AddVariable("motionMergeTime", lunex::Getter<&T::motionMergeTime>, lunex::Setter<&T::motionMergeTime>);
    L.AddVariable("expressionMergeTime", lunex::Getter<&T::expressionMergeTime>,
                  lunex::Setter<&T::expressionMergeTime>);
    // Same fields that PlayExpression writes. Setting one here is the way to a time of 0, which
    // PlayExpression would take as no change.
    L.AddVariable("expressionFadeInTime", lunex::Getter<&T::expressionFadeInTime>,
                  lunex::Setter<&T::expressionFadeInTime>);
    L.AddVariable("expressionFadeOutTime", lunex::Getter<&T::expressionFadeOutTime>,
                  lunex::Setter<&T::expressionFadeOutTime>);
    L.AddVariable("expressionHoldTime", lunex::Getter<&T::expressionHoldTime>, lunex::Setter<&T::expressionHoldTime>);
    L.AddVariable("getSonraIsPlayingLuaTable", lunex::Getter<&GetQueryTable>, lunex::Setter<&SetQueryTable>);
    L.AddVariable("getSonraIsPlayingLuaFunction", lunex::Getter<&GetQuery>, lunex::Setter<&SetQuery>);
    // Assigning nil raises an error in the setter, so the component can use the point without
    // testing it.
    L.AddVariable("dragMgr", lunex::Getter<&GetDragMgr>, lunex::Setter<&SetDragMgr>);
    L.AddVariable("LayraCamera", lunex::Getter<&GetCamera>, lunex::Setter<&SetCamera>);
    // Both cameras can be changed at any time; the next render reads the new value.
    L.AddVariable("LayraRTCamera", lunex::Getter<&GetRTCamera>, lunex::Setter<&SetRTCamera>);
    L.CloseClass();
}
