// Two helpers for any scroll view, apart from the recycling lists.
//
// ScrollSlider keeps a slider and a scroll view in step both ways: scrolling moves the slider
// (which shows 1 while the content fits in the component's rectangle), moving the slider scrolls
// the view. The slider, and optionally the scroll view, are set on the scene object; without a
// scroll view it takes the one on its own object.
//
// ScrollRectLock watches how far a vertical scroll view is scrolled down from its top and reports
// through lockAction when that distance passes lockThreshold either way; BeforeLock and
// LockPosition keep the same content in view while content grows at the top. Neither has a
// script interface. Main thread only.
#pragma once

#include <limits>

#include "bindings/DelegateCatalogue.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class RectTransform;
class ScrollRect;
class Slider;
}  // namespace engine

class ScrollSlider : public engine::Component {
    KIV_TYPE(ScrollSlider, engine::Component, "ScrollSlider")

    engine::Ref<engine::Slider> slider;
    void SetScrollRect(engine::ScrollRect* s);
    engine::ScrollRect* scrollRect() const { return scrollRect_.Get(); }

    // "slider" and "scrollRect": the component of that kind on the named object.
    bool SetObjectField(std::string_view name, engine::SceneObject& target) override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void ScrollToSlider();
    void SliderToScroll(float value);

    engine::Ref<engine::ScrollRect> scrollRect_;
    engine::Ref<engine::RectTransform> rectContent_;
    engine::Rect scrollSize_{};
    int scrollListener_ = 0;
    int sliderListener_ = 0;
};

namespace Framework {

class ScrollRectLock : public engine::Component {
    KIV_TYPE(ScrollRectLock, engine::Component, "Framework.ScrollRectLock")

    using LockAction = Delegates::System_Action_bool;

    bool lockForever = true;
    float lockThreshold = 0;
    LockAction lockAction;

    void BeforeLock();
    // Restores the remembered distance between the view and the content's bottom; always true.
    bool LockPosition();
    void ResetHasLock() { hasLock_ = false; }
    bool AutoLock() const { return hasLock_; }

    // "lockForever" (bool), "lockThreshold" (number).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    void Start() override;
    void LateUpdate() override;

private:
    float ContentHeight() const;

    engine::Ref<engine::ScrollRect> scrollRect_;
    float lastContentHeight_ = std::numeric_limits<float>::lowest();
    float lastContentYPos_ = std::numeric_limits<float>::lowest();
    bool hasLock_ = false;
};

}  // namespace Framework
