/*
 * Turns a root's index into a normalized scroll position and moves the scroll view there, in one
 * jump or by a glide. FocusRoot and ScrollForExpand work out the position from the lengths of the
 * roots; for a glide they only store it, and LateUpdate then takes one SmoothMove step per frame
 * until arrival. The stored target also tells whether a glide is running, -1 meaning that none is.
 */
#include "ui/lists/TreeTransition.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/GeometryUtil.h"
#include "engine/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/ListCells.h"
#include "ui/lists/ListMath.h"
#include "ui/lists/TreeLoop.h"

namespace Framework {

using namespace lists;

namespace {

// A root's extent along the scroll axis with its children as far open as they are.
float RootExtent(const TreeRootInfo& root) { return static_cast<float>(root.length) + root.ChildrenExtent(); }

}  // namespace

engine::ScrollRect* TreeTransition::scrollRect() { return view_.scroll(*this); }

TreeLoop* TreeTransition::treeLoop() {
    if (!treeLoop_) treeLoop_ = engine::Ref<TreeLoop>(GetComponent<TreeLoop>());
    return treeLoop_.Get();
}

engine::RectTransform* TreeTransition::rectTransform() { return view_.rect(*this); }

TreeLoop& TreeTransition::Loop() {
    TreeLoop* loop = treeLoop();
    if (loop == nullptr) throw std::logic_error("TreeTransition needs a TreeLoop on its scene object");
    return *loop;
}

void TreeTransition::SetPosition(int axis, float v) {
    if (axis == 0) {
        Scroll().SetHorizontalNormalizedPosition(v);
    } else {
        Scroll().SetVerticalNormalizedPosition(v);
    }
}

void TreeTransition::FocusRoot(int rootIndex, bool hasTransition, FocusCallback onFocusComplete) {
    TreeLoop& loop = Loop();
    const TreeRootInfoList& roots = loop.InfoList();
    // A rejected index leaves a running glide and its callback as they were.
    if (rootIndex < 0 || static_cast<std::size_t>(rootIndex) >= roots.size()) return;
    onFocusComplete_ = std::move(onFocusComplete);
    const int m = AxisOf(loop.Direction());
    engine::ScrollRect& scroll = Scroll();
    float p = 0;
    // The root starts where the roots before it end: with extents 100, 250 and 100, root 2 starts
    // at 350.
    for (int i = 0; i < rootIndex; ++i) p += RootExtent(*roots[static_cast<std::size_t>(i)]);
    const float v = StartTarget(p, GeometryUtil::GetSize(*rectTransform(), m), GeometryUtil::GetSize(*scroll.content(), m),
                                loop.Direction() == ScrollDir::Vertical);
    if (hasTransition) {
        targetNormalizedPos_ = v;
    } else {
        SetPosition(m, v);
    }
}

void TreeTransition::ScrollForExpand(int rootIndex, bool hasTransition) {
    TreeLoop& loop = Loop();
    const TreeRootInfoList& roots = loop.InfoList();
    if (rootIndex < 0 || static_cast<std::size_t>(rootIndex) >= roots.size()) return;
    // Drops the callback of an earlier FocusRoot, so that arriving here does not run it.
    onFocusComplete_ = {};
    const int m = AxisOf(loop.Direction());
    Scroll();
    const float a = GeometryUtil::GetSize(*rectTransform(), m);
    float e = 0;
    for (int i = 0; i < rootIndex; ++i) e += RootExtent(*roots[static_cast<std::size_t>(i)]);
    const TreeRootInfo& root = *roots[static_cast<std::size_t>(rootIndex)];
    // This root counts with all its rows, however far it is open now. With 50 before it, its own
    // length 50 and 10 rows of 40, e is 500, so a view of 400 scrolls to the end.
    e += static_cast<float>(root.length) + static_cast<float>(static_cast<long long>(root.Rows()) * root.childNodeLength);
    if (!(a < e)) return;
    const float v = loop.Direction() == ScrollDir::Vertical ? 0.0f : 1.0f;
    if (hasTransition) {
        targetNormalizedPos_ = v;
    } else {
        SetPosition(m, v);
    }
}

void TreeTransition::LateUpdate() {
    if (std::fabs(targetNormalizedPos_ - -1.0f) <= kGlideArriveDistance) return;
    SmoothMove(Loop().Direction(), targetNormalizedPos_, [this] {
        // The target is reset and the callback moved out before the call, so a callback that
        // starts another glide keeps its new target and callback.
        targetNormalizedPos_ = -1;
        if (onFocusComplete_) {
            FocusCallback done = std::move(onFocusComplete_);
            onFocusComplete_ = {};
            done();
        }
    });
}

void TreeTransition::SmoothMove(ScrollDir scrollDir, float targetPos, const MoveEndAction& moveEndDelegate) {
    const bool arrived = GlideStep(Scroll(), AxisOf(scrollDir), targetPos, smoothTime);
    TreeLoop& loop = Loop();
    // The cells are updated after the step, to match the new position, and before the completion
    // call.
    if (!loop.InfoList().empty()) loop.UpdateCells(false, false);
    if (arrived && moveEndDelegate) moveEndDelegate();
}

void TreeTransition::OnDestroy() {
    view_.Forget();
    treeLoop_.Reset();
}

}  // namespace Framework
