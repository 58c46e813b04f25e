/*
 * Exposes the wheel list and its turn to script, describing each as a class with its methods first
 * and its variables after them. The small functions in the unnamed namespace adapt members where a
 * plain pointer to the member would not do, either to fix an argument count or to reach a field.
 * In Register the additions must stand between OpenClass and CloseClass, since an addition does
 * not name the class it belongs to.
 */
#include "ui/lists/CircleLoopWrap.h"

#include <utility>

#include "engine/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "lunex/Wrap.h"
#include "ui/lists/CircleLoop.h"
#include "ui/lists/CircleLoopTransition.h"
#include "ui/lists/ScrollRectLoopWrap.h"

namespace {

using Framework::CircleLoop;
using Framework::CircleLoopTransition;
using C = CircleLoop;
using T = CircleLoopTransition;
using D = Framework::ScrollDir;
using R = Framework::ScrollRotateDir;
using U = Framework::CircleCellUpdate;
using S = Framework::CircleCellSelect;
using Z = Framework::CircleCellResetSelect;

// One script signature of a call with trailing defaults: the given leading parameters.
template <class... A>
bool InitWith(C& c, A... a) {
    // A function pointer carries no default arguments, so each argument count needs its own
    // instantiation, and the call here fills in what was left out. With D, R, int, float and
    // float, the three callbacks are default-constructed.
    return c.Init(std::move(a)...);
}
template <class... A>
void RefreshWith(C& c, A... a) {
    // Three arguments leave needDock and dockComplete false; a fourth sets needDock alone.
    c.Refresh(a...);
}
// Supplies the declared default of -1, which a pointer to the member could not.
float Select0(C& c) { return c.SelectCellByListIndex(); }
float Select1(C& c, int i) { return c.SelectCellByListIndex(i); }
void BeginDrag(C& c, engine::PointerEventData& e) { c.OnBeginDrag(e); }
void EndDrag(C& c, engine::PointerEventData& e) { c.OnEndDrag(e); }
void Destroy(C& c) { c.OnDestroy(); }

float GetSensitivity(C& c) { return c.sensitivity; }
void SetSensitivity(C& c, float v) { c.sensitivity = v; }
float GetMinSpeed(C& c) { return c.dockMinSpeed; }
void SetMinSpeed(C& c, float v) { c.dockMinSpeed = v; }
bool GetNeedDock(C& c) { return c.NeedDock(); }
void SetNeedDock(C& c, bool v) { c.SetNeedDock(v); }
engine::ScrollRect* Scroll(C& c) { return c.ScrollRect(); }
int TotalCells(C& c) { return c.TotalCells(); }
int TotalNum(C& c) { return c.TotalNum(); }
int CurCell(C& c) { return c.CurSelectCellIndex(); }
int CurList(C& c) { return c.CurSelectListIndex(); }
int PreCell(C& c) { return c.PreSelectCellIndex(); }
int PreList(C& c) { return c.PreSelectListIndex(); }

T::OnTransitionHandler GetOnTransition(T& t) { return t.OnTransition; }
// Replaces the handler instead of adding to it. The wheel uses this same slot for its turn, so a
// handler set from script after Init takes the wheel's place.
void SetOnTransition(T& t, T::OnTransitionHandler h) { t.OnTransition = std::move(h); }
T::OnFinishHandler GetOnFinish(T& t) { return t.OnFinish; }
void SetOnFinish(T& t, T::OnFinishHandler h) { t.OnFinish = std::move(h); }

}  // namespace

void Framework_CircleLoopWrap::Register(lunex::LuaState& L) {
    L.OpenClass(C::StaticType(), &engine::Component::StaticType());
    // One script name covers five to eight arguments. U, S and Z follow Init's parameter order, so
    // a select callback can only be given after an update callback.
    L.AddFunction("Init", lunex::Overloads<C, "Init", &InitWith<D, R, int, float, float>,
                                           &InitWith<D, R, int, float, float, U>,
                                           &InitWith<D, R, int, float, float, U, S>,
                                           &InitWith<D, R, int, float, float, U, S, Z>>);
    L.AddFunction("Refresh", lunex::Overloads<C, "Refresh", &RefreshWith<int, float, int>,
                                              &RefreshWith<int, float, int, bool>,
                                              &RefreshWith<int, float, int, bool, bool>>);
    L.AddFunction("SelectCellByListIndex", lunex::Overloads<C, "SelectCellByListIndex", &Select0, &Select1>);
    L.AddFunction("DockOffsetDegreeToFirstDegree", lunex::Fn<&C::DockOffsetDegreeToFirstDegree>);
    L.AddFunction("UpdateCell", lunex::Fn<&C::UpdateCell>);
    L.AddFunction("ResetAllSelectCell", lunex::Fn<&C::ResetAllSelectCell>);
    L.AddFunction("OnBeginDrag", lunex::Fn<&BeginDrag>);
    L.AddFunction("OnEndDrag", lunex::Fn<&EndDrag>);
    L.AddFunction("OnDestroy", lunex::Fn<&Destroy>);
    // The metamethod that Lua runs for == between two objects.
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddVariable("sensitivity", lunex::Getter<&GetSensitivity>, lunex::Setter<&SetSensitivity>);
    L.AddVariable("dockMinSpeed", lunex::Getter<&GetMinSpeed>, lunex::Setter<&SetMinSpeed>);
    L.AddVariable("NeedDock", lunex::Getter<&GetNeedDock>, lunex::Setter<&SetNeedDock>);
    // From here on the setter is nullptr: these variables report state that the list keeps itself
    // and offers no public way to change.
    L.AddVariable("ScrollRect", lunex::Getter<&Scroll>, nullptr);
    L.AddVariable("TotalCells", lunex::Getter<&TotalCells>, nullptr);
    L.AddVariable("TotalNum", lunex::Getter<&TotalNum>, nullptr);
    L.AddVariable("CurSelectCellIndex", lunex::Getter<&CurCell>, nullptr);
    L.AddVariable("CurSelectListIndex", lunex::Getter<&CurList>, nullptr);
    L.AddVariable("PreSelectCellIndex", lunex::Getter<&PreCell>, nullptr);
    L.AddVariable("PreSelectListIndex", lunex::Getter<&PreList>, nullptr);
    L.CloseClass();
}

void Framework_CircleLoopTransitionWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    // Neither method has default arguments, so the members are bound directly.
    L.AddFunction("Transition", lunex::Fn<&T::Transition>);
    L.AddFunction("Kill", lunex::Fn<&T::Kill>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddVariable("OnTransition", lunex::Getter<&GetOnTransition>, lunex::Setter<&SetOnTransition>);
    L.AddVariable("OnFinish", lunex::Getter<&GetOnFinish>, lunex::Setter<&SetOnFinish>);
    L.CloseClass();
}
