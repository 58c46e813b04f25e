/*
 * Makes the joystick callable from scripts: listeners can be bound and removed, pointer events fed
 * in by hand, and the current reading fetched. Small adapter functions turn script arguments into
 * the component's own types, and registration ties them to their script names between opening and
 * closing the class.
 */
#include "ui/widgets/VirtualJoystickWrap.h"

#include <memory>
#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"
#include "ui/widgets/VirtualJoystick.h"

namespace {

using Handler = Delegates::VirtualJoystick_JoystickHandlerEntry_JoystickHandler;
using Event = std::shared_ptr<engine::PointerEventData>;

VirtualJoystick::JoystickHandler ToHandler(Handler d) {
    // A null delegate becomes an empty handler, so binding it clears the listener. Wrapped in a
    // lambda it would pass the joystick's test for a set handler and then be called.
    if (!d) return nullptr;
    return [d = std::move(d)] { d(); };
}

// A lone function (or a handler made by its type) becomes the host-side listener; a function and
// a table are kept as the script listener.
void AddDownHandler(VirtualJoystick& self, Handler d) { self.AddDownListener(ToHandler(std::move(d))); }
void AddDownScript(VirtualJoystick& self, lunex::LuaFunctionPtr f, lunex::LuaTablePtr t) {
    self.AddDownListener(std::move(f), std::move(t));
}
void AddUpHandler(VirtualJoystick& self, Handler d) { self.AddUpListener(ToHandler(std::move(d))); }
void AddUpScript(VirtualJoystick& self, lunex::LuaFunctionPtr f, lunex::LuaTablePtr t) {
    self.AddUpListener(std::move(f), std::move(t));
}
void Drag(VirtualJoystick& self, Event e) {
    // The component takes the event by reference, so a null event has to stop here; the call is
    // then ignored without an error.
    if (e) self.OnDrag(*e);
}
void Down(VirtualJoystick& self, Event e) {
    if (e) self.OnPointerDown(*e);
}
void Up(VirtualJoystick& self, Event e) {
    if (e) self.OnPointerUp(*e);
}

// GetVector() → x, y, strength.
int GetVector(lua_State* L) {
    // The object itself must be the one argument; an extra argument is refused too.
    if (lua_gettop(L) != 1 || !lunex::Stack<VirtualJoystick*>::Test(L, 1)) {
        lunex::Throw(L, "invalid arguments to method: VirtualJoystick.GetVector");
    }
    VirtualJoystick* self = lunex::Stack<VirtualJoystick*>::Get(L, 1);
    if (self == nullptr) lunex::Throw(L, "attempt to index GetVector on a nil value");
    const VirtualJoystick::Reading r = self->GetVector();
    lua_pushnumber(L, r.x);
    lua_pushnumber(L, r.y);
    lua_pushnumber(L, r.magnitude);
    return 3;
}

}  // namespace

void VirtualJoystickWrap::Register(lunex::LuaState& L) {
    using T = VirtualJoystick;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("AddDownListener", lunex::Overloads<T, "AddDownListener", &AddDownHandler, &AddDownScript>);
    L.AddFunction("AddUpListener", lunex::Overloads<T, "AddUpListener", &AddUpHandler, &AddUpScript>);
    L.AddFunction("RemoveDownListener", lunex::Fn<&T::RemoveDownListener>);
    L.AddFunction("RemoveUpListener", lunex::Fn<&T::RemoveUpListener>);
    L.AddFunction("OnDrag", lunex::Fn<&Drag>);
    L.AddFunction("OnPointerDown", lunex::Fn<&Down>);
    L.AddFunction("OnPointerUp", lunex::Fn<&Up>);
    // Registered as a raw Lua function because it pushes three separate numbers itself and returns
    // their count.
    L.AddFunction("GetVector", &GetVector);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
