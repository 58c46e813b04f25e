/*
 * Moves a scroll view to a page, a cell or a dock position, at once or smoothly. For a smooth
 * move, callers and the end of a drag only store a target normalized position; LateUpdate then
 * steps towards it each frame until it arrives, when the target becomes -1 and a waiting focus
 * action runs. A target outside 0 to 1 means that no move is pending. Independently, a listener
 * added in Start turns scroll positions into a dock index and reports its changes. Horizontal
 * positions are 0 at the start but vertical ones are 1 there, hence the repeated 1 - x.
 */
#include "ui/lists/ScrollRectTransition.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/GeometryUtil.h"
#include "engine/RectTransform.h"
#include "engine/Time.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/ListMath.h"
#include "ui/lists/ScrollRectLoop.h"

namespace Framework {

using namespace lists;

ScrollRectLoop& ScrollRectTransition::Loop() {
    // Looked up on first use and kept, so other methods may run before Start. The throw below lets
    // callers use the result without a null check.
    if (!loop_) loop_ = engine::Ref<ScrollRectLoop>(GetComponent<ScrollRectLoop>());
    if (!loop_) throw std::logic_error("ScrollRectTransition needs a ScrollRectLoop on its scene object");
    return *loop_;
}

engine::ScrollRect& ScrollRectTransition::Scroll() {
    if (!scrollRect_) scrollRect_ = engine::Ref<engine::ScrollRect>(GetComponent<engine::ScrollRect>());
    if (!rectTransform_) rectTransform_ = engine::Ref<engine::RectTransform>(GetComponent<engine::RectTransform>());
    if (!scrollRect_ || scrollRect_->content() == nullptr || !rectTransform_) {
        throw std::logic_error("ScrollRectTransition needs a ScrollRect with a content rectangle on its scene object");
    }
    return *scrollRect_;
}

int ScrollRectTransition::Axis() { return AxisOf(Loop().Direction()); }
float ScrollRectTransition::Content() { return GeometryUtil::GetSize(*Scroll().content(), Axis()); }
float ScrollRectTransition::View() {
    // Called for its side effect: it fills rectTransform_ or throws, so the dereference below has
    // an object.
    Scroll();
    return GeometryUtil::GetSize(*rectTransform_, Axis());
}
float ScrollRectTransition::Position() {
    const engine::Vector2 n = Scroll().normalizedPosition();
    return Axis() == 0 ? n.x : n.y;
}
void ScrollRectTransition::SetPosition(float v) {
    if (Axis() == 0) {
        Scroll().SetHorizontalNormalizedPosition(v);
    } else {
        Scroll().SetVerticalNormalizedPosition(v);
    }
}

float ScrollRectTransition::DockDistance() const {
    // Zero stands for one visible length, which makes each dock step a full view. It is measured
    // on each call and so follows a resize.
    if (dockDistance_ != 0) return dockDistance_;
    auto* self = const_cast<ScrollRectTransition*>(this);
    return self->View();
}

bool ScrollRectTransition::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "isMoveDock") {
        if (!value.is_boolean()) return false;
        isMoveDock_ = value.get<bool>();
        return true;
    }
    // A name that matches none of these goes to the base class, while a known name with a value of
    // the wrong type returns false and leaves the field unchanged.
    float* number = name == "dockDistance"        ? &dockDistance_
                    : name == "smoothTime"        ? &smoothTime_
                    : name == "DragMoveNextRatio" ? &DragMoveNextRatio
                                                  : nullptr;
    if (number == nullptr) return Component::SetField(name, value);
    if (!value.is_number()) return false;
    *number = value.get<float>();
    return true;
}

void ScrollRectTransition::Start() {
    engine::ScrollRect& s = Scroll();
    // The listener holds a reference it can test instead of a bare this, so a call that comes
    // after the component is gone does nothing.
    engine::Ref<ScrollRectTransition> self(this);
    trackerListener_ = s.onValueChanged().AddListener([self](engine::Vector2 p) {
        if (auto* t = self.Get()) t->TrackDock(p);
    });
    // Sets the dock index for the initial position, without waiting for the first scroll.
    TrackDock(s.normalizedPosition());
}

void ScrollRectTransition::TrackDock(engine::Vector2 position) {
    const float range = Content() - View();
    const float dock = DockDistance();
    int d = 0;
    // Without a scrollable length or a dock distance there is only the start.
    if (range > 0 && dock > 0) {
        const float p = Axis() == 0 ? position.x : position.y;
        const float q = Loop().Direction() == ScrollDir::Horizontal ? p : 1 - p;
        // With content 1000, view 400 and dock 200 the range is 600; a vertical position of 0.7
        // gives q 0.3, and 180 / 200 rounds to dock 1 of at most 3. The clamp holds the index in
        // range when the view is pulled past either end.
        d = std::clamp(RoundEven(static_cast<double>(range) * q / dock), 0, RoundEven(range / dock));
    }
    if (d != currDockIndex_) {
        // Stored before the callback, so that a callback which scrolls the list re-enters with the
        // new index and does not report it again.
        currDockIndex_ = d;
        if (dockAction) dockAction(d);
    }
}

void ScrollRectTransition::SetPage(int page, bool hasTransition) {
    const float content = Content();
    const float view = View();
    // When everything fits there is no range to divide by, and the position stays as it is.
    if (!(content > view)) return;
    // Pages count from the start in both directions, so that a page reached here reads back as
    // the same CurrPage. (Counting vertical pages back from the item-based last page would put
    // page 2 inside page 1 whenever the last page is only partly filled.)
    const float start = view / (content - view) * static_cast<float>(page - 1);
    // Pages start at 1. With content 1000 and view 400, page 2 gives 400 / 600 = 0.667, or 0.333
    // when vertical; page 3 gives 1.333, which the clamp turns into the end.
    const float target = Clamp01(Loop().Direction() == ScrollDir::Vertical ? 1 - start : start);
    if (hasTransition) {
        targetNormalizedPos_ = target;
    } else {
        SetPosition(target);
    }
}

float ScrollRectTransition::CellTarget(int cellIndex, bool centred) {
    ScrollRectLoop& loop = Loop();
    const int m = Axis();
    // The number of cells across the scroll axis. It is 0 before the list is initialised, and
    // then, as with a zero range, c stays 0 and the result is the start.
    const int n = static_cast<int>(m == 0 ? loop.RankCellNum().y : loop.RankCellNum().x);
    const float content = Content();
    const float view = View();
    const float range = content - view;
    float c = 0;
    if (content != view && n != 0) {
        const int line = cellIndex / n;
        const float pitch = m == 0 ? loop.CellSizeAndSpace().x : loop.CellSizeAndSpace().y;
        const float cell = m == 0 ? loop.CellSize().x : loop.CellSize().y;
        c = centred ? (pitch * static_cast<float>(line) - (view - cell) * 0.5f) / range
                    : pitch * static_cast<float>(line) / range;
    }
    return loop.Direction() == ScrollDir::Horizontal ? Clamp01(c) : Clamp01(1 - c);
}

void ScrollRectTransition::FocusCell(int cellIndex, bool hasTransition, FocusAction focusAction) {
    const float target = CellTarget(cellIndex, false);
    if (!hasTransition) {
        SetPosition(target);
        return;
    }
    // After an arrival or a drag the stored target is -1, which no clamped result equals, so a new
    // request starts a move. The values are equal only while a move to the same position is
    // pending, and then the target and its stored action stay.
    if (target != targetNormalizedPos_) {
        targetNormalizedPos_ = target;
        focusAction_ = std::move(focusAction);
    } else if (focusAction) {
        focusAction();
    }
}

void ScrollRectTransition::FocusCellInCenter(int cellIndex, bool hasTransition) {
    const float target = CellTarget(cellIndex, true);
    if (hasTransition) {
        targetNormalizedPos_ = target;
    } else {
        SetPosition(target);
    }
}

void ScrollRectTransition::OnBeginDrag(engine::PointerEventData& /*eventData*/) {
    // Cancels a pending move, which would otherwise pull against the drag in LateUpdate.
    targetNormalizedPos_ = -1;
    beginDragPos_ = Scroll().normalizedPosition();
}

void ScrollRectTransition::OnEndDrag(engine::PointerEventData& /*eventData*/) {
    endDragPos_ = Scroll().normalizedPosition();
    const int m = Axis();
    const float end = m == 0 ? endDragPos_.x : endDragPos_.y;
    if (!isMoveDock_ || end == 0 || end == 1) return;
    const float delta = end - (m == 0 ? beginDragPos_.x : beginDragPos_.y);
    const int s = delta > 0 ? 1 : (delta < 0 ? -1 : 0);
    // A large enough drag goes on in its own direction, a smaller one turns back. With content
    // 1000, ratio 0.3 and dock 200 the limit is 60: a delta of 0.1 gives 100 and goes on, 0.05
    // gives 50 and returns.
    const int dir = std::fabs(delta) * Content() > DragMoveNextRatio * DockDistance() ? s : -s;
    const float target = CalculateTargetNormalizedPos(end, dir);
    // A negative result means no dock was found, or a position pulled below 0 and rounded down;
    // neither starts a move.
    if (target >= 0) targetNormalizedPos_ = target;
}

float ScrollRectTransition::CalculateTargetNormalizedPos(float currPos, int dir) const {
    auto* self = const_cast<ScrollRectTransition*>(this);
    const float range = self->Content() - self->View();
    const float dock = DockDistance();
    // No scrollable length or no dock distance: there is nowhere to dock.
    if (!(range > 0) || !(dock > 0)) return -1;
    const float step = dock / range;
    // For a step of 0.333 and position 0.45 the quotient is 1.35: dir 1 goes up to 2 and 0.667,
    // any other dir down to 1 and 0.333. The cap below handles a last step that would pass the
    // end.
    const double k = dir == 1 ? std::ceil(currPos / step) : std::floor(currPos / step);
    return std::min(static_cast<float>(step * k), 1.0f);
}

void ScrollRectTransition::LateUpdate() {
    if (targetNormalizedPos_ >= 0 && targetNormalizedPos_ <= 1) SmoothMove();
}

void ScrollRectTransition::SmoothMove() {
    const float target = targetNormalizedPos_;
    const float cur = Position();
    float velocity = 0;
    const float v = engine::SmoothDamp(cur, target, velocity, smoothTime_, std::numeric_limits<float>::infinity(),
                                       engine::Time::deltaTime());
    const bool arrived = std::fabs(v - target) < kArriveDistance;
    if (!arrived) {
        // Only the component along the scroll axis is replaced; the other keeps its value.
        engine::Vector2 vel = Scroll().velocity();
        if (Axis() == 0) {
            vel.x = velocity;
        } else {
            vel.y = velocity;
        }
        Scroll().SetVelocity(vel);
        SetPosition(v);
    } else {
        // Snaps to the exact target, so no small remainder is left once the move stops.
        SetPosition(target);
    }
    ScrollRectLoop& loop = Loop();
    // Brings the visible range up to the new position without rebinding every live cell, and
    // before the focus action runs. A list not yet initialised or without items is skipped.
    if (loop.HasInit() && loop.TotalCellNum() > 0) loop.UpdateCells(false);
    if (arrived) {
        targetNormalizedPos_ = -1;
        if (focusAction_) {
            // The target is already cleared and the action is moved out before it is called, so an
            // action that calls FocusCell can store a new target and action without having them
            // wiped afterwards.
            FocusAction action = std::move(focusAction_);
            focusAction_ = {};
            action();
        }
    }
}

void ScrollRectTransition::OnDestroy() {
    if (trackerListener_ != 0) {
        // The scroll view may be destroyed first, hence the test. Removal needs scrollRect_, so
        // the references are reset only after it.
        if (auto* s = scrollRect_.Get()) s->onValueChanged().RemoveListener(trackerListener_);
        trackerListener_ = 0;
    }
    loop_.Reset();
    scrollRect_.Reset();
    rectTransform_.Reset();
}

}  // namespace Framework
