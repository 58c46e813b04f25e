/*
 * Turns a recycling list into a selector by scaling its live cells around a focus position and
 * reporting the docked index to a script callback. Setup wires everything lazily: scroll changes
 * lead to UpdateAllScale, while the end of a drag and the transition's dock action lead to
 * OnDockToCell. Select and SetDirty only record a request, which LateUpdate carries out once the
 * list is initialised. The wired callbacks hold a Ref to the component and do nothing when it no
 * longer resolves.
 */
#include "ui/lists/ScrollFocus.h"

#include <algorithm>
#include <cmath>

#include "core/CLogger.h"
#include "core/GeometryUtil.h"
#include "core/SceneNodeUtil.h"
#include "core/UIEventUtil.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/ScrollRect.h"
#include "lunex/Stack.h"
#include "ui/lists/ListMath.h"
#include "ui/lists/ScrollRectLoop.h"
#include "ui/lists/ScrollRectTransition.h"

using Framework::GeometryUtil;
using Framework::ScrollRectLoop;
using Framework::ScrollRectTransition;

namespace {

// A script reference counts as bound only while it exists and is still alive, so a disposed
// callback is skipped instead of invoked.
bool Bound(const lunex::LuaBaseRef* ref) { return ref != nullptr && ref->IsAlive(); }

float Along(engine::Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

ScrollFocus* ScrollFocus::Get(engine::SceneObject* go) { return Framework::SceneNodeUtil::AddComponentOnce<ScrollFocus>(go); }

// loop_ doubles as the "already wired" mark. A failed attempt leaves it empty, so later calls try
// again, while setupFailed_ keeps the error from being logged every frame by LateUpdate.
bool ScrollFocus::Setup() {
    if (loop_) return true;
    auto* loop = GetComponent<ScrollRectLoop>();
    auto* scroll = GetComponent<engine::ScrollRect>();
    if (loop == nullptr || scroll == nullptr) {
        if (!setupFailed_) {
            setupFailed_ = true;
            Framework::CLogger::LogError("ScrollFocus needs a ScrollRectLoop and a ScrollRect on " +
                                         Framework::UIEventUtil::GetGOPath(&sceneObject()));
        }
        return false;
    }
    scrollRect_ = engine::Ref<engine::ScrollRect>(scroll);
    engine::Ref<ScrollFocus> self(this);
    valueChangedListener_ = scroll->onValueChanged().AddListener([self](engine::Vector2) {
        if (auto* f = self.Get()) f->UpdateAllScale();
    });
    // Must be set before Pitch() is read below: without loop_ the pitch is 0, and the transition
    // would get a dock distance of 0.
    loop_ = engine::Ref<ScrollRectLoop>(loop);
    loop->BeginDragCallback += ScrollRectLoop::DragCallback([self](const auto&) {
        if (auto* f = self.Get()) {
            f->isDragging_ = true;
            f->toDockIndex_ = -1;
        }
    });
    loop->EndDragCallback += ScrollRectLoop::DragCallback([self](const auto&) {
        if (auto* f = self.Get()) {
            f->isDragging_ = false;
            if (auto* t = f->transition_.Get()) f->OnDockToCell(t->CurrDockIndex());
        }
    });
    auto* transition = Framework::SceneNodeUtil::AddComponentOnce<ScrollRectTransition>(&sceneObject());
    transition_ = engine::Ref<ScrollRectTransition>(transition);
    transition->SetDockDistance(Pitch());
    transition->SetIsMoveDock(true);
    transition->dockAction = ScrollRectTransition::DockAction([self](int index) {
        if (auto* f = self.Get()) f->OnDockToCell(index);
    });
    transition->DragMoveNextRatio = 0.6f;
    // Kept as a member for LateUpdate, which passes it to FocusCell only when the requested index
    // is already the dock index.
    focusAction_ = Delegates::System_Action([self] {
        if (auto* f = self.Get()) {
            if (auto* t = f->transition_.Get()) f->OnDockToCell(t->CurrDockIndex());
        }
    });
    // The focus point starts in the middle of the view along the scroll axis, for example at 200
    // in a view 400 long.
    const int m = Framework::AxisOf(loop->Direction());
    if (auto* own = GetComponent<engine::RectTransform>()) selectStayPosition_ = GeometryUtil::GetSize(*own, m) * 0.5f;
    return true;
}

float ScrollFocus::Pitch() const {
    const ScrollRectLoop* loop = loop_.Get();
    return loop != nullptr ? Along(loop->CellSizeAndSpace(), Framework::AxisOf(loop->Direction())) : 0;
}

// The target table picks the call form; if it is missing or no longer alive, the callback gets the
// index and this component instead.
void ScrollFocus::OnDockToCell(int index) {
    if (!Bound(onSelectFunc_.get())) return;
    if (Bound(onSelectTarget_.get())) {
        onSelectFunc_->Invoke<void>(onSelectTarget_, index);
    } else {
        onSelectFunc_->Invoke<void>(index, this);
    }
}

void ScrollFocus::UpdateAllScale() {
    if (!Setup()) return;
    // The pending request is consumed here, even if the list turns out to have no content
    // rectangle.
    toAdjustScaleFrame_ = -1;
    ScrollRectLoop* loop = loop_.Get();
    engine::RectTransform* content = loop->contentTransform();
    if (content == nullptr) return;
    const int m = Framework::AxisOf(loop->Direction());
    const float pitch = Pitch();
    // Adding a cell's anchored position to this base gives a value comparable with
    // selectStayPosition_, so the content's own movement is included in the distance.
    const float base = Along(content->anchoredPosition(), m) + GeometryUtil::GetSize(*content, m) * 0.5f;
    for (const auto& [index, cell] : loop->RenderCells()) {
        engine::RectTransform* rt = cell->rectTransform.Get();
        if (rt == nullptr) continue;
        const float distance = std::fabs(base + Along(rt->anchoredPosition(), m) - selectStayPosition_);
        // A zero pitch reads as no distance at all rather than dividing by it.
        const float steps = pitch != 0 ? distance / pitch : 0;
        // With intensity 0.2 and minimum 0.6, a cell one pitch away gets 1 - 0.2 = 0.8; at three
        // pitches 0.4 is raised to 0.6.
        const float s = std::max(Framework::lists::Clamp01(1 - steps * scaleIntensity_), minScale_);
        rt->SetLocalScale({s, s, s});
    }
}

// Requested in frame 10, this stores 11, and LateUpdate rescales from frame 12 on. A request
// already pending keeps its frame, so repeated calls can't postpone the rescale.
void ScrollFocus::SetDirty() {
    if (toAdjustScaleFrame_ < 1) toAdjustScaleFrame_ = engine::Time::frameCount() + 1;
}

void ScrollFocus::SetIsScaleDirty(bool v) {
    if (v) {
        SetDirty();
    } else {
        toAdjustScaleFrame_ = -1;
    }
}

void ScrollFocus::Select(int index) {
    SetDirty();
    toDockIndex_ = index;
}

bool ScrollFocus::IsSelected(int index) { return index == currentIndex(); }

void ScrollFocus::SetSelectCallback(lunex::LuaFunctionPtr onSelectFunc, lunex::LuaTablePtr onSelectTarget) {
    onSelectFunc_ = std::move(onSelectFunc);
    onSelectTarget_ = std::move(onSelectTarget);
}

// Disposes the script references before dropping them. Call it before the component is destroyed,
// because OnDestroy logs an error when a callback is still bound.
void ScrollFocus::RemoveSelectCallback() {
    if (onSelectFunc_) onSelectFunc_->Dispose();
    if (onSelectTarget_) onSelectTarget_->Dispose();
    onSelectFunc_.reset();
    onSelectTarget_.reset();
}

int ScrollFocus::onePageNum() {
    if (!Setup()) return 0;
    const float pitch = Pitch();
    const auto* own = GetComponent<engine::RectTransform>();
    if (own == nullptr || pitch == 0) return 0;
    // Partly visible cells count: a view 350 long with a pitch of 100 gives 4.
    return Framework::lists::CeilDiv(GeometryUtil::GetSize(*own, Framework::AxisOf(loop_->Direction())), pitch);
}

float ScrollFocus::cellSize() { return Setup() ? Pitch() : 0; }

// Gives -1 until Setup has attached the transition; unlike cellSize and onePageNum, reading it
// doesn't trigger Setup.
int ScrollFocus::currentIndex() {
    const auto* t = transition_.Get();
    return t != nullptr ? t->CurrDockIndex() : -1;
}

void ScrollFocus::LateUpdate() {
    if (!Setup() || !loop_->HasInit()) return;
    if (toDockIndex_ != -1) {
        const int index = toDockIndex_;
        // Cleared before FocusCell, so a Select made from a callback during that call stays queued
        // for the next step.
        toDockIndex_ = -1;
        if (auto* t = transition_.Get()) {
            t->FocusCell(index, true, index == t->CurrDockIndex() ? focusAction_ : Delegates::System_Action{});
        }
    }
    if (toAdjustScaleFrame_ >= 1 && engine::Time::frameCount() > toAdjustScaleFrame_) UpdateAllScale();
}

void ScrollFocus::OnDestroy() {
    if (Bound(onSelectFunc_.get())) Framework::UIEventUtil::LogErrorGOPath("ScrollFocus.onSelectFunc", &sceneObject());
    if (valueChangedListener_ != 0) {
        if (auto* s = scrollRect_.Get()) s->onValueChanged().RemoveListener(valueChangedListener_);
        valueChangedListener_ = 0;
    }
    onSelectFunc_.reset();
    onSelectTarget_.reset();
    scrollRect_ = {};
    loop_ = {};
    transition_ = {};
}
