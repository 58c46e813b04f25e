// The five script forms of a pointer-event listener add, shared by the click and drag trigger
// wrappers: (function), (function, table), (function, table, parameter) keep the script function;
// (callback) and (callback, parameter) take a delegate (or a lone function made into one).
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "engine/EventSystem.h"
#include "lunex/LuaRef.h"
#include "lunex/Value.h"

namespace Framework::trigger {

using PointerAction = Delegates::System_Action_Engine_EventSystems_PointerEventData_object;

inline std::function<void(engine::PointerEventData&, const lunex::Value&)> FromDelegate(PointerAction d) {
    if (!d) return {};
    return [d = std::move(d)](engine::PointerEventData& e, const lunex::Value& param) { d(e.Share(), param); };
}

}  // namespace Framework::trigger

// Defines Name##F1..F3 and Name##D1..D2 for Class::Name, and KIV_ADD_LISTENER_FORMS registers them
// (a function alone is tried as the script form before the callback form).
#define KIV_POINTER_LISTENER_FORMS(Class, Name)                                                     \
    void Name##F1(Class& self, lunex::LuaFunctionPtr f) { self.Name(std::move(f)); }                \
    void Name##F2(Class& self, lunex::LuaFunctionPtr f, lunex::LuaTablePtr t) {                     \
        self.Name(std::move(f), std::move(t));                                                      \
    }                                                                                               \
    void Name##F3(Class& self, lunex::LuaFunctionPtr f, lunex::LuaTablePtr t, lunex::Value p) {     \
        self.Name(std::move(f), std::move(t), std::move(p));                                        \
    }                                                                                               \
    void Name##D1(Class& self, Framework::trigger::PointerAction d) {                               \
        self.Name(Framework::trigger::FromDelegate(std::move(d)));                                  \
    }                                                                                               \
    void Name##D2(Class& self, Framework::trigger::PointerAction d, lunex::Value p) {               \
        self.Name(Framework::trigger::FromDelegate(std::move(d)), std::move(p));                    \
    }

#define KIV_ADD_LISTENER_FORMS(Class, Name) \
    L.AddFunction(#Name, lunex::Overloads<Class, #Name, &Name##F1, &Name##D1, &Name##F2, &Name##D2, &Name##F3>)

// The whole script surface of a click trigger over ClickSlots: the three listener adds in their
// five forms, the removes, the interval and the three pointer entries (which run the same tests
// as the event system's calls). Member pointers of ClickSlots would name the base, which scripts
// do not know, so every member goes through a function of the trigger's own class.
#define KIV_CLICK_TRIGGER_FORMS(Class)                                                                        \
    KIV_POINTER_LISTENER_FORMS(Class, AddClickListener)                                                      \
    KIV_POINTER_LISTENER_FORMS(Class, AddClickDownListener)                                                  \
    KIV_POINTER_LISTENER_FORMS(Class, AddClickUpListener)                                                    \
    void RemoveClick(Class& self) { self.RemoveClickListener(); }                                            \
    void RemoveClickDown(Class& self) { self.RemoveClickDownListener(); }                                    \
    void RemoveClickUp(Class& self) { self.RemoveClickUpListener(); }                                        \
    void SetInterval(Class& self, float seconds) { self.SetClickInterval(seconds); }                         \
    void Click(Class& self, std::shared_ptr<engine::PointerEventData> e) {                                   \
        if (e) self.OnPointerClick(*e);                                                                      \
    }                                                                                                        \
    void Down(Class& self, std::shared_ptr<engine::PointerEventData> e) {                                    \
        if (e) self.OnPointerDown(*e);                                                                       \
    }                                                                                                        \
    void Up(Class& self, std::shared_ptr<engine::PointerEventData> e) {                                      \
        if (e) self.OnPointerUp(*e);                                                                         \
    }

#define KIV_ADD_CLICK_TRIGGER_MEMBERS(Class)                               \
    KIV_ADD_LISTENER_FORMS(Class, AddClickListener);                       \
    KIV_ADD_LISTENER_FORMS(Class, AddClickDownListener);                   \
    KIV_ADD_LISTENER_FORMS(Class, AddClickUpListener);                     \
    L.AddFunction("RemoveClickListener", lunex::Fn<&RemoveClick>);         \
    L.AddFunction("RemoveClickDownListener", lunex::Fn<&RemoveClickDown>); \
    L.AddFunction("RemoveClickUpListener", lunex::Fn<&RemoveClickUp>);     \
    L.AddFunction("SetClickInterval", lunex::Fn<&SetInterval>);            \
    L.AddFunction("OnPointerClick", lunex::Fn<&Click>);                    \
    L.AddFunction("OnPointerDown", lunex::Fn<&Down>);                      \
    L.AddFunction("OnPointerUp", lunex::Fn<&Up>)
