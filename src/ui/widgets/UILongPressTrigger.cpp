/*
 * Turns pointer events into a chain of delayed calls to itself. A down schedules the first step; a
 * step fires the listener and schedules its successor; an up cancels what is pending. The press
 * counter lets a step notice, after the listener returns, that the press it belonged to is over.
 */
#include "ui/widgets/UILongPressTrigger.h"

#include <algorithm>
#include <utility>

#include "core/CLogger.h"
#include "core/SceneNodeUtil.h"
#include "core/UIEventUtil.h"
#include "ui/widgets/TriggerCalls.h"

namespace Framework {

namespace {
// Registering, invoking and cancelling must use this same name.
constexpr const char* kStep = "LongPressStep";
}

UILongPressTrigger* UILongPressTrigger::Get(engine::SceneObject* go) {
    if (go == nullptr || go->IsDestroyed()) return nullptr;
    return SceneNodeUtil::AddComponentOnce<UILongPressTrigger>(go);
}

void UILongPressTrigger::Awake() {
    RegisterMessage(kStep, [this](const std::string&) { Step(); });
}

void UILongPressTrigger::AddLongPressListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table,
                                              lunex::Value param) {
    // The whole entry is replaced, so a C++ handler set earlier is gone and does not fire beside
    // the script function.
    longPressHandler = LongPressEntry{{}, std::move(param), std::move(fn), std::move(table)};
}

void UILongPressTrigger::AddLongPressListener(LongPressHandler handler, lunex::Value param) {
    longPressHandler = LongPressEntry{std::move(handler), std::move(param), {}, {}};
}

void UILongPressTrigger::RemoveLongPressListener() {
    longPressHandler = LongPressEntry{};
    triggerIndex = 0;
    triggerTime.reset();
    // When the listener removes itself from within a step, cancelling is not enough: the raised
    // counter tells that step not to schedule another.
    ++press_;
    CancelInvoke(kStep);
}

bool UILongPressTrigger::HasListener() const {
    return static_cast<bool>(longPressHandler.handler) || trigger::IsBound(longPressHandler.luaHandler);
}

void UILongPressTrigger::Fire(int index) {
    if (!trigger::SingleTouch()) return;
    LongPressEntry e = longPressHandler;  // the listener may replace or remove itself
    if (e.handler) e.handler(index, e.param);
    trigger::CallScript("UILongPressTrigger", e.luaHandler, e.luaHandlerTarget, false, {lunex::Value(index), e.param});
}

// Needs a non-empty schedule, since size() - 1 would wrap on an empty one. With delays {0.5, 0.2},
// position 0 waits 0.5, position 1 waits 0.2, and position 5 is clamped to 1 and waits 0.2 again.
void UILongPressTrigger::Schedule(std::size_t position) {
    const std::vector<float>& delays = *triggerTime;
    Invoke(kStep, delays[std::min(position, delays.size() - 1)]);
}

void UILongPressTrigger::OnPointerDown(engine::PointerEventData&) {
    if (!HasListener()) return;
    CancelInvoke(kStep);
    ++press_;
    triggerIndex = 0;
    if (!triggerTime || triggerTime->empty()) {
        CLogger::LogError("UILongPressTrigger: no press schedule set on " + UIEventUtil::GetGOPath(&sceneObject()) +
                          "; only a release is reported");
        return;
    }
    Schedule(0);
}

void UILongPressTrigger::Step() {
    if (!HasListener() || !sceneObject().activeInHierarchy() || !triggerTime || triggerTime->empty()) {
        CancelInvoke(kStep);
        return;
    }
    const unsigned press = press_;
    Fire(triggerIndex);
    // The listener may have ended or restarted the press.
    if (press != press_ || !HasListener() || !triggerTime || triggerTime->empty()) return;
    // Raised after the call, so the first step reports 0 and the second 1.
    ++triggerIndex;
    Schedule(static_cast<std::size_t>(triggerIndex));
}

void UILongPressTrigger::OnPointerUp(engine::PointerEventData&) {
    if (!HasListener()) return;
    // An index still at 0 means no step has finished, so a short tap reports 0 here; after one
    // step it is 1 and the release stays silent.
    if (triggerIndex <= 0) Fire(0);
    ++press_;
    CancelInvoke(kStep);
    triggerIndex = 0;
}

void UILongPressTrigger::OnDestroy() {
    if (trigger::IsBound(longPressHandler.luaHandler)) {
        UIEventUtil::LogErrorGOPath("UILongPressTrigger", &sceneObject());
    }
}

}  // namespace Framework
