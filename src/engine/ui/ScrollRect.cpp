/*
 * Scrolls by changing the content's anchored position, with each decision based on boxes that
 * UpdateBounds measures afresh in the viewport's space. Dragging places the content relative to
 * where the drag began; LateUpdate springs or glides it once released and, during a drag, derives
 * the velocity for that glide. ReportIfMoved runs from a hook held while the component is enabled:
 * it raises the change event and stores the position that LateUpdate measures velocity from.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/RectTransform.h"
#include "engine/RectTransformUtility.h"
#include "engine/Time.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/FieldValues.h"

namespace engine {

namespace {

float& Axis(Vector2& v, int a) { return a == 0 ? v.x : v.y; }
float AxisOf(Vector2 v, int a) { return a == 0 ? v.x : v.y; }
float AxisOf(Vector3 v, int a) { return a == 0 ? v.x : v.y; }

// Resistance past the ends: the further out, the less the content follows.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    const float sign = overStretching < 0 ? -1.0f : 1.0f;
    // Approaches viewSize but never reaches it. With a view of 100, a pull of 100 gives (1 - 1 /
    // 1.55) * 100, about 35.5, and a pull of 1000 about 84.6.
    return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize * sign;
}

// Compares x and y with a small tolerance, so rounding noise in the measured boxes does not count
// as movement.
bool SameBounds(const Bounds& a, const Bounds& b) {
    auto near = [](Vector3 p, Vector3 q) {
        return std::fabs(p.x - q.x) < 1e-4f && std::fabs(p.y - q.y) < 1e-4f;
    };
    return near(a.center, b.center) && near(a.extents, b.extents);
}

}  // namespace

ScrollRect::ScrollRect() : onValueChanged_(std::make_shared<ScrollRectEvent>()) {}

RectTransform* ScrollRect::viewport() const {
    if (RectTransform* v = viewport_.Get()) return v;
    return rectTransform();
}

// Without a viewport both boxes stay at their defaults; without content only the content box does.
void ScrollRect::UpdateBounds(Bounds& view, Bounds& content) const {
    view = Bounds{};
    content = Bounds{};
    RectTransform* vp = viewport();
    if (vp == nullptr) return;
    const Rect vr = vp->rect();
    view = Bounds({vr.center().x, vr.center().y, 0}, {vr.width, vr.height, 0});
    RectTransform* c = content_.Get();
    if (c == nullptr) return;
    // All four corners are needed, since rotation can make any of them the outermost one.
    const auto corners = c->GetWorldCorners();
    Vector3 lo = vp->InverseTransformPoint(corners[0]), hi = lo;
    for (const Vector3& w : corners) {
        const Vector3 p = vp->InverseTransformPoint(w);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), 0};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), 0};
    }
    content.SetMinMax(lo, hi);
    // Content smaller than the view along an axis counts as the view's size there, grown around
    // the content's pivot, so it rests where its pivot puts it.
    Vector3 size = content.size(), pos = content.center;
    const Vector2 pivot = c->pivot();
    // For a view of 100 and content 60 high spanning -10 to 50 with pivot y 1, the excess is 40.
    // The centre moves from 20 to 0 and the box becomes -50 to 50: the top edge stays and the
    // growth goes downwards.
    const Vector3 excess = view.size() - size;
    if (excess.x > 0) {
        pos.x -= excess.x * (pivot.x - 0.5f);
        size.x = view.size().x;
    }
    if (excess.y > 0) {
        pos.y -= excess.y * (pivot.y - 0.5f);
        size.y = view.size().y;
    }
    content = Bounds(pos, size);
}

// Returns the correction that closes a gap between view and content after the content moves by
// `delta`; zero means no correction. For a view of 0 to 100 and content of 0 to 300, a delta of 20
// gives -20 and a delta of -250 gives 50.
Vector2 ScrollRect::CalculateOffset(const Bounds& view, const Bounds& content, Vector2 delta) const {
    Vector2 offset{};
    if (movementType_ == MovementType::Unrestricted) return offset;
    Vector2 lo{content.min().x + delta.x, content.min().y + delta.y};
    Vector2 hi{content.max().x + delta.x, content.max().y + delta.y};
    if (horizontal_) {
        // UpdateBounds makes the content at least as large as the view, so apart from rounding
        // only one end can show a gap and the order of the tests does not matter.
        if (lo.x > view.min().x) offset.x = view.min().x - lo.x;
        else if (hi.x < view.max().x) offset.x = view.max().x - hi.x;
    }
    if (vertical_) {
        if (hi.y < view.max().y) offset.y = view.max().y - hi.y;
        else if (lo.y > view.min().y) offset.y = view.min().y - lo.y;
    }
    return offset;
}

// Drags, springs and glides all move the content through here, so an override sees them; the
// normalised position setters write to the content directly.
void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content_.Get();
    if (c == nullptr) return;
    const Vector2 now = c->anchoredPosition();
    if (!horizontal_) position.x = now.x;
    if (!vertical_) position.y = now.y;
    if (position.x != now.x || position.y != now.y) c->SetAnchoredPosition(position);
}

float ScrollRect::horizontalNormalizedPosition() const {
    Bounds view, content;
    UpdateBounds(view, content);
    const float cs = content.size().x, vs = view.size().x;
    // Nothing is hidden, so the division below would be by zero or nearly so. The answer is then
    // just one end or the other.
    if (cs <= vs || std::fabs(cs - vs) < 1e-4f) return view.min().x > content.min().x ? 1.0f : 0.0f;
    // The share of the hidden length that lies before the view: a view of 0 to 100 over content of
    // -50 to 250 gives 50 / 200 = 0.25.
    return (view.min().x - content.min().x) / (cs - vs);
}

float ScrollRect::verticalNormalizedPosition() const {
    Bounds view, content;
    UpdateBounds(view, content);
    const float cs = content.size().y, vs = view.size().y;
    if (cs <= vs || std::fabs(cs - vs) < 1e-4f) return view.min().y > content.min().y ? 1.0f : 0.0f;
    return (view.min().y - content.min().y) / (cs - vs);
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalizedPositionOnAxis(v.x, 0);
    SetNormalizedPositionOnAxis(v.y, 1);
}

// The inverse of the normalised position getters. Values outside 0..1 are not limited and place
// the content past its ends; NaN and infinities are ignored.
void ScrollRect::SetNormalizedPositionOnAxis(float value, int axis) {
    RectTransform* c = content_.Get();
    if (c == nullptr || !std::isfinite(value)) return;
    Bounds view, content;
    UpdateBounds(view, content);
    const float hidden = AxisOf(content.size(), axis) - AxisOf(view.size(), axis);
    // For a view of 0 to 100, content of 0 to 300 and a value of 0.25, 200 is hidden, the
    // content's minimum should be at -50, and the shift is -50.
    const float wantedMin = AxisOf(view.min(), axis) - value * hidden;
    const float shift = wantedMin - AxisOf(content.min(), axis);
    // A shift this small is dropped, and the glide on this axis then goes on too.
    if (std::fabs(shift) <= 0.01f) return;
    Vector2 pos = c->anchoredPosition();
    Axis(pos, axis) += shift;
    c->SetAnchoredPosition(pos);
    Axis(velocity_, axis) = 0;
}

// A press alone stops the glide, even if no drag follows.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
    if (eventData.button() != InputButton::Left) return;
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    if (eventData.button() != InputButton::Left || !IsActive() || content_.Get() == nullptr) return;
    RectTransform* vp = viewport();
    Vector2 local;
    // If the pointer cannot be mapped into the viewport's plane, no drag starts and OnDrag ignores
    // the moves that follow.
    if (vp == nullptr ||
        !RectTransformUtility::ScreenPointToLocalPointInRectangle(*vp, eventData.position(), eventData.pressEventCamera(), local)) {
        return;
    }
    pointerStartLocal_ = local;
    contentStartPosition_ = content_->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    if (!dragging_ || eventData.button() != InputButton::Left || !IsActive() || content_.Get() == nullptr) return;
    RectTransform* vp = viewport();
    Vector2 local;
    if (vp == nullptr ||
        !RectTransformUtility::ScreenPointToLocalPointInRectangle(*vp, eventData.position(), eventData.pressEventCamera(), local)) {
        return;
    }
    Bounds view, content;
    UpdateBounds(view, content);
    // Worked out from the drag's start, not from the last event, so resistance and clamping do not
    // add up: bringing the pointer back to its start brings the content back too.
    Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
    // The boxes show the content where it is now, so the delta is taken from its current position,
    // not from the drag's start.
    const Vector2 offset = CalculateOffset(view, content, position - content_->anchoredPosition());
    // This puts the content exactly at the end, which is the final result for Clamped.
    position = position + offset;
    if (movementType_ == MovementType::Elastic) {
        // Gives back part of the correction. Pulled 100 past the end of a 100 wide view, the
        // offset is -100 and RubberDelta about -35.5, so the content rests 35.5 past the end.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
    if (eventData.button() != InputButton::Left) return;
    // The velocity is kept: LateUpdate uses it for the glide.
    dragging_ = false;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content_.Get();
    if (c == nullptr) return;
    Bounds view, content;
    UpdateBounds(view, content);
    const float dt = Time::unscaledDeltaTime();
    const Vector2 offset = CalculateOffset(view, content, {});
    // Content at rest within its ends is left alone. The test on dt also skips frames in which no
    // time passed.
    if (!dragging_ && dt > 0 && (offset.x != 0 || offset.y != 0 || velocity_.x != 0 || velocity_.y != 0)) {
        Vector2 position = c->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            // The spring takes precedence over the glide. Its speed is kept in velocity_, so it
            // carries on smoothly from the drag and from frame to frame.
            if (movementType_ == MovementType::Elastic && AxisOf(offset, a) != 0) {
                float speed = Axis(velocity_, a);
                const float from = AxisOf(position, a);
                Axis(position, a) = SmoothDamp(from, from + AxisOf(offset, a), speed, elasticity_,
                                               std::numeric_limits<float>::infinity(), dt);
                // Speeds below 1 unit per second are cut to 0, since the decay would otherwise
                // only approach it.
                if (std::fabs(speed) < 1) speed = 0;
                Axis(velocity_, a) = speed;
            } else if (inertia_) {
                float& v = Axis(velocity_, a);
                // The power makes the decay independent of the frame rate. At 0.135 a speed of
                // 1000 falls to 135 after one second, whether in one step or in two half-second
                // steps.
                v *= std::pow(decelerationRate_, dt);
                if (std::fabs(v) < 1) v = 0;
                Axis(position, a) += v * dt;
            } else {
                Axis(velocity_, a) = 0;
            }
        }
        if (movementType_ == MovementType::Clamped) {
            // The glide may have carried the position past an end, so the offset is measured again
            // for the new position.
            const Vector2 clampOffset = CalculateOffset(view, content, position - c->anchoredPosition());
            position = position + clampOffset;
        }
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia_ && dt > 0) {
        // prevPosition_ comes from the last ReportIfMoved, so this is the movement since that
        // report divided by this frame's time.
        const Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
        // Blending evens out jerky pointer moves: a frame of 0.02 s takes 20 % of the new
        // velocity, one of 0.1 s or longer takes all of it.
        velocity_ = Vector2::Lerp(velocity_, newVelocity, std::min(1.0f, dt * 10));
    }
    if (!horizontal_) velocity_.x = 0;
    if (!vertical_) velocity_.y = 0;
}

void ScrollRect::ReportIfMoved() {
    RectTransform* c = content_.Get();
    if (c == nullptr || !isActiveAndEnabled()) return;
    Bounds view, content;
    UpdateBounds(view, content);
    const Vector2 pos = c->anchoredPosition();
    const bool moved = !havePrev_ || !SameBounds(view, prevViewBounds_) || !SameBounds(content, prevContentBounds_) ||
                       pos.x != prevPosition_.x || pos.y != prevPosition_.y;
    // The first run after enabling only records a baseline and raises no event.
    const bool first = !havePrev_;
    // Stored before the event is raised, so if a listener moves the content, the next run sees
    // that as a new movement.
    prevViewBounds_ = view;
    prevContentBounds_ = content;
    prevPosition_ = pos;
    havePrev_ = true;
    if (!moved || first) return;
    // This copy keeps the event alive if a listener destroys the scroll view during the call.
    auto keep = onValueChanged_;
    keep->Invoke(normalizedPosition());
}

void ScrollRect::OnEnable() {
    havePrev_ = false;
    if (hook_ == 0) {
        // The hook holds a Ref rather than a bare `this`, so it can find out that the scroll view
        // is gone.
        Ref<ScrollRect> self(this);
        hook_ = CanvasUpdate::AddHook([self] {
            if (ScrollRect* s = self.Get()) s->ReportIfMoved();
        });
    }
}

void ScrollRect::OnDisable() {
    if (hook_ != 0) CanvasUpdate::RemoveHook(hook_);
    hook_ = 0;
    // Without this, a view switched off in mid-drag would still count as dragged when switched on
    // again, and LateUpdate would neither spring nor glide.
    dragging_ = false;
    velocity_ = {};
}

bool ScrollRect::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "horizontal" || name == "vertical" || name == "inertia") {
        if (!value.is_boolean()) return false;
        (name == "horizontal" ? horizontal_ : name == "vertical" ? vertical_ : inertia_) = value.get<bool>();
        return true;
    }
    if (name == "movementType") {
        // The range check keeps the cast below within the values of MovementType.
        if (!value.is_number_integer() || value.get<int>() < 0 || value.get<int>() > 2) return false;
        movementType_ = static_cast<MovementType>(value.get<int>());
        return true;
    }
    if (name == "elasticity" || name == "decelerationRate") {
        float f = 0;
        if (!fields::Float(value, f) || f < 0) return false;
        (name == "elasticity" ? elasticity_ : decelerationRate_) = f;
        return true;
    }
    return UIBehaviour::SetField(name, value);
}

bool ScrollRect::SetObjectField(std::string_view name, SceneObject& target) {
    if (name == "content" || name == "viewport") {
        auto* r = target.GetComponent<RectTransform>();
        // An object without a RectTransform is refused and the previous reference stays.
        if (r == nullptr) return false;
        (name == "content" ? content_ : viewport_) = Ref<RectTransform>(r);
        return true;
    }
    return UIBehaviour::SetObjectField(name, target);
}

}  // namespace engine
