/*
 * Exposes HRobotEngine to scripts. Register opens the class, adds its functions and closes it
 * again. The three setters bind to adapters defined here, not to the facade itself, because
 * scripts pass catalogue delegates while the facade stores std::function objects. Each adapter
 * moves the delegate into a lambda, so the stored callback carries it along.
 */
#include "cloud/HRobotEngineWrap.h"

#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Delegate.h"
#include "lunex/Wrap.h"

namespace {

using Halvane::HRobot::HRobotEngine;
using UrlDelegate = Delegates::Halvane_HRobot_HRobotEngine_HRobotURLCallback;
using ShowDelegate = Delegates::Halvane_HRobot_HRobotEngine_HRobotShowCallback;
using CloseDelegate = Delegates::Halvane_HRobot_HRobotEngine_HRobotCloseCallback;

// A script function (or a delegate made by the type's constructor) becomes the stored callback;
// nil clears it.
void SetURLCallback(UrlDelegate d) {
    HRobotEngine::HRobotURLCallback callback;
    // Only a set delegate is wrapped: a lambda around an empty one would make a non-empty
    // std::function, and the relay's test for a missing callback would let the call through.
    if (d) callback = [d = std::move(d)](std::string_view url) { d(url); };
    HRobotEngine::SetURLCallback(std::move(callback));
}

void SetHRobotShowCallback(ShowDelegate d) {
    HRobotEngine::HRobotShowCallback callback;
    if (d) callback = [d = std::move(d)] { d(); };
    HRobotEngine::SetHRobotShowCallback(std::move(callback));
}

void SetHRobotCloseCallback(CloseDelegate d) {
    HRobotEngine::HRobotCloseCallback callback;
    if (d) callback = [d = std::move(d)] { d(); };
    HRobotEngine::SetHRobotCloseCallback(std::move(callback));
}

}  // namespace

void Halvane_HRobot_HRobotEngineWrap::Register(lunex::LuaState& L) {
    using T = HRobotEngine;
    L.OpenClass(T::StaticType());
    // One signature each; a call that fits none raises "invalid arguments to method: ...".
    L.AddFunction("Show", lunex::Overloads<T, "Show", &T::Show>);
    L.AddFunction("Close", lunex::Fn<&T::Close>);
    L.AddFunction("SetURLCallback", lunex::Overloads<T, "SetURLCallback", &SetURLCallback>);
    L.AddFunction("SetHRobotShowCallback", lunex::Overloads<T, "SetHRobotShowCallback", &SetHRobotShowCallback>);
    L.AddFunction("SetHRobotCloseCallback", lunex::Overloads<T, "SetHRobotCloseCallback", &SetHRobotCloseCallback>);
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
