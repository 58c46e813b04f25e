// The script face of a single-instance component's base: its static Instance and Exists, read-only.
// Each manager's wrapper file names its own base's wrapper through this.
#pragma once

#include <string>

#include "core/Singleton.h"
#include "lunex/LuaState.h"
#include "lunex/Wrap.h"

namespace Framework {

template <class T>
struct SingletonSceneletBase {
    static T* GetInstance() { return SingletonScenelet<T>::Instance(); }
    static bool GetExists() { return SingletonScenelet<T>::Exists(); }

    static void Register(lunex::LuaState& L) {
        L.OpenClass(SingletonScenelet<T>::StaticType(), &engine::Component::StaticType());
        L.AddFunction("__eq", lunex::ObjectEq);
        L.AddFunction("__tostring", lunex::ToString);
        L.AddVariable("Instance", lunex::Getter<&GetInstance>, nullptr);
        L.AddVariable("Exists", lunex::Getter<&GetExists>, nullptr);
        L.CloseClass();
    }
};

}  // namespace Framework
