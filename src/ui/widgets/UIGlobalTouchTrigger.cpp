/*
 * Watches for the end of a press and hands its screen point to two kinds of listener, one for each
 * release and one for releases outside the object's rectangle. Adding or removing a listener goes
 * through CheckEnabled, which switches the component on or off and so decides whether Update runs.
 * Within Update the global listeners come before the outside test, and the object may be gone
 * after each of them.
 */
#include "ui/widgets/UIGlobalTouchTrigger.h"

#include <utility>

#include "core/CLogger.h"
#include "core/GeometryUtil.h"
#include "core/UIEventUtil.h"
#include "engine/Input.h"
#include "engine/RectTransform.h"
#include "ui/widgets/TriggerCalls.h"

namespace Framework {

UIGlobalTouchTrigger* UIGlobalTouchTrigger::Get(engine::SceneObject* go) {
    // A destroyed object counts as missing, so no component is added to it.
    if (go == nullptr || go->IsDestroyed()) return nullptr;
    if (auto* found = go->GetComponent<UIGlobalTouchTrigger>()) return found;
    return go->AddComponent<UIGlobalTouchTrigger>();
}

void UIGlobalTouchTrigger::AddGlobalListener(Callback callback) {
    globalCallback_ = std::move(callback);
    CheckEnabled();
}
// Replaces function and table together, so a call without a table also drops the table of the
// previous listener.
void UIGlobalTouchTrigger::AddGlobalListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    globalHandler_ = std::move(fn);
    globalHandlerTarget_ = std::move(table);
    CheckEnabled();
}
void UIGlobalTouchTrigger::RemoveGlobalListener() {
    globalCallback_ = nullptr;
    globalHandler_.reset();
    globalHandlerTarget_.reset();
    CheckEnabled();
}
void UIGlobalTouchTrigger::AddIgnoreTargetListener(Callback callback) {
    ignoreTargetCallback_ = std::move(callback);
    CheckEnabled();
}
void UIGlobalTouchTrigger::AddIgnoreTargetListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    ignoreHandler_ = std::move(fn);
    ignoreHandlerTarget_ = std::move(table);
    CheckEnabled();
}
void UIGlobalTouchTrigger::RemoveIgnoreTargetListener() {
    ignoreTargetCallback_ = nullptr;
    ignoreHandler_.reset();
    ignoreHandlerTarget_.reset();
    CheckEnabled();
}

bool UIGlobalTouchTrigger::HasOutsideListener() const {
    return static_cast<bool>(ignoreTargetCallback_) || trigger::IsBound(ignoreHandler_);
}

// Must follow each change of a listener field. If it were left out after an add, the component
// could stay disabled and the new listener would hear nothing.
void UIGlobalTouchTrigger::CheckEnabled() {
    SetEnabled(HasOutsideListener() || static_cast<bool>(globalCallback_) || trigger::IsBound(globalHandler_));
}

void UIGlobalTouchTrigger::Update() {
    engine::Vector2 point;
    // The mouse is asked first and the touch only otherwise, so one frame reports at most one
    // release even when both end together.
    if (engine::Input::GetMouseButtonUp(0)) {
        const engine::Vector3 m = engine::Input::mousePosition();
        point = {m.x, m.y};
    } else if (engine::Input::touchCount() > 0 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Ended) {
        point = engine::Input::GetTouch(0).position;
    } else {
        return;
    }
    // Listeners may replace themselves or destroy this object: work from copies and check after.
    const engine::Ref<UIGlobalTouchTrigger> self(this);
    const Callback global = globalCallback_;
    if (global) global();
    if (!self.IsAlive()) return;
    trigger::CallScript("UIGlobalTouchTrigger.globalHandler", lunex::LuaFunctionPtr(globalHandler_),
                        globalHandlerTarget_, true, {point.x, point.y});
    // The outside listener is looked up again here because a global listener may have removed it a
    // moment ago.
    if (!self.IsAlive() || !HasOutsideListener()) return;

    const auto* rect = sceneObject().GetComponent<engine::RectTransform>();
    if (!uiCanvas.IsAlive() || rect == nullptr) {
        CLogger::LogError("UIGlobalTouchTrigger: " + UIEventUtil::GetGOPath(&sceneObject()) +
                          (rect == nullptr ? " has no rectangle" : " needs uiCanvas") +
                          " for the outside test; outside listener skipped");
        return;
    }
    // A release inside the rectangle ends here. The camera is passed on even when none is set,
    // unlike the canvas, which the test above requires.
    if (GeometryUtil::RectContainsScreenPoint({point.x, point.y, 0}, *uiCanvas.Get(), *rect, uiCamera.Get())) return;
    const Callback outside = ignoreTargetCallback_;
    if (outside) outside();
    if (!self.IsAlive()) return;
    trigger::CallScript("UIGlobalTouchTrigger.ignoreHandler", lunex::LuaFunctionPtr(ignoreHandler_),
                        ignoreHandlerTarget_, true, {point.x, point.y});
}

void UIGlobalTouchTrigger::OnDestroy() {
    ignoreTargetCallback_ = nullptr;
    globalCallback_ = nullptr;
    // Script functions still bound at this point are logged with the object's path before they are
    // released, which shows which object was destroyed without its remove call.
    if (trigger::IsBound(globalHandler_)) {
        UIEventUtil::LogErrorGOPath("UIGlobalTouchTrigger.globalHandler", &sceneObject());
    }
    if (trigger::IsBound(ignoreHandler_)) {
        UIEventUtil::LogErrorGOPath("UIGlobalTouchTrigger.ignoreHandler", &sceneObject());
    }
    globalHandler_.reset();
    ignoreHandler_.reset();
}

}  // namespace Framework
