/*
 * Connects the script runtime to a delegate factory that is found by name at run time instead of
 * being linked directly. Init stores the factory's two creation functions in file-level pointers,
 * and both CreateDelegate overloads test their pointer before forwarding. Removal reads neither
 * pointer, so it does not depend on Init.
 */
#include "startup/DelegateFactoryUtil.h"

#include "bindings/NamedEntries.h"
#include "lunex/Exceptions.h"

namespace Framework {

namespace {

using CreateTwo = lunex::DelegateBase(const engine::TypeInfo&, const lunex::LuaFunctionPtr&);
using CreateThree = lunex::DelegateBase(const engine::TypeInfo&, const lunex::LuaFunctionPtr&,
                                        const lunex::LuaTablePtr&);

constexpr const char* kFactory = "DelegateFactory";

CreateTwo* createDelegateOverloadTwoPara = nullptr;
CreateThree* createDelegateOverloadThreePara = nullptr;

[[noreturn]] void NotInitialised() {
    throw lunex::LuaException("DelegateFactoryUtil.Init has not run: no delegate can be made from a script function");
}

// Gives the hook a single plain function to point at, as CreateDelegate itself is overloaded.
lunex::DelegateBase CreateByType(const engine::TypeInfo& t, const lunex::LuaFunctionPtr& func) {
    return DelegateFactoryUtil::CreateDelegate(t, func);
}

}  // namespace

void DelegateFactoryUtil::Init() {
    // Runs on each call of Init, unlike the lookups below, which are skipped once their pointers
    // are set.
    NamedEntries::Require<void()>(kFactory, "Init")();
    if (createDelegateOverloadTwoPara == nullptr) {
        // Both lookups use the same entry name; the signature given as template argument selects
        // the overload.
        createDelegateOverloadTwoPara = NamedEntries::Require<CreateTwo>(kFactory, "CreateDelegate");
    }
    if (createDelegateOverloadThreePara == nullptr) {
        createDelegateOverloadThreePara = NamedEntries::Require<CreateThree>(kFactory, "CreateDelegate");
    }
    // Reached only when both lookups succeeded, because Require throws otherwise.
    lunex::DelegateHooks::createByType = &CreateByType;
}

lunex::DelegateBase DelegateFactoryUtil::CreateDelegate(const engine::TypeInfo& t, const lunex::LuaFunctionPtr& func) {
    if (createDelegateOverloadTwoPara == nullptr) NotInitialised();
    return createDelegateOverloadTwoPara(t, func);
}

lunex::DelegateBase DelegateFactoryUtil::CreateDelegate(const engine::TypeInfo& t, const lunex::LuaFunctionPtr& func,
                                                        const lunex::LuaTablePtr& self) {
    if (createDelegateOverloadThreePara == nullptr) NotInitialised();
    return createDelegateOverloadThreePara(t, func, self);
}

lunex::DelegateBase DelegateFactoryUtil::RemoveDelegate(const lunex::DelegateBase& obj,
                                                        const lunex::LuaFunctionPtr& func) {
    return lunex::RemoveFunctionEntry(obj, func);
}

lunex::DelegateBase DelegateFactoryUtil::RemoveDelegate(const lunex::DelegateBase& obj, const lunex::DelegateBase& dg) {
    return lunex::RemoveBridgeEntry(obj, dg);
}

}  // namespace Framework
