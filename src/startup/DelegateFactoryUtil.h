// The script runtime's access point to the delegate factory. Init finds the factory by name
// ("DelegateFactory": its "Init" and its two "CreateDelegate" operations) and installs the
// run-time-type creation that the runtime's delegate operators use (`d + f`, `ev + f`). Every
// CreateDelegate request is forwarded to the factory; the removals are the runtime's own steps.
// Main thread only.
#pragma once

#include "engine/Type.h"
#include "lunex/Delegate.h"
#include "lunex/LuaRef.h"

namespace Framework {

class DelegateFactoryUtil {
public:
    // How the factory's per-type creators are kept by the runtime's delegate traits.
    using DelegateCreate = lunex::DelegateBase (*)(const lunex::LuaFunctionPtr& func, const lunex::LuaTablePtr& self,
                                                   bool flag);

    // Calls the factory's Init, then looks up its two CreateDelegate operations (once: later
    // calls keep the first ones). A factory that lacks any of them raises std::runtime_error.
    static void Init();

    // A delegate of the run-time type t over func (with self first). Before Init: LuaException.
    static lunex::DelegateBase CreateDelegate(const engine::TypeInfo& t, const lunex::LuaFunctionPtr& func);
    static lunex::DelegateBase CreateDelegate(const engine::TypeInfo& t, const lunex::LuaFunctionPtr& func,
                                              const lunex::LuaTablePtr& self);
    template <lunex::DelegateType D>
    static D CreateDelegate(const lunex::LuaFunctionPtr& func) {
        return D::Cast(CreateDelegate(D::StaticType(), func));
    }
    template <lunex::DelegateType D>
    static D CreateDelegate(const lunex::LuaFunctionPtr& func, const lunex::LuaTablePtr& self) {
        return D::Cast(CreateDelegate(D::StaticType(), func, self));
    }

    // obj without its first entry bound to func; the entry's function goes to the deferred release.
    static lunex::DelegateBase RemoveDelegate(const lunex::DelegateBase& obj, const lunex::LuaFunctionPtr& func);
    // obj without its first entry whose bridge equals dg's (its function and table go to the
    // deferred release); a dg not made from a script function is removed plainly.
    static lunex::DelegateBase RemoveDelegate(const lunex::DelegateBase& obj, const lunex::DelegateBase& dg);
    template <lunex::DelegateType D>
    static D RemoveDelegate(const D& obj, const lunex::LuaFunctionPtr& func) {
        return D::Cast(RemoveDelegate(static_cast<const lunex::DelegateBase&>(obj), func));
    }
    template <lunex::DelegateType D>
    static D RemoveDelegate(const D& obj, const D& dg) {
        return D::Cast(RemoveDelegate(static_cast<const lunex::DelegateBase&>(obj),
                                      static_cast<const lunex::DelegateBase&>(dg)));
    }
};

}  // namespace Framework
