// Adds entries to an irregular list and moves its view: puts a new entry at the end and glides
// to the end (a chat following its last message), or brings an entry (or the last one) to the
// start of the view, at once or with a damped glide that steps once a frame until it arrives.
// It sits on the object of an IrregularLoop and its scroll view. Main thread only.
#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/Object.h"
#include "ui/lists/IrregularInfo.h"
#include "ui/lists/ListCells.h"
#include "ui/lists/ScrollDir.h"

namespace engine {
class RectTransform;
class ScrollRect;
}  // namespace engine

namespace Framework {

class IrregularLoop;

class IrregularTransition : public engine::Component {
    KIV_TYPE(IrregularTransition, engine::Component, "Framework.IrregularTransition")

    using MoveEndAction = std::function<void()>;

    static IrregularTransition* Get(engine::SceneObject* go);

    // Replaces the entry at index, or appends it at index == count; the list lays out and binds
    // its shown cells again, and with a transition the view glides to the end from the next
    // frame on. The entry's live cell, or null when it is not in view now. An index outside
    // 0..count, a null entry or a list without entries throws and changes nothing.
    engine::RectTransform* AddCell(IrregularInfoPtr irregularInfo, int index, bool hasTransition = true);
    engine::RectTransform* AppendCell(IrregularInfoPtr irregularInfo, bool hasTransition = true);
    // Does nothing without entries.
    void FocusLastCell(bool hasTransition = false);
    // Ignores indices outside the entries; a list without entries throws.
    void FocusCell(int cellIndex, bool hasTransition = true);
    // Aims the glide at the end of the list.
    void SetTransition();
    // One glide step along the axis toward targetPos; moveEndDelegate runs on arrival.
    void SmoothMove(ScrollDir scrollDir, float targetPos, const MoveEndAction& moveEndDelegate);

    float smoothTime = 0.05f;
    // The target of the running glide, -1 when idle.
    float TargetNormalizedPos() const { return targetNormalizedPos_; }

    engine::ScrollRect* scrollRect();
    IrregularLoop* irregularLoop();
    engine::RectTransform* rectTransform();

    void LateUpdate() override;
    void OnDestroy() override;

private:
    IrregularLoop& Loop();
    engine::ScrollRect& Scroll() { return view_.Require(*this, "IrregularTransition"); }

    lists::TransitionView view_;
    engine::Ref<IrregularLoop> irregularLoop_;
    float targetNormalizedPos_ = -1;
};

}  // namespace Framework
