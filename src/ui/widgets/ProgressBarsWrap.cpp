/*
 * Publishes the mask bar and the timer bar to Lua as two classes. Small free functions taking the
 * bar as their first argument stand between the script call and the member function, and each
 * Register binds them under the script-side names. The timer bar's class is opened on top of the
 * mask bar's, so it lists only what it adds or answers differently.
 */
#include "ui/widgets/ProgressBarsWrap.h"

#include <optional>
#include <string>
#include <utility>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"
#include "ui/widgets/ProgressBars.h"

namespace {

using Framework::UIMaskProgressBar;
using Framework::UITimerProgressBar;

void SetTextPrefix(UIMaskProgressBar& self, std::optional<std::string> prefix) { self.SetTextPrefix(std::move(prefix)); }
void SetTotal(UIMaskProgressBar& self, float total) { self.SetTotalProgress(total); }
void SetCur(UIMaskProgressBar& self, float value) { self.SetCurProgress(value); }
// GetPercent is virtual, so a timer bar passed here still answers with its own version: at a
// fraction of 0.25 with `increase` off it gives 0.75.
float Percent(UIMaskProgressBar& self) { return self.GetPercent(); }
float TimerPercent(UITimerProgressBar& self) { return self.GetPercent(); }

// Default arguments are not part of a function pointer's type, so each argument count needs its
// own function. The member's defaults fill the rest: a script call with 5 alone runs StartTime(5,
// 0, true, false).
void Start1(UITimerProgressBar& self, float d) { self.StartTime(d); }
void Start2(UITimerProgressBar& self, float d, float t) { self.StartTime(d, t); }
void Start3(UITimerProgressBar& self, float d, float t, bool inc) { self.StartTime(d, t, inc); }
void Start4(UITimerProgressBar& self, float d, float t, bool inc, bool rep) { self.StartTime(d, t, inc, rep); }
void Stop(UITimerProgressBar& self) { self.StopTime(); }
void Pause(UITimerProgressBar& self) { self.PauseTime(); }
void Resume(UITimerProgressBar& self) { self.ResumeTime(); }
void ResetTime(UITimerProgressBar& self) { self.Reset(); }
// A lone function becomes the host callback; with a table both are kept as the script listener.
void AddHost(UITimerProgressBar& self, Delegates::System_Action d) {
    std::function<void()> handler;
    // An empty delegate leaves `handler` empty too. Wrapping it regardless would produce a
    // callable that looks set but has nothing to call.
    if (d) handler = [d = std::move(d)] { d(); };
    self.AddFinishListener(std::move(handler));
}
void AddScript(UITimerProgressBar& self, lunex::LuaFunctionPtr f, lunex::LuaTablePtr t) {
    self.AddFinishListener(std::move(f), std::move(t));
}
void Remove(UITimerProgressBar& self) { self.RemoveFinishListener(); }

}  // namespace

void Framework_UIMaskProgressBarWrap::Register(lunex::LuaState& L) {
    using T = UIMaskProgressBar;
    L.OpenClass(T::StaticType(), &engine::Component::StaticType());
    L.AddFunction("Get", lunex::CheckedOverloads<T, "Get", &T::Get>);
    L.AddFunction("GetFrom", lunex::CheckedOverloads<T, "GetFrom", &T::GetFrom>);
    L.AddFunction("SetTextPrefix", lunex::CheckedOverloads<T, "SetTextPrefix", &SetTextPrefix>);
    L.AddFunction("SetTotalProgress", lunex::CheckedOverloads<T, "SetTotalProgress", &SetTotal>);
    L.AddFunction("GetPercent", lunex::CheckedOverloads<T, "GetPercent", &Percent>);
    L.AddFunction("SetCurProgress", lunex::CheckedOverloads<T, "SetCurProgress", &SetCur>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Framework_UITimerProgressBarWrap::Register(lunex::LuaState& L) {
    using T = UITimerProgressBar;
    L.OpenClass(T::StaticType(), &UIMaskProgressBar::StaticType());
    // Listed again although the base class has both names: these yield a timer bar, while the
    // base's versions are content with a plain mask bar.
    L.AddFunction("Get", lunex::CheckedOverloads<T, "Get", &T::Get>);
    L.AddFunction("GetFrom", lunex::CheckedOverloads<T, "GetFrom", &T::GetFrom>);
    L.AddFunction("GetPercent", lunex::CheckedOverloads<T, "GetPercent", &TimerPercent>);
    // The four forms differ in argument count: duration, then start time, direction and repeat.
    L.AddFunction("StartTime", lunex::CheckedOverloads<T, "StartTime", &Start1, &Start2, &Start3, &Start4>);
    L.AddFunction("StopTime", lunex::CheckedOverloads<T, "StopTime", &Stop>);
    L.AddFunction("PauseTime", lunex::CheckedOverloads<T, "PauseTime", &Pause>);
    L.AddFunction("ResumeTime", lunex::CheckedOverloads<T, "ResumeTime", &Resume>);
    L.AddFunction("Reset", lunex::CheckedOverloads<T, "Reset", &ResetTime>);
    // By argument count alone, so that a plain function reaches the host form.
    L.AddFunction("AddFinishListener", lunex::Overloads<T, "AddFinishListener", &AddHost, &AddScript>);
    L.AddFunction("RemoveFinishListener", lunex::CheckedOverloads<T, "RemoveFinishListener", &Remove>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}
