// What the voice wrappers share: events of the interface classes, which scripts change through
// the classes' add and remove operations, and static constants whose first touch runs their
// class's one-time initialisation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lunex/Delegate.h"
#include "lunex/Wrap.h"

namespace QuorrelMobileGaming::wrap {

template <lunex::DelegateType D, lunex::FixedString Name>
int EventGetBody(lua_State* L) {
    lunex::detail::PushEventObject(L, std::make_shared<lunex::EventObject>(D::StaticType(), Name.c_str()));
    return 1;
}

template <class C, lunex::DelegateType D, void (C::*Add)(const D&), void (C::*Remove)(const D&),
          lunex::FixedString Name>
int EventSetBody(lua_State* L) {
    C& self = lunex::detail::RequireSelf<C>(L, 1);
    const std::string& declaring = C::StaticType().FullName();
    std::shared_ptr<lunex::EventObject> ev =
        lunex::detail::CheckEventAssignment(L, 2, declaring + "." + Name.c_str(), declaring);
    if (ev->Op() == lunex::EventOp::Add) {
        (self.*Add)(D::Cast(ev->GetDelegate()));
    } else if (ev->Op() == lunex::EventOp::Sub) {
        (self.*Remove)(D::Cast(ev->GetDelegate()));
    }
    return 0;
}

// An interface's event member: `obj.Name = obj.Name + f` calls AddName, `- f` RemoveName.
template <lunex::DelegateType D, lunex::FixedString Name>
int EventGet(lua_State* L) {
    return lunex::detail::Guarded<&EventGetBody<D, Name>>(L);
}
template <class C, lunex::DelegateType D, void (C::*Add)(const D&), void (C::*Remove)(const D&),
          lunex::FixedString Name>
int EventSet(lua_State* L) {
    return lunex::detail::Guarded<&EventSetBody<C, D, Add, Remove, Name>>(L);
}

// A writable static constant that initialises its class first.
template <std::int32_t* Field, void (*Ensure)()>
std::int32_t ReadStatic() {
    Ensure();
    return *Field;
}
template <std::int32_t* Field, void (*Ensure)()>
void WriteStatic(std::int32_t value) {
    Ensure();
    *Field = value;
}

}  // namespace QuorrelMobileGaming::wrap

// Registration lines: an event of interface C (through its add and remove operations), an event
// data member of class C, and a static constant of C initialised by C::EnsureInitialised.
#define KIV_ZAV_WRAP_INTERFACE_EVENT(C, Type, Name)                                                \
    L.AddVariable(#Name, &::QuorrelMobileGaming::wrap::EventGet<Type, #Name>,                      \
                  &::QuorrelMobileGaming::wrap::EventSet<C, Type, &C::Add##Name, &C::Remove##Name, #Name>)
#define KIV_ZAV_WRAP_EVENT(C, Type, Name) \
    L.AddVariable(#Name, ::lunex::EventGetter<&C::Name, #Name>, ::lunex::EventSetter<&C::Name, #Name>)
#define KIV_ZAV_WRAP_CONSTANT(C, Name)                                                             \
    L.AddVariable(#Name, ::lunex::Getter<&::QuorrelMobileGaming::wrap::ReadStatic<&C::Name, &C::EnsureInitialised>>, \
                  ::lunex::Setter<&::QuorrelMobileGaming::wrap::WriteStatic<&C::Name, &C::EnsureInitialised>>)
