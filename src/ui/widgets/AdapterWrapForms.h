// The two script forms of an adapter's add operation, (function) and (function, table), shared by
// the control adapter wrappers: KIV_ADAPTER_ADD_FORMS(Class, Name) defines Name##F1 and Name##F2,
// KIV_ADD_ADAPTER_FORMS registers them so that any other arguments fail with the method's name.
#pragma once

#include <utility>

#include "lunex/LuaRef.h"
#include "lunex/Wrap.h"

#define KIV_ADAPTER_ADD_FORMS(Class, Name)                                                     \
    void Name##F1(Class& self, lunex::LuaFunctionPtr f) { self.Name(std::move(f)); }           \
    void Name##F2(Class& self, lunex::LuaFunctionPtr f, lunex::LuaTablePtr t) {                \
        self.Name(std::move(f), std::move(t));                                                 \
    }

#define KIV_ADD_ADAPTER_FORMS(Class, Name) \
    L.AddFunction(#Name, lunex::CheckedOverloads<Class, #Name, &Name##F1, &Name##F2>)

// Get and GetFrom of a class with a static Get(object) and GetFrom(root, path).
#define KIV_ADAPTER_FINDERS(Class)                                                          \
    L.AddFunction("Get", lunex::CheckedOverloads<Class, "Get", &Class::Get>);                      \
    L.AddFunction("GetFrom", lunex::CheckedOverloads<Class, "GetFrom", &Class::GetFrom>)

// What every adapter of a value change registers: Get, GetFrom, AddOnValueChanged (both forms),
// RemoveOnValueChanged, equality and its text.
#define KIV_VALUE_CHANGE_ADAPTER(Class)                                                                          \
    KIV_ADAPTER_FINDERS(Class);                                                                                  \
    KIV_ADD_ADAPTER_FORMS(Class, AddOnValueChanged);                                                             \
    L.AddFunction("RemoveOnValueChanged", lunex::CheckedOverloads<Class, "RemoveOnValueChanged", &Class::RemoveOnValueChanged>); \
    L.AddFunction("__eq", lunex::ObjectEq);                                                                      \
    L.AddFunction("__tostring", lunex::ToString)
