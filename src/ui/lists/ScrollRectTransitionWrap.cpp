/*
 * Makes the paged and docked scroll movement usable from Lua. Small free functions adapt the
 * component's methods and fields to shapes the binding templates can take, and Register lists them
 * under the names scripts use. A script call goes through the matching adapter straight to the
 * component, so no state is kept here. The script properties are read and written through getter
 * and setter pairs.
 */
#include "ui/lists/ScrollRectTransitionWrap.h"

#include "lunex/Wrap.h"
#include "ui/lists/ScrollRectTransition.h"

namespace {

using Framework::ScrollRectTransition;
using T = ScrollRectTransition;

// Default arguments are not part of a function pointer's type, so each argument count a script may
// use needs its own function. SetPage1 leaves the choice of transition to the C++ default.
void SetPage1(T& s, int page) { s.SetPage(page); }
void SetPage2(T& s, int page, bool transition) { s.SetPage(page, transition); }
void Focus1(T& s, int index) { s.FocusCell(index); }
void Focus2(T& s, int index, bool transition) { s.FocusCell(index, transition); }
void Focus3(T& s, int index, bool transition, T::FocusAction action) { s.FocusCell(index, transition, action); }
void Center1(T& s, int index) { s.FocusCellInCenter(index); }
void BeginDrag(T& s, engine::PointerEventData& e) { s.OnBeginDrag(e); }
void EndDrag(T& s, engine::PointerEventData& e) { s.OnEndDrag(e); }
void Center2(T& s, int index, bool transition) { s.FocusCellInCenter(index, transition); }

T::DockAction GetDock(T& s) { return s.dockAction; }
void SetDock(T& s, T::DockAction a) { s.dockAction = a; }
float GetRatio(T& s) { return s.DragMoveNextRatio; }
void SetRatio(T& s, float v) { s.DragMoveNextRatio = v; }
bool GetMoveDock(T& s) { return s.IsMoveDock(); }
void SetMoveDock(T& s, bool v) { s.SetIsMoveDock(v); }
int DockIndex(T& s) { return s.CurrDockIndex(); }
// Reads the effective distance, not the stored one: after a script sets 0, it gets back the
// component's own size along the scroll axis.
float GetDistance(T& s) { return s.DockDistance(); }
void SetDistance(T& s, float v) { s.SetDockDistance(v); }
float GetSmooth(T& s) { return s.SmoothTime(); }
void SetSmooth(T& s, float v) { s.SetSmoothTime(v); }

}  // namespace

void Framework_ScrollRectTransitionWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("SetPage", lunex::Overloads<T, "SetPage", &SetPage1, &SetPage2>);
    L.AddFunction("FocusCell", lunex::Overloads<T, "FocusCell", &Focus1, &Focus2, &Focus3>);
    L.AddFunction("FocusCellInCenter", lunex::Overloads<T, "FocusCellInCenter", &Center1, &Center2>);
    L.AddFunction("CancelFocus", lunex::Fn<&T::CancelFocus>);
    L.AddFunction("OnBeginDrag", lunex::Fn<&BeginDrag>);
    L.AddFunction("OnEndDrag", lunex::Fn<&EndDrag>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddVariable("dockAction", lunex::Getter<&GetDock>, lunex::Setter<&SetDock>);
    L.AddVariable("DragMoveNextRatio", lunex::Getter<&GetRatio>, lunex::Setter<&SetRatio>);
    L.AddVariable("IsMoveDock", lunex::Getter<&GetMoveDock>, lunex::Setter<&SetMoveDock>);
    // No setter: the index follows from the scroll position, so scripts may only read it.
    L.AddVariable("CurrDockIndex", lunex::Getter<&DockIndex>, nullptr);
    L.AddVariable("DockDistance", lunex::Getter<&GetDistance>, lunex::Setter<&SetDistance>);
    L.AddVariable("SmoothTime", lunex::Getter<&GetSmooth>, lunex::Setter<&SetSmooth>);
    L.CloseClass();
}
