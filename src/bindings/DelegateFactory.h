// Turns script functions (optionally with a target table) into delegates of the bridged types,
// and takes them out of delegate chains again.
//
// Bridges are shared: while a bridge made for a (function, table, type) lives, every further
// request for the same three gets a new delegate over that bridge (delegates over one bridge
// compare equal). Plain-function requests and function-with-table requests never share, nor do
// two types: a request for another type gets a bridge of its own, whatever the signatures, so a
// function used for two types always gets a bridge that fits. A missing or released function
// gives the type's shared empty default, one object per type for the whole process.
//
// Register fills the run-time table (type -> creator) and the runtime's per-type hooks
// (lunex::DelegateTraits, TypeTraits, StackTraits). Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "engine/Type.h"
#include "lunex/Delegate.h"
#include "lunex/LuaRef.h"

class DelegateFactory {
public:
    // A creator: (function or none, table or none, with the table) -> delegate.
    using DelegateCreate = lunex::DelegateBase (*)(const lunex::LuaFunctionPtr& func, const lunex::LuaTablePtr& self,
                                                   bool flag);

    // Calls Register.
    static void Init();
    // Rebuilds the table of the 128 types and refills their hooks; a second call gives the same.
    static void Register();

    // A delegate of the run-time type t calling func (with self first, for the three-argument
    // form). A type outside the catalogue raises lunex::LuaException("Delegate {t} not register").
    static lunex::DelegateBase CreateDelegate(const engine::TypeInfo& t, const lunex::LuaFunctionPtr& func);
    static lunex::DelegateBase CreateDelegate(const engine::TypeInfo& t, const lunex::LuaFunctionPtr& func,
                                              const lunex::LuaTablePtr& self);
    // The chain without its first entry bound to func / whose bridge equals dg's bridge; the removed
    // entry's references go to the deferred release (see lunex::RemoveFunctionEntry).
    static lunex::DelegateBase RemoveDelegate(const lunex::DelegateBase& obj, const lunex::LuaFunctionPtr& func);
    static lunex::DelegateBase RemoveDelegate(const lunex::DelegateBase& obj, const lunex::DelegateBase& dg);

    // The registered types in catalogue order (empty before Register).
    static std::vector<const engine::TypeInfo*> RegisteredTypes();

    // Per catalogue type K: the creator K (the bridge registry is not consulted), the type test
    // Check_K and the push Push_K.
#define KIV_FACTORY_MEMBERS(Number, Key, FullName, Module, Ctor, ...)                                      \
    static Delegates::Key Key(const lunex::LuaFunctionPtr& func, const lunex::LuaTablePtr& self, bool flag); \
    static bool Check_##Key(lua_State* L, int pos);                                                        \
    static void Push_##Key(lua_State* L, const Delegates::Key& value);
    KIV_DELEGATE_CATALOGUE(KIV_FACTORY_MEMBERS)
#undef KIV_FACTORY_MEMBERS
};
