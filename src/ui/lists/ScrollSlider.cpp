/*
 * Couples a scroll view with a slider, and separately reports and preserves the scroll distance of
 * a vertical view. In ScrollSlider, Awake settles which scroll view is used, Start subscribes to
 * both controls, and from then on a change of one is written to the other. In ScrollRectLock,
 * LateUpdate turns the distance from the top into lock and unlock calls, while BeforeLock and
 * LockPosition form a pair to be called before and after the content grows.
 */
#include "ui/lists/ScrollSlider.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/GeometryUtil.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"

using Framework::GeometryUtil;

// --- ScrollSlider ---------------------------------------------------------------------------------

void ScrollSlider::SetScrollRect(engine::ScrollRect* s) { scrollRect_ = engine::Ref<engine::ScrollRect>(s); }

// An object without the wanted component gives false and leaves the earlier reference in place.
bool ScrollSlider::SetObjectField(std::string_view name, engine::SceneObject& target) {
    if (name == "slider") {
        auto* s = target.GetComponent<engine::Slider>();
        if (s == nullptr) return false;
        slider = engine::Ref<engine::Slider>(s);
        return true;
    }
    if (name == "scrollRect") {
        auto* s = target.GetComponent<engine::ScrollRect>();
        if (s == nullptr) return false;
        scrollRect_ = engine::Ref<engine::ScrollRect>(s);
        return true;
    }
    return Component::SetObjectField(name, target);
}

// A scroll view that was set beforehand wins over the one on the own object. The size kept here is
// the component's own rectangle at this moment, and the later test for fitting content uses it.
void ScrollSlider::Awake() {
    if (!scrollRect_) scrollRect_ = engine::Ref<engine::ScrollRect>(GetComponent<engine::ScrollRect>());
    if (auto* s = scrollRect_.Get()) {
        rectContent_ = engine::Ref<engine::RectTransform>(s->content());
        if (auto* own = GetComponent<engine::RectTransform>()) scrollSize_ = own->rect();
    }
}

void ScrollSlider::Start() {
    engine::ScrollRect* s = scrollRect_.Get();
    engine::Slider* sl = slider.Get();
    if (s == nullptr || sl == nullptr) return;
    if (!rectContent_) rectContent_ = engine::Ref<engine::RectTransform>(s->content());
    // The listeners hold a Ref and test it at each call, so an event that arrives after the
    // component has gone does nothing.
    engine::Ref<ScrollSlider> self(this);
    scrollListener_ = s->onValueChanged().AddListener([self](engine::Vector2) {
        if (auto* me = self.Get()) me->ScrollToSlider();
    });
    sliderListener_ = sl->onValueChanged().AddListener([self](float v) {
        if (auto* me = self.Get()) me->SliderToScroll(v);
    });
    // The slider takes its first value from the scroll view, so the view keeps its starting
    // position.
    ScrollToSlider();
}

void ScrollSlider::ScrollToSlider() {
    engine::ScrollRect* s = scrollRect_.Get();
    engine::Slider* sl = slider.Get();
    engine::RectTransform* content = rectContent_.Get();
    if (s == nullptr || sl == nullptr || content == nullptr) return;
    // Vertical wins when both axes can scroll. SliderToScroll chooses in the same order, and the
    // two must agree, or the slider would show one axis and move the other.
    if (s->vertical()) {
        const bool fits = std::fabs(scrollSize_.height) >= std::fabs(GeometryUtil::GetHeight(*content));
        sl->SetValue(fits ? 1.0f : s->verticalNormalizedPosition());
    } else if (s->horizontal()) {
        const bool fits = std::fabs(scrollSize_.width) >= std::fabs(GeometryUtil::GetWidth(*content));
        sl->SetValue(fits ? 1.0f : s->horizontalNormalizedPosition());
    }
}

void ScrollSlider::SliderToScroll(float value) {
    engine::ScrollRect* s = scrollRect_.Get();
    if (s == nullptr || !slider) return;
    if (s->vertical()) {
        s->SetVerticalNormalizedPosition(value);
    } else if (s->horizontal()) {
        s->SetHorizontalNormalizedPosition(value);
    }
}

// An id of 0 means that Start never subscribed. Clearing the ids makes a second call harmless.
void ScrollSlider::OnDestroy() {
    if (auto* s = scrollRect_.Get(); s != nullptr && scrollListener_ != 0) s->onValueChanged().RemoveListener(scrollListener_);
    if (auto* sl = slider.Get(); sl != nullptr && sliderListener_ != 0) sl->onValueChanged().RemoveListener(sliderListener_);
    scrollListener_ = sliderListener_ = 0;
}

// --- ScrollRectLock -------------------------------------------------------------------------------

namespace Framework {

// A value of the wrong JSON type gives false and leaves the field as it was; names not known here
// go to the base class.
bool ScrollRectLock::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "lockForever") {
        if (!value.is_boolean()) return false;
        lockForever = value.get<bool>();
        return true;
    }
    if (name == "lockThreshold") {
        if (!value.is_number()) return false;
        lockThreshold = value.get<float>();
        return true;
    }
    return Component::SetField(name, value);
}

void ScrollRectLock::Start() { scrollRect_ = engine::Ref<engine::ScrollRect>(GetComponent<engine::ScrollRect>()); }

float ScrollRectLock::ContentHeight() const {
    const engine::ScrollRect* s = scrollRect_.Get();
    const engine::RectTransform* c = s != nullptr ? s->content() : nullptr;
    return c != nullptr ? GeometryUtil::GetHeight(*c) : 0;
}

void ScrollRectLock::LateUpdate() {
    engine::ScrollRect* s = scrollRect_.Get();
    if (lockForever || !lockAction || s == nullptr) return;
    const auto* own = GetComponent<engine::RectTransform>();
    const float view = own != nullptr ? GeometryUtil::GetHeight(*own) : 0;
    // The scrollable length times the share already scrolled. With content 1000, view 400 and
    // position 0.75, d is 600 * 0.25 = 150, which locks at a threshold of 100. A distance equal to
    // the threshold counts as unlocked.
    const float d = (ContentHeight() - view) * (1 - s->verticalNormalizedPosition());
    if (hasLock_ && d <= lockThreshold) {
        // The state changes before the call, so a handler that reads AutoLock sees the new value,
        // and the action runs once per crossing instead of each frame.
        hasLock_ = false;
        lockAction(false);
    } else if (!hasLock_ && d > lockThreshold) {
        hasLock_ = true;
        lockAction(true);
    }
}

// Must run before the content changes size, because LockPosition works from the height and offset
// stored here. Without content the earlier values stay.
void ScrollRectLock::BeforeLock() {
    const engine::ScrollRect* s = scrollRect_.Get();
    const engine::RectTransform* c = s != nullptr ? s->content() : nullptr;
    if (c == nullptr) return;
    lastContentHeight_ = GeometryUtil::GetHeight(*c);
    lastContentYPos_ = c->anchoredPosition().y;
}

// Height minus offset is what lay below the view's top before the growth. For height 1000 and
// offset 200 that is 800; once the content is 1300 high in a view of 400, the position becomes 1 -
// (1300 - 800) / 900, about 0.44, which is 500 below the top: the old 200 plus the 300 added.
bool ScrollRectLock::LockPosition() {
    engine::ScrollRect* s = scrollRect_.Get();
    if (s == nullptr) return true;
    const auto* own = GetComponent<engine::RectTransform>();
    const float h = own != nullptr ? GeometryUtil::GetHeight(*own) : 0;
    const float big = ContentHeight();
    // Content that fits has no distance to keep: it sits at the top.
    const float pos = big - h > 0 ? 1 - (big - (lastContentHeight_ - lastContentYPos_)) / (big - h) : 1.0f;
    s->SetVerticalNormalizedPosition(pos);
    return true;
}

}  // namespace Framework
