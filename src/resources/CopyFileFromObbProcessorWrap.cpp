/*
 * Lets scripts reach the copy processor: each Register function describes one class to the script
 * state and ties its names to small adapters that run on the C++ object. StartProcess is bound raw
 * because it has to tell its two call forms apart by argument count and type, while the properties
 * go through typed getters and are registered without a setter.
 */
#include "resources/CopyFileFromObbProcessorWrap.h"

#include <optional>

#include "lunex/Exceptions.h"
#include "lunex/Wrap.h"

namespace {

using Framework::CopyFileFromObbProcessor;
using T = CopyFileFromObbProcessor;
using Base = Framework::SingletonScenelet<T>;

// StartProcess(handler) or StartProcess(function, table). The handler's callback type is not one
// that a script function can back, so the one-argument form takes none only from scripts; a
// function goes with its table (or nil) through the other form.
int StartProcess(lua_State* L) {
    // The count includes the object itself at index 1, so n is 2 for the one-argument form and 3
    // for a function with its table.
    const int n = lua_gettop(L);
    const auto invalid = [L] { lunex::Throw(L, "invalid arguments to method: Framework.CopyFileFromObbProcessor.StartProcess"); };
    if ((n != 2 && n != 3) || !lunex::Stack<T*>::Test(L, 1)) invalid();
    // Tested ahead of the nil check below, so that a lone function gets this specific message
    // instead of the general one.
    if (n == 2 && lua_isfunction(L, 2)) {
        lunex::Throw(L, "Delegate Framework.CopyFileFromObbProcessor.CompleteCallBack not register");
    }
    if (n == 2 && !lua_isnil(L, 2)) invalid();
    // Nil passes in either place, so (nil, nil) is valid and still takes the script form; a
    // function followed by a number is refused.
    if (n == 3 && ((!lua_isfunction(L, 2) && !lua_isnil(L, 2)) || (!lua_istable(L, 3) && !lua_isnil(L, 3)))) invalid();
    T* self = lunex::Stack<T*>::Get(L, 1);
    if (self == nullptr) lunex::Throw(L, "attempt to index StartProcess on a nil value");
    if (n == 2) {
        self->StartProcess(std::nullopt);
    } else {
        lunex::LuaFunctionPtr fn = lunex::Stack<lunex::LuaFunctionPtr>::Get(L, 2);
        lunex::LuaTablePtr target = lunex::Stack<lunex::LuaTablePtr>::Get(L, 3);
        self->StartProcess(std::move(fn), std::move(target));
    }
    return 0;
}

bool IsProcessFinish(T& self) { return self.IsProcessFinish(); }

T* Instance() { return T::Instance(); }
bool Exists() { return T::Exists(); }

}  // namespace

void Framework_CopyFileFromObbProcessorWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Base::StaticType());
    L.AddFunction("StartProcess", lunex::RawFn<&StartProcess>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("IsProcessFinish", lunex::Getter<&IsProcessFinish>, nullptr);
    L.CloseClass();
}

void Framework_SingletonScenelet_Framework_CopyFileFromObbProcessorWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Base::StaticType(), &engine::Component::StaticType(), "SingletonScenelet_Framework_CopyFileFromObbProcessor");
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}
