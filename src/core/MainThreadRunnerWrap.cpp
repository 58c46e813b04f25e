#include "core/MainThreadRunnerWrap.h"

#include <any>
#include <functional>
#include <string>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"

namespace {

using Framework::MainThreadRunner;
using T = MainThreadRunner;
using Base = ::SingletonSpawningScenelet<T>;
using Action = Delegates::System_Action;
using ActionWithPara = Delegates::System_Action_object;

// The name of the function behind a posted action for the runner's failure line: where the script
// function was defined.
std::string FunctionName(lua_State* L, int idx) {
    if (!lua_isfunction(L, idx)) return "nil";
    lua_Debug ar{};
    lua_pushvalue(L, idx);
    if (lua_getinfo(L, ">S", &ar) == 0) return "lua function";
    return std::string("lua function ") + ar.short_src + ":" + std::to_string(ar.linedefined);
}

// RunOnMainThread(fn) or RunOnMainThread(fn, value) on the runner.
int RunOnMainThread(lua_State* L) {
    const int n = lua_gettop(L);
    // A value of the wrong kind in the function's slot is the conversion's argument error.
    if ((n != 2 && n != 3) || !lunex::Stack<T*>::Test(L, 1)) {
        lunex::Throw(L, "invalid arguments to method: Framework.MainThreadRunner.RunOnMainThread");
    }
    T* self = lunex::Stack<T*>::Get(L, 1);
    if (self == nullptr) lunex::Throw(L, "attempt to index RunOnMainThread on a nil value");
    std::string name = FunctionName(L, 2);
    if (n == 2) {
        Action d = lunex::Stack<Action>::Get(L, 2);
        MainThreadRunner::Action action;
        if (d) action = [d] { d(); };
        self->RunOnMainThread(std::move(action), std::move(name));
    } else {
        ActionWithPara d = lunex::Stack<ActionWithPara>::Get(L, 2);
        lunex::Value para = lunex::Stack<lunex::Value>::Get(L, 3);
        MainThreadRunner::ActionWithPara action;
        if (d) action = [d](std::any p) { d(std::any_cast<const lunex::Value&>(p)); };
        self->RunOnMainThread(std::move(action), std::any(std::move(para)), std::move(name));
    }
    return 0;
}

// An empty delegate stays a call that fails when it fires: the failure ends the routine, as any
// other failure of a delayed action does.
MainThreadRunner::Action ToAction(Action d) {
    return [d = std::move(d)] { d(); };
}

engine::RoutineHandle WaitAndExecute(T& self, float delay, Action fn) { return self.WaitAndExecute(delay, ToAction(fn)); }
engine::RoutineHandle WaitOneFrame(T& self, Action fn) { return self.WaitOneFrame(ToAction(fn)); }
engine::RoutineHandle WaitFramesAndExecute(T& self, double frames, Action fn) {
    // The fraction is dropped; values beyond the integer range stay at its ends, NaN is 0.
    return self.WaitFramesAndExecute(lunex::detail::TruncateNumber<int>(frames), ToAction(fn));
}

T* Instance() { return T::Instance(); }
bool Exists() { return T::Exists(); }

}  // namespace

void Framework_MainThreadRunnerWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Base::StaticType());
    L.AddFunction("RunOnMainThread", lunex::RawFn<&RunOnMainThread>);
    L.AddFunction("WaitAndExecute", lunex::Fn<&WaitAndExecute>);
    L.AddFunction("WaitOneFrame", lunex::Fn<&WaitOneFrame>);
    L.AddFunction("WaitFramesAndExecute", lunex::Fn<&WaitFramesAndExecute>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Framework_SingletonSpawningScenelet_Framework_MainThreadRunnerWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Base::StaticType(), &engine::Component::StaticType(), "SingletonSpawningScenelet_Framework_MainThreadRunner");
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}
