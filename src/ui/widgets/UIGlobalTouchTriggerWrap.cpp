/*
 * Registers UIGlobalTouchTrigger with the Lua state, including the shared uiCanvas and uiCamera as
 * variables that scripts can read and write. Each add method has three forms, taking a function, a
 * function with a table, or a delegate, and small adapters map them onto the two C++ overloads. A
 * delegate lands in the host callback slot, so it can be active beside a script function.
 */
#include "ui/widgets/UIGlobalTouchTriggerWrap.h"

#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"
#include "ui/widgets/UIGlobalTouchTrigger.h"

namespace {

using Framework::UIGlobalTouchTrigger;
using Fn = lunex::LuaFunctionPtr;
using Table = lunex::LuaTablePtr;
using Action = Delegates::System_Action;

// An empty delegate becomes an empty callback instead of a lambda around nothing. CheckEnabled
// tests the callback for emptiness, so a wrapped empty delegate would count as a listener and keep
// the trigger polling.
UIGlobalTouchTrigger::Callback FromDelegate(Action d) {
    if (!d) return {};
    return [d = std::move(d)] { d(); };
}

void Global1(UIGlobalTouchTrigger& self, Fn f) { self.AddGlobalListener(std::move(f)); }
void Global2(UIGlobalTouchTrigger& self, Fn f, Table t) { self.AddGlobalListener(std::move(f), std::move(t)); }
void GlobalD(UIGlobalTouchTrigger& self, Action d) { self.AddGlobalListener(FromDelegate(std::move(d))); }
void Ignore1(UIGlobalTouchTrigger& self, Fn f) { self.AddIgnoreTargetListener(std::move(f)); }
void Ignore2(UIGlobalTouchTrigger& self, Fn f, Table t) { self.AddIgnoreTargetListener(std::move(f), std::move(t)); }
void IgnoreD(UIGlobalTouchTrigger& self, Action d) { self.AddIgnoreTargetListener(FromDelegate(std::move(d))); }

engine::Canvas* GetCanvas() { return UIGlobalTouchTrigger::uiCanvas.Get(); }
// Changes the canvas for all triggers at once. Setting null makes their outside tests log an error
// and skip the outside listener.
void SetCanvas(engine::Canvas* c) { UIGlobalTouchTrigger::uiCanvas = c; }
engine::Camera* GetCamera() { return UIGlobalTouchTrigger::uiCamera.Get(); }
void SetCamera(engine::Camera* c) { UIGlobalTouchTrigger::uiCamera = c; }

}  // namespace

void Framework_UIGlobalTouchTriggerWrap::Register(lunex::LuaState& L) {
    using T = UIGlobalTouchTrigger;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::Fn<&T::Get>);
    L.AddFunction("AddGlobalListener", lunex::Overloads<T, "AddGlobalListener", &Global1, &GlobalD, &Global2>);
    L.AddFunction("RemoveGlobalListener", lunex::Fn<&T::RemoveGlobalListener>);
    L.AddFunction("AddIgnoreTargetListener",
                  lunex::Overloads<T, "AddIgnoreTargetListener", &Ignore1, &IgnoreD, &Ignore2>);
    L.AddFunction("RemoveIgnoreTargetListener", lunex::Fn<&T::RemoveIgnoreTargetListener>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("uiCanvas", lunex::Getter<&GetCanvas>, lunex::Setter<&SetCanvas>);
    L.AddVariable("uiCamera", lunex::Getter<&GetCamera>, lunex::Setter<&SetCamera>);
    L.CloseClass();
}
