/*
 * Turns the pressure of touch 0 into a single script call per press. Each Update first passes the
 * gates (pressure support, IsCanTouch, at least one touch), then compares the pressure with
 * preesureMax. The isTouchUp flag is the latch between frames: firing clears it and the end of the
 * touch sets it again. OnDestroy reports a listener that is still bound and then drops it.
 */
#include "ui/widgets/ThreeDTouchTrigger.h"

#include <string>
#include <utility>

#include "core/CLogger.h"
#include "core/SceneNodeUtil.h"
#include "core/UIEventUtil.h"
#include "engine/Input.h"
#include "engine/SceneObject.h"
#include "lunex/Stack.h"

namespace Kiv {

namespace {

// The pressure as the log shows it: the shortest text that reads back the same.
std::string PressureText(float p) {
    // std::to_string writes six decimals, so 2.5 comes as "2.500000" and leaves as "2.5". The dot
    // stops the loop, so "10.000000" becomes "10." and then "10", keeping its own zero.
    std::string s = std::to_string(p);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

ThreeDTouchTrigger* ThreeDTouchTrigger::Get(engine::SceneObject* go) {
    return Framework::SceneNodeUtil::AddComponentOnce<ThreeDTouchTrigger>(go);
}

void ThreeDTouchTrigger::Awake() { hitTest_ = std::make_unique<UiHitTest>(); }

void ThreeDTouchTrigger::AddPressOnceListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    _luaPressOnceCallBack = std::move(fn);
    _luaPressOnceObject = std::move(table);
}

void ThreeDTouchTrigger::RemovePressListener() {
    _luaPressOnceCallBack = nullptr;
    _luaPressOnceObject = nullptr;
}

bool ThreeDTouchTrigger::IsPointerOverUIObject() {
    const engine::Vector3 m = engine::Input::mousePosition();
    return hitTest_ && hitTest_->Hits({m.x, m.y});
}

bool ThreeDTouchTrigger::IsCanTouch() {
    // Ignoring the interface skips the hit test and accepts the touch whatever lies under it.
    // Otherwise a current event system is required, and without one the touch is refused.
    if (isIgnoreUIThrough) {
        if (hitTest_) hitTest_->ClearResults();
        return true;
    }
    return engine::EventSystem::current() != nullptr && !IsPointerOverUIObject();
}

void ThreeDTouchTrigger::Update() {
    if (!engine::Input::touchPressureSupported() || !IsCanTouch() || engine::Input::touchCount() == 0) return;
    const engine::Touch touch = engine::Input::GetTouch(0);
    Framework::CLogger::Log("3DTouch Pressure" + PressureText(touch.pressure));
    // With the default threshold of 4, pressures 3, 4, 5 on successive frames fire at 4 only,
    // because 5 finds the latch already cleared. The latch is spent even when no listener is
    // bound.
    if (touch.pressure >= preesureMax && isTouchUp) {
        isTouchUp = false;
        Framework::CLogger::Log("3DTouch 触发回调函数;");
        if (_luaPressOnceCallBack && _luaPressOnceCallBack->IsAlive()) {
            // The local copy keeps the function referenced if the script removes or replaces the
            // listener during the call.
            const lunex::LuaFunctionPtr fn = _luaPressOnceCallBack;
            if (_luaPressOnceObject && _luaPressOnceObject->IsAlive()) {
                fn->Invoke<void>(_luaPressOnceObject);
            } else {
                fn->Invoke<void>();
            }
        }
    }
    // Re-arming comes after the threshold test, so a last frame that still reads a high pressure
    // cannot fire the same press twice.
    if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled) {
        Framework::CLogger::Log("3DTouch 手指离开屏幕或者被系统中断");
        isTouchUp = true;
    }
}

void ThreeDTouchTrigger::OnDestroy() {
    if (_luaPressOnceCallBack && _luaPressOnceCallBack->IsAlive()) {
        Framework::UIEventUtil::LogErrorGOPath("ThreeDTouchTrigger", &sceneObject());
    }
    RemovePressListener();
    if (hitTest_) hitTest_->Drop();
}

}  // namespace Kiv
