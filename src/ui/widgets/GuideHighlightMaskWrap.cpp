/*
 * Lets scripts drive the tutorial mask by binding its methods and some of its fields to names.
 * Members that can be bound directly go in as they are; the others go through the small free
 * functions here, which take the mask as first argument and turn stored handles into plain
 * pointers and back. Register hands them all to the script state between one OpenClass and its
 * CloseClass. The target, the touch receiver and the two offsets have no variable of their own
 * here, so a script changes them together through SetArrow.
 */
#include "ui/widgets/GuideHighlightMaskWrap.h"

#include <utility>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "lunex/ValueTypes.h"
#include "lunex/Wrap.h"
#include "ui/widgets/GlobalTouchTrigger.h"
#include "ui/widgets/GuideHighlightMask.h"

namespace {

using Kiv::GuideHighlightMask;
using engine::Vector2;

void SetArrow(GuideHighlightMask& self, engine::Transform* target, Vector2 centerOffset, Vector2 sizeOffset,
              Kiv::GlobalTouchTrigger* touch) {
    self.SetArrow(target, centerOffset, sizeOffset, touch);
}
// The function and its table arrive as counted handles by value and are moved on, so the mask ends
// up with the references the call brought in.
void InitListener(GuideHighlightMask& self, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    self.InitPointerLuaFunction(std::move(fn), std::move(table));
}

engine::Sprite* GetSprite(GuideHighlightMask& self) { return self.sprite.Get(); }
void SetSprite(GuideHighlightMask& self, engine::Sprite* s) { self.sprite = engine::Ref<engine::Sprite>(s); }
Vector2 GetCenter(GuideHighlightMask& self) { return self.center; }
// Writes the field and nothing else: the mesh is not marked for rebuilding. A script that moves
// the hole by hand calls RefreshMesh afterwards; the same holds for size.
void SetCenter(GuideHighlightMask& self, Vector2 v) { self.center = v; }
Vector2 GetSize(GuideHighlightMask& self) { return self.size; }
void SetSize(GuideHighlightMask& self, Vector2 v) { self.size = v; }
engine::Camera* GetUiCamera(GuideHighlightMask& self) { return self.uiCamera.Get(); }
// The cameras and the canvas may be set before or after SetArrow, since the mask waits for them
// before it places the hole.
void SetUiCamera(GuideHighlightMask& self, engine::Camera* c) { self.uiCamera = engine::Ref<engine::Camera>(c); }
engine::Camera* GetMainCamera(GuideHighlightMask& self) { return self.mainCamera.Get(); }
void SetMainCamera(GuideHighlightMask& self, engine::Camera* c) { self.mainCamera = engine::Ref<engine::Camera>(c); }
engine::Canvas* GetMainCV(GuideHighlightMask& self) { return self.mainCV.Get(); }
void SetMainCV(GuideHighlightMask& self, engine::Canvas* c) { self.mainCV = engine::Ref<engine::Canvas>(c); }
engine::Texture* GetMainTexture(GuideHighlightMask& self) { return self.mainTexture(); }

}  // namespace

void Kiv_GuideHighlightMaskWrap::Register(lunex::LuaState& L) {
    using T = GuideHighlightMask;
    L.OpenClass(T::StaticType(), &engine::MaskableGraphic::StaticType());
    L.AddFunction("SetArrow", lunex::Overloads<T, "SetArrow", &SetArrow>);
    L.AddFunction("RefreshMesh", lunex::Fn<&T::RefreshMesh>);
    L.AddFunction("InitPointerLuaFunction", lunex::Overloads<T, "InitPointerLuaFunction", &InitListener>);
    L.AddFunction("GetScreenPosition", lunex::Fn<&T::GetScreenPosition>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("sprite", lunex::Getter<&GetSprite>, lunex::Setter<&SetSprite>);
    L.AddVariable("center", lunex::Getter<&GetCenter>, lunex::Setter<&SetCenter>);
    L.AddVariable("size", lunex::Getter<&GetSize>, lunex::Setter<&SetSize>);
    L.AddVariable("uiCamera", lunex::Getter<&GetUiCamera>, lunex::Setter<&SetUiCamera>);
    L.AddVariable("mainCamera", lunex::Getter<&GetMainCamera>, lunex::Setter<&SetMainCamera>);
    L.AddVariable("mainCV", lunex::Getter<&GetMainCV>, lunex::Setter<&SetMainCV>);
    // Read-only: the texture comes from the mainTexture override, so there is no field a setter
    // could write.
    L.AddVariable("mainTexture", lunex::Getter<&GetMainTexture>, nullptr);
    L.CloseClass();
}
