// Scrolls a tree list so that a root comes into view, at once or with a damped glide that steps
// once a frame until it arrives (then its completion callback runs once). It sits on the object
// of a TreeLoop and its scroll view. Main thread only.
#pragma once

#include <functional>

#include "bindings/DelegateCatalogue.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "ui/lists/ListCells.h"
#include "ui/lists/ScrollDir.h"

namespace engine {
class RectTransform;
class ScrollRect;
}  // namespace engine

namespace Framework {

class TreeLoop;

class TreeTransition : public engine::Component {
    KIV_TYPE(TreeTransition, engine::Component, "Framework.TreeTransition")

    using FocusCallback = Delegates::System_Action;
    using MoveEndAction = std::function<void()>;

    // Brings the root's start to the start of the view (the start of the list when the content
    // fits the view). Indices outside the roots are ignored.
    void FocusRoot(int rootIndex, bool hasTransition, FocusCallback onFocusComplete = {});
    // Goes to the end of the list when the roots up to this one, it fully open, are longer than
    // the view.
    void ScrollForExpand(int rootIndex, bool hasTransition);
    // One glide step along axis toward target; moveEndDelegate runs on arrival.
    void SmoothMove(ScrollDir scrollDir, float targetPos, const MoveEndAction& moveEndDelegate);

    float smoothTime = 0.05f;
    // The target of the running glide, -1 when idle.
    float TargetNormalizedPos() const { return targetNormalizedPos_; }

    engine::ScrollRect* scrollRect();
    TreeLoop* treeLoop();
    engine::RectTransform* rectTransform();

    void LateUpdate() override;
    void OnDestroy() override;

private:
    TreeLoop& Loop();
    engine::ScrollRect& Scroll() { return view_.Require(*this, "TreeTransition"); }
    void SetPosition(int axis, float v);

    lists::TransitionView view_;
    engine::Ref<TreeLoop> treeLoop_;
    FocusCallback onFocusComplete_;
    float targetNormalizedPos_ = -1;
};

}  // namespace Framework
