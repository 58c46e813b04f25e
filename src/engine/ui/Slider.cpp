/*
 * Turns pointer positions and assigned numbers into one stored value and shows it by moving
 * anchors. A press or drag is measured in the parent of the handle or the fill, becomes a fraction
 * of the range and passes through SetNormalizedValue to Set, where the change event is raised.
 * UpdateVisuals works the fraction out again from the stored value and places both rectangles.
 * SetField writes the members directly, so OnEnable has to follow it to clamp the value and show
 * it.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/RectTransform.h"
#include "engine/RectTransformUtility.h"
#include "engine/ui/FieldValues.h"

namespace engine {

namespace {
float Component2(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
void SetComponent2(Vector2& v, int axis, float f) { (axis == 0 ? v.x : v.y) = f; }
}  // namespace

Slider::Slider() : onValueChanged_(std::make_shared<SliderEvent>()) {}

float Slider::ClampValue(float v) const {
    // The bounds may be the wrong way round (minValue 10, maxValue 0), and std::clamp needs its
    // low bound first.
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    float r = std::clamp(v, lo, hi);
    if (wholeNumbers_) r = std::nearbyint(r);  // the default rounding mode: halves to even
    return r;
}

float Slider::value() const { return wholeNumbers_ ? std::nearbyint(value_) : value_; }

void Slider::Set(float v, bool sendCallback) {
    if (!std::isfinite(v)) return;
    const float num = ClampValue(v);
    // The comparison comes after clamping, so pushing past an end that is already reached raises
    // nothing.
    if (value_ == num) return;
    value_ = num;
    UpdateVisuals();
    if (sendCallback) {
        // The value and the visuals are up to date before listeners run. The copied pointer keeps
        // the event alive even if a listener destroys the slider.
        auto keep = onValueChanged_;
        keep->Invoke(num);
    }
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero below.
    if (minValue_ == maxValue_) return 0;
    return std::clamp((value() - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float v) {
    if (!std::isfinite(v)) return;
    SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(v, 0.0f, 1.0f));
}

void Slider::SetMinValue(float v) {
    if (!std::isfinite(v) || v == minValue_) return;
    minValue_ = v;
    // Set returns early when the value still fits, yet its fraction has moved: 5 in 0..10 is 0.5,
    // but in 0..20 it is 0.25. Hence the second UpdateVisuals.
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    if (!std::isfinite(v) || v == maxValue_) return;
    maxValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
    if (v == wholeNumbers_) return;
    wholeNumbers_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetDirection(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* r) {
    fillRect_ = Ref<RectTransform>(r);
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* r) {
    handleRect_ = Ref<RectTransform>(r);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const int a = axis();
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect_.Get()) {
        Vector2 lo{0, 0}, hi{1, 1};
        // The fill grows from the end where the value is lowest: at 0.25 it spans 0 to 0.25, or
        // 0.75 to 1 when reversed.
        if (reverse()) SetComponent2(lo, a, 1 - n);
        else SetComponent2(hi, a, n);
        fill->SetAnchorMin(lo);
        fill->SetAnchorMax(hi);
    }
    if (RectTransform* handle = handleRect_.Get()) {
        Vector2 lo{0, 0}, hi{1, 1};
        const float at = reverse() ? 1 - n : n;
        // Both anchors meet at one point along the axis and stay stretched across it, so the
        // handle moves without its anchors giving it length.
        SetComponent2(lo, a, at);
        SetComponent2(hi, a, at);
        handle->SetAnchorMin(lo);
        handle->SetAnchorMax(hi);
    }
}

RectTransform* Slider::clickRect() const {
    for (RectTransform* r : {handleRect_.Get(), fillRect_.Get()}) {
        if (r == nullptr) continue;
        if (auto* parent = dynamic_cast<RectTransform*>(r->parent())) return parent;
    }
    return nullptr;
}

bool Slider::MayDrag(const PointerEventData& eventData) const {
    return IsActive() && IsInteractable() && eventData.button() == InputButton::Left;
}

void Slider::UpdateDrag(const PointerEventData& eventData) {
    RectTransform* r = clickRect();
    if (r == nullptr) return;
    const Rect rect = r->rect();
    const float size = Component2(rect.size(), axis());
    // A collapsed rectangle has no usable fraction, and dividing by its size would fail.
    if (size <= 0) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*r, eventData.position(), eventData.pressEventCamera(),
                                                                 local)) {
        return;
    }
    local = local - offset_;
    // The distance from the rectangle's low edge over its size: with x -50, width 100 and local x
    // 25 this gives 0.75, or 0.25 once reversed.
    const float t = std::clamp((Component2(local, axis()) - Component2(Vector2{rect.x, rect.y}, axis())) / size, 0.0f, 1.0f);
    SetNormalizedValue(reverse() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
    if (!MayDrag(eventData)) return;
    Selectable::OnPointerDown(eventData);
    // A grip left over from an earlier press would shift a press made outside the handle.
    offset_ = {};
    RectTransform* handle = handleRect_.Get();
    if (handle != nullptr &&
        RectTransformUtility::RectangleContainsScreenPoint(*handle, eventData.position(), eventData.pressEventCamera())) {
        // Grabbed by the handle: the grip point stays under the pointer.
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, eventData.position(),
                                                                    eventData.pressEventCamera(), local)) {
            offset_ = local;
        }
    } else {
        UpdateDrag(eventData);
    }
}

void Slider::OnDrag(PointerEventData& eventData) {
    if (!MayDrag(eventData)) return;
    UpdateDrag(eventData);
}

// Without the threshold a drag starts with the first movement, so small adjustments are not
// swallowed.
void Slider::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.SetUseDragThreshold(false); }

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Brings a directly loaded value into range without raising the event.
    value_ = ClampValue(value_);
    UpdateVisuals();
}

void Slider::OnRectTransformDimensionsChange() { UpdateVisuals(); }

bool Slider::SetField(std::string_view name, const nlohmann::json& value) {
    float f = 0;
    if (name == "minValue" || name == "maxValue" || name == "value") {
        // Written without clamping because fields may come in any order: a value of 50 read before
        // a maxValue of 100 would otherwise be cut to the default 1.
        if (!fields::Float(value, f)) return false;
        (name == "minValue" ? minValue_ : name == "maxValue" ? maxValue_ : value_) = f;
        return true;
    }
    if (name == "wholeNumbers") {
        if (!value.is_boolean()) return false;
        wholeNumbers_ = value.get<bool>();
        return true;
    }
    if (name == "direction") {
        if (!value.is_number_integer() || value.get<int>() < 0 || value.get<int>() > 3) return false;
        direction_ = static_cast<Direction>(value.get<int>());
        return true;
    }
    return Selectable::SetField(name, value);
}

bool Slider::SetObjectField(std::string_view name, SceneObject& target) {
    if (name == "fillRect" || name == "handleRect") {
        auto* r = target.GetComponent<RectTransform>();
        if (r == nullptr) return false;
        (name == "fillRect" ? fillRect_ : handleRect_) = Ref<RectTransform>(r);
        return true;
    }
    return Selectable::SetObjectField(name, target);
}

}  // namespace engine
