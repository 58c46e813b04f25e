// A slider: a value in [minValue, maxValue] (whole numbers when asked), shown by a fill rectangle
// and a handle rectangle along its direction. Pressing on the slider's area moves the value to
// the pointer; dragging the handle keeps the grip point under the pointer. onValueChanged is
// raised only when the value actually changes. Main thread only.
#pragma once

#include <memory>

#include "engine/ui/Selectable.h"

namespace engine {

class RectTransform;

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
    KIV_TYPE(Slider, Selectable, "Engine.UI.Slider")

    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Slider();

    float minValue() const { return minValue_; }
    void SetMinValue(float v);
    float maxValue() const { return maxValue_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool v);
    Direction direction() const { return direction_; }
    void SetDirection(Direction d);

    float value() const;
    // Clamped to the range (and rounded, halves to even, for whole numbers); raises the event when
    // the stored value changed. Non-finite values are ignored.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // The value as a fraction of the range (0 when the range is empty).
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    RectTransform* fillRect() const { return fillRect_.Get(); }
    void SetFillRect(RectTransform* r);
    RectTransform* handleRect() const { return handleRect_.Get(); }
    void SetHandleRect(RectTransform* r);

    SliderEvent& onValueChanged() { return *onValueChanged_; }
    const std::shared_ptr<SliderEvent>& onValueChangedShared() const { return onValueChanged_; }

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnEnable() override;
    void OnRectTransformDimensionsChange() override;

    // "minValue", "maxValue", "value" (numbers), "wholeNumbers" (boolean), "direction" (0..3);
    // the rest goes to Selectable.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    // "fillRect", "handleRect": the rectangle of the named object.
    bool SetObjectField(std::string_view name, SceneObject& target) override;

protected:
    virtual void Set(float v, bool sendCallback);

private:
    float ClampValue(float v) const;
    int axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }
    bool reverse() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& eventData);
    bool MayDrag(const PointerEventData& eventData) const;
    // The rectangle the pointer is measured in: the handle's parent, else the fill's parent.
    RectTransform* clickRect() const;

    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
    Direction direction_ = Direction::LeftToRight;
    Ref<RectTransform> fillRect_;
    Ref<RectTransform> handleRect_;
    Vector2 offset_{};
    std::shared_ptr<SliderEvent> onValueChanged_;
};

}  // namespace engine
