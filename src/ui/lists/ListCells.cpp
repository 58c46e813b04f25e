/*
 * Holds the mechanics that the lists and their transitions share: making and removing cell
 * objects, finding the scroll view, turning normalised positions into content coordinates and
 * back, stepping a glide, and keeping passes from nesting. The geometry assumes content that runs
 * right from x 0 and down from y 0, while normalised y is 1 at the top and 0 at the bottom, which
 * is why the vertical formulas use 1 minus the position.
 */
#include "ui/lists/ListCells.h"

#include <cmath>
#include <stdexcept>
#include <limits>
#include <utility>

#include "core/CLogger.h"
#include "core/GeometryUtil.h"
#include "core/SceneNodeUtil.h"
#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/ListMath.h"

namespace Framework::lists {

namespace {

constexpr int kUiLayer = 5;

// Keeps the covered area but makes the sizes positive: x 50 with width -30 becomes x 20 with width
// 30. The overlap test needs each minimum to lie below its maximum.
engine::Rect Normalised(engine::Rect r) {
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

}  // namespace

// The object starts without a parent, and the struct has no destructor that removes it; ParentCell
// and DestroyCell do those two steps. Both anchors on one point keep the cell's size independent
// of its parent's.
ListCell::ListCell() {
    auto* go = engine::SceneObject::Create("cell");
    go->SetLayer(kUiLayer);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetPivot({0.5f, 0.5f});
    rt->SetAnchorMin({0.5f, 0.5f});
    rt->SetAnchorMax({0.5f, 0.5f});
    rt->SetLocalScale({1, 1, 1});
    rt->SetLocalPosition({0, 0, 0});
    cellRect = engine::Ref<engine::RectTransform>(rt);
}

// Null once the rectangle is gone; the cell pools use this to drop cells whose object was
// destroyed elsewhere.
engine::SceneObject* ListCell::cellGO() const {
    auto* rt = cellRect.Get();
    return rt != nullptr ? &rt->sceneObject() : nullptr;
}

void ActivateCell(ListCell& cell, bool active) {
    if (auto* go = cell.cellGO()) go->SetActive(active);
}

void ParentCell(ListCell& cell, engine::RectTransform& content) {
    SceneNodeUtil::AddChildToParent(&content.sceneObject(), cell.cellGO());
}

void DestroyCell(ListCell& cell) { SceneNodeUtil::Destroy(cell.cellGO()); }

// --- ListView -----------------------------------------------------------------------------------

void ListView::Find(engine::Component& owner) {
    rect_ = engine::Ref<engine::RectTransform>(owner.GetComponent<engine::RectTransform>());
    scroll_ = engine::Ref<engine::ScrollRect>(owner.GetComponent<engine::ScrollRect>());
    content_ = engine::Ref<engine::RectTransform>(scroll_ ? scroll_->content() : nullptr);
}

engine::ScrollRect& ListView::Require(engine::Component& owner, const char* className) {
    // Searches again as long as a part is missing, so components added after an earlier failure
    // are found.
    if (!Ready()) Find(owner);
    if (!Ready()) {
        throw std::logic_error(std::string(className) +
                               " needs a ScrollRect with a content rectangle on its scene object");
    }
    return *scroll_;
}

engine::Vector2 ListView::Normalized() const {
    auto* s = scroll_.Get();
    // Without a scroll view this reports the start: left and top.
    return s != nullptr ? s->normalizedPosition() : engine::Vector2{0, 1};
}

float ListView::Pixel(int axis) const {
    return Ready() ? ScrollPixel(*scroll_, *content_, *rect_, axis) : 0.0f;
}

void ListView::SetPixel(engine::Component& owner, const char* className, int axis, float pixels) {
    SetScrollPixel(Require(owner, className), *content_, *rect_, axis, pixels);
}

void ListView::Subscribe(std::function<void(engine::Vector2)> onChange) {
    // Keeps at most one subscription per view; a repeated call replaces the earlier callback.
    Unsubscribe();
    if (auto* s = scroll_.Get()) listener_ = s->onValueChanged().AddListener(std::move(onChange));
}

void ListView::Unsubscribe() {
    // An id of 0 means not subscribed. It is cleared even when the scroll view no longer exists.
    if (listener_ != 0) {
        if (auto* s = scroll_.Get()) s->onValueChanged().RemoveListener(listener_);
        listener_ = 0;
    }
}

void ListView::Forget() {
    // Has to come first, because removing the listener needs the scroll view reference that is
    // dropped below.
    Unsubscribe();
    rect_.Reset();
    content_.Reset();
    scroll_.Reset();
}

engine::Rect VisibleRect(const engine::ScrollRect& scroll, const engine::RectTransform& content,
                         const engine::RectTransform& view) {
    const engine::Vector2 n = scroll.normalizedPosition();
    const engine::Vector2 c = GeometryUtil::GetSize(content);
    const engine::Vector2 v = GeometryUtil::GetSize(view);
    // For content 1000 high and a view 200 high, y 1 gives -200 (the top, spanning -200 to 0),
    // 0.75 gives -(0.25 * 800 + 200) = -400, and 0 gives -1000, the last screenful.
    return {n.x * (c.x - v.x), -((1 - n.y) * (c.y - v.y) + v.y), v.x, v.y};
}

bool CheckOverlays(const engine::Rect& visible, engine::Rect node) {
    // Turns the top-left corner into the bottom-left one that the visible rectangle uses; the node
    // is a copy, so the caller's stays unchanged. A node at top -200 with height 50 spans -250 to
    // -200 and only touches a view of -200 to 0, so it does not overlap.
    node.y -= node.height;
    const engine::Rect a = Normalised(visible);
    const engine::Rect b = Normalised(node);
    return a.xMax() > b.xMin() && b.xMax() > a.xMin() && a.yMax() > b.yMin() && b.yMax() > a.yMin();
}

float ScrollPixel(const engine::ScrollRect& scroll, const engine::RectTransform& content,
                  const engine::RectTransform& view, int axis) {
    const float range = GeometryUtil::GetSize(content, axis) - GeometryUtil::GetSize(view, axis);
    const engine::Vector2 n = scroll.normalizedPosition();
    return axis == 0 ? n.x * range : (1 - n.y) * range;
}

void SetScrollPixel(engine::ScrollRect& scroll, const engine::RectTransform& content,
                    const engine::RectTransform& view, int axis, float pixels) {
    const float range = GeometryUtil::GetSize(content, axis) - GeometryUtil::GetSize(view, axis);
    if (axis == 0) {
        // The range test also guards the division. With a range of 800, 200 pixels give 0.25 here
        // and 0.75 on the vertical axis; 900 pixels clamp to the end.
        scroll.SetHorizontalNormalizedPosition(range > 0 ? Clamp01(pixels / range) : 0.0f);
    } else {
        scroll.SetVerticalNormalizedPosition(range > 0 ? Clamp01(1 - pixels / range) : 1.0f);
    }
}

bool GlideStep(engine::ScrollRect& scroll, int axis, float target, float smoothTime) {
    const engine::Vector2 pos = scroll.normalizedPosition();
    const float cur = axis == 0 ? pos.x : pos.y;
    // From rest on every step and without a speed limit.
    float velocity = 0;
    const float next = engine::SmoothDamp(cur, target, velocity, smoothTime, std::numeric_limits<float>::infinity(),
                                          engine::Time::deltaTime());
    const bool arrived = std::fabs(next - target) < kGlideArriveDistance;
    // Arrival writes the target itself, not the nearly equal step, so the glide ends exactly there
    // and leaves the velocity alone.
    float value = target;
    if (!arrived) {
        // Read first so that the other axis keeps its velocity.
        engine::Vector2 vel = scroll.velocity();
        (axis == 0 ? vel.x : vel.y) = velocity;
        scroll.SetVelocity(vel);
        value = next;
    }
    if (axis == 0) {
        scroll.SetHorizontalNormalizedPosition(value);
    } else {
        scroll.SetVerticalNormalizedPosition(value);
    }
    return arrived;
}

engine::ScrollRect* TransitionView::scroll(engine::Component& owner) {
    if (!scroll_) scroll_ = engine::Ref<engine::ScrollRect>(owner.GetComponent<engine::ScrollRect>());
    return scroll_.Get();
}

engine::RectTransform* TransitionView::rect(engine::Component& owner) {
    if (!rect_) rect_ = engine::Ref<engine::RectTransform>(owner.GetComponent<engine::RectTransform>());
    return rect_.Get();
}

engine::ScrollRect& TransitionView::Require(engine::Component& owner, const char* className) {
    engine::ScrollRect* s = scroll(owner);
    // The content is asked of the scroll view on each call rather than cached; the last test also
    // fills the cached own rectangle.
    if (s == nullptr || s->content() == nullptr || rect(owner) == nullptr) {
        throw std::logic_error(std::string(className) +
                               " needs a ScrollRect with a content rectangle on its scene object");
    }
    return *s;
}

void TransitionView::Forget() {
    scroll_.Reset();
    rect_.Reset();
}

float StartTarget(float p, float viewSize, float contentSize, bool vertical) {
    const float range = contentSize - viewSize;
    // Content that fits the view leaves nothing to scroll and would make the division below
    // meaningless.
    if (!(range > 0)) return vertical ? 1.0f : 0.0f;
    const float x = p / range;
    // Entries near the end cannot reach the start of the view: offset 450 over a range of 300
    // gives 1.5, which clamps to the end.
    return Clamp01(vertical ? 1 - x : x);
}

void PassGuard::Run(bool force, const std::function<void(bool)>& pass, const std::string& owner) {
    // A nested request is only noted, and one forced request makes the whole repeat forced.
    if (running_) {
        again_ = true;
        againForced_ = againForced_ || force;
        return;
    }
    // Resets the flags on every way out, so an exception from a cell callback does not leave the
    // guard locked.
    struct Scope {
        PassGuard& g;
        explicit Scope(PassGuard& guard) : g(guard) { g.running_ = true; }
        ~Scope() { g.running_ = g.again_ = g.againForced_ = false; }
    } scope(*this);
    pass(force);
    for (int again = 0; again_; ++again) {
        // Reached after the first pass and 64 repeats; the request still waiting is then dropped
        // with the flags.
        if (again == kMaxRepeatedPasses) {
            CLogger::LogError(owner + ": the cell callbacks keep asking for new passes; stopped after " +
                              std::to_string(kMaxRepeatedPasses));
            break;
        }
        // Copied and cleared before the pass, so that requests made during it are seen as new
        // ones.
        const bool forced = againForced_;
        again_ = againForced_ = false;
        pass(forced);
    }
}

}  // namespace Framework::lists
