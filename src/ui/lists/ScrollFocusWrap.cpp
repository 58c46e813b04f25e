/*
 * Publishes the selector wheel to scripts as a class derived from engine::Component. Methods are
 * bound directly through member pointers, while the small free functions adapt the accessors that
 * scripts see as variables.
 */
#include "ui/lists/ScrollFocusWrap.h"

#include "engine/RectTransform.h"
#include "lunex/Wrap.h"
#include "ui/lists/ScrollFocus.h"

namespace {

using F = ScrollFocus;

// These adapters take the component by reference as their first parameter, the shape used for the
// getters and setters below.
F* Get(engine::SceneObject* go) { return F::Get(go); }
int PageNum(F& f) { return f.onePageNum(); }
float CellSize(F& f) { return f.cellSize(); }
float GetMin(F& f) { return f.minScale(); }
void SetMin(F& f, float v) { f.SetMinScale(v); }
float GetIntensity(F& f) { return f.scaleIntensity(); }
void SetIntensity(F& f, float v) { f.SetScaleIntensity(v); }
bool Dragging(F& f) { return f.isDragging(); }
int Current(F& f) { return f.currentIndex(); }

}  // namespace

void ScrollFocusWrap::Register(lunex::LuaState& L) {
    L.OpenClass(F::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&Get>);
    L.AddFunction("SetSelectStayPosition", lunex::Fn<&F::SetSelectStayPosition>);
    L.AddFunction("IsSelected", lunex::Fn<&F::IsSelected>);
    L.AddFunction("SetSelectCallback", lunex::Fn<&F::SetSelectCallback>);
    L.AddFunction("RemoveSelectCallback", lunex::Fn<&F::RemoveSelectCallback>);
    L.AddFunction("Select", lunex::Fn<&F::Select>);
    L.AddFunction("SetDirty", lunex::Fn<&F::SetDirty>);
    L.AddFunction("__eq", lunex::ObjectEq);
    // Reading onePageNum or cellSize runs the component's Setup, so a plain property read can wire
    // the list and add its transition. Entries with a null setter have no write function.
    L.AddVariable("onePageNum", lunex::Getter<&PageNum>, nullptr);
    L.AddVariable("cellSize", lunex::Getter<&CellSize>, nullptr);
    L.AddVariable("minScale", lunex::Getter<&GetMin>, lunex::Setter<&SetMin>);
    L.AddVariable("scaleIntensity", lunex::Getter<&GetIntensity>, lunex::Setter<&SetIntensity>);
    L.AddVariable("isDragging", lunex::Getter<&Dragging>, nullptr);
    L.AddVariable("currentIndex", lunex::Getter<&Current>, nullptr);
    L.CloseClass();
}
