/*
 * Shows progress by resizing a mask over a bar picture, and builds a timer on top of that. Awake
 * finds the parts and measures the picture; SetCurProgress then turns a value into a fraction, a
 * mask size and a label. The timer's Update feeds its running time into SetCurProgress and reads
 * the resulting _percent to decide when to call the finish listener.
 */
#include "ui/widgets/ProgressBars.h"

#include <utility>

#include "core/CLogger.h"
#include "core/GeometryUtil.h"
#include "core/SceneNodeUtil.h"
#include "core/StringUtil.h"
#include "core/UIEventUtil.h"
#include "engine/Time.h"
#include "ui/widgets/TriggerCalls.h"
#include "ui/widgets/WidgetFinders.h"

namespace Framework {

UIMaskProgressBar* UIMaskProgressBar::Get(engine::SceneObject* go) { return widgets::GetOrAdd<UIMaskProgressBar>(go); }
UIMaskProgressBar* UIMaskProgressBar::GetFrom(engine::SceneObject* container, const std::optional<std::string>& path) {
    return widgets::GetOrAddUnder<UIMaskProgressBar>(container, path);
}

void UIMaskProgressBar::Awake() {
    engine::SceneObject* self = &sceneObject();
    _barMaskRect = engine::Ref<engine::RectTransform>(SceneNodeUtil::FindChildComponent<engine::RectTransform>(self, "BarMask"));
    _barText = engine::Ref<engine::Text>(SceneNodeUtil::FindChildComponent<engine::Text>(self, "BarText"));
    engine::RectTransform* mask = _barMaskRect.Get();
    engine::RectTransform* picture =
        mask != nullptr ? SceneNodeUtil::FindChildComponent<engine::RectTransform>(&mask->sceneObject(), "BarImage") : nullptr;
    // The mask and picture are required because the full size is measured from the picture; a
    // missing BarText goes unreported and just leaves the bar without a label.
    if (picture == nullptr) {
        CLogger::LogError("UIMaskProgressBar: " + UIEventUtil::GetGOPath(self) + " needs a \"BarMask\" child with a \"BarImage\" child");
        return;
    }
    const float w = GeometryUtil::GetWidth(*picture);
    const float h = GeometryUtil::GetHeight(*picture);
    // The longer side sets the direction: a picture of 200 by 20 fills by width with a full size
    // of 200. A square one fills by height.
    _isHorizontal = w > h;
    _barTotalSize = _isHorizontal ? w : h;
}

void UIMaskProgressBar::SetCurProgress(float value) {
    _curValue = value;
    float fraction = 0;
    // A total at or near zero gives a fraction of 0 and avoids the division.
    if (_totalValue > 0.0001f) {
        fraction = value / _totalValue;
        if (fraction > 1) fraction = 1;
        if (fraction < 0) fraction = 0;
    }
    _percent = fraction;
    if (engine::RectTransform* mask = _barMaskRect.Get()) {
        if (_isHorizontal) {
            // With a total of 120 and a full size of 200, the value 30 gives 0.25 and a mask 50
            // wide.
            GeometryUtil::SetWidth(*mask, fraction * _barTotalSize);
        } else {
            GeometryUtil::SetHeight(*mask, fraction * _barTotalSize);
        }
    }
    if (engine::Text* label = _barText.Get()) {
        // The label uses the value as given, so it can pass the total while the mask stays within
        // its full size.
        std::string text = StringUtil::FormatGeneral(_curValue) + "/" + StringUtil::FormatGeneral(_totalValue);
        if (_textPrefix && !_textPrefix->empty()) text = *_textPrefix + text;
        label->SetText(std::move(text));
    }
}

void UITimerProgressBar::FinishHandlerEntry::InvokeCallback() const {
    if (handler) handler();
    trigger::CallScript("UITimerProgressBar", luaHandler, luaHandlerTarget, false, {});
}

void UITimerProgressBar::FinishHandlerEntry::Reset() {
    handler = nullptr;
    luaHandler.reset();
    luaHandlerTarget.reset();
}

UITimerProgressBar* UITimerProgressBar::Get(engine::SceneObject* go) { return widgets::GetOrAdd<UITimerProgressBar>(go); }
UITimerProgressBar* UITimerProgressBar::GetFrom(engine::SceneObject* container, const std::optional<std::string>& path) {
    return widgets::GetOrAddUnder<UITimerProgressBar>(container, path);
}

void UITimerProgressBar::StartTime(float duration, float curTime, bool increase, bool repeat) {
    _curTime = curTime;
    _totalTime = duration;
    _increase = increase;
    _repeat = repeat;
    _pause = false;
    SetTotalProgress(duration);
}

void UITimerProgressBar::AddFinishListener(std::function<void()> handler) {
    // Clearing the whole entry first drops a script function set earlier, so the two kinds of
    // listener replace each other.
    _finishEntry.Reset();
    _finishEntry.handler = std::move(handler);
}

void UITimerProgressBar::AddFinishListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    _finishEntry.Reset();
    _finishEntry.luaHandler = std::move(fn);
    _finishEntry.luaHandlerTarget = std::move(target);
}

void UITimerProgressBar::Update() {
    if (_pause) return;
    _curTime += engine::Time::deltaTime();
    // Capping the time makes the last step land exactly on the total: at 2.9 of 3 seconds, a step
    // of 0.2 gives 3, a fraction of 1 and the finish call.
    if (_curTime > _totalTime) _curTime = _totalTime;
    SetCurProgress(_curTime);
    if (_percent >= 1) {
        const FinishHandlerEntry entry = _finishEntry;  // the listener may replace itself
        entry.InvokeCallback();
        if (_repeat) {
            // A repeat starts from zero, not from the start time given to StartTime, and the time
            // cut off by the cap isn't carried over.
            _curTime = 0;
        } else {
            _pause = true;
        }
    }
}

}  // namespace Framework
