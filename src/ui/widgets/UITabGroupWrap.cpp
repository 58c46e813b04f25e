/*
 * Exposes the tab group to scripts: it opens the class, adds the functions and the index variable,
 * then closes it. A script listener arrives either wrapped as a typed handler or as a bare
 * function with its table.
 */
#include "ui/widgets/UITabGroupWrap.h"

#include <stdexcept>
#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "ui/widgets/AdapterWrapForms.h"
#include "ui/widgets/UITabGroup.h"

namespace {

using Framework::UITabGroup;
using Handler = Delegates::Framework_UITabGroup_SelectHandlerEntry_SelectHandler;

// (handler) as it is; (function) bridged to a handler through the delegate factory; (function,
// table) keeps the script function.
void AddHandler(UITabGroup& self, Handler d) {
    UITabGroup::SelectHandler handler;
    // An empty delegate leaves the handler empty, so it still tests as unset; a lambda around it
    // would count as set.
    if (d) handler = [d = std::move(d)](int index) { d(index); };
    self.AddOnSelectIndex(std::move(handler));
}
void AddBridged(UITabGroup& self, lunex::LuaFunctionPtr f) {
    Handler d;
    // A null function goes on as an empty delegate, which clears the listener and binds nothing.
    if (f) {
        auto create = lunex::DelegateTraits<Handler>::Create;
        // Thrown before AddOnSelectIndex runs, so the listener bound until now stays in place.
        if (create == nullptr) throw std::logic_error("no delegate factory for the tab group's select handler");
        d = create(std::move(f), nullptr, false);
    }
    AddHandler(self, std::move(d));
}
void AddScript(UITabGroup& self, lunex::LuaFunctionPtr f, lunex::LuaTablePtr t) {
    self.AddOnSelectIndex(std::move(f), std::move(t));
}
int GetIndex(UITabGroup& self) { return self.CurSelectIndex(); }
void SetIndex(UITabGroup& self, int value) { self.SetCurSelectIndex(value); }

}  // namespace

void Framework_UITabGroupWrap::Register(lunex::LuaState& L) {
    using T = UITabGroup;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    KIV_ADAPTER_FINDERS(T);
    L.AddFunction("AddOnSelectIndex", lunex::CheckedOverloads<T, "AddOnSelectIndex", &AddBridged, &AddHandler, &AddScript>);
    L.AddFunction("RemoveOnSelect", lunex::CheckedOverloads<T, "RemoveOnSelect", &T::RemoveOnSelect>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("CurSelectIndex", lunex::Getter<&GetIndex>, lunex::Setter<&SetIndex>);
    L.CloseClass();
}
