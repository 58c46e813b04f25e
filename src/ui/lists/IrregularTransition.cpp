/*
 * Edits the list's entry array in place, has the list lay itself out again, and moves the view. A
 * move with a transition only stores a normalised target between 0 and 1; LateUpdate then takes
 * one step toward it per frame and goes idle on arrival. The list and the scroll view are looked
 * up on the component's own object at first use and kept as references.
 */
#include "ui/lists/IrregularTransition.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "core/GeometryUtil.h"
#include "core/SceneNodeUtil.h"
#include "engine/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/lists/IrregularLoop.h"
#include "ui/lists/ListCells.h"
#include "ui/lists/ListMath.h"

namespace Framework {

using namespace lists;

IrregularTransition* IrregularTransition::Get(engine::SceneObject* go) {
    return SceneNodeUtil::AddComponentOnce<IrregularTransition>(go);
}

engine::ScrollRect* IrregularTransition::scrollRect() { return view_.scroll(*this); }

IrregularLoop* IrregularTransition::irregularLoop() {
    // A failed lookup is not remembered, so a list added to the object later is still found.
    if (!irregularLoop_) irregularLoop_ = engine::Ref<IrregularLoop>(GetComponent<IrregularLoop>());
    return irregularLoop_.Get();
}

engine::RectTransform* IrregularTransition::rectTransform() { return view_.rect(*this); }

IrregularLoop& IrregularTransition::Loop() {
    IrregularLoop* loop = irregularLoop();
    if (loop == nullptr) throw std::logic_error("IrregularTransition needs an IrregularLoop on its scene object");
    return *loop;
}

engine::RectTransform* IrregularTransition::AddCell(IrregularInfoPtr irregularInfo, int index, bool hasTransition) {
    IrregularLoop& loop = Loop();
    // A reference to the list's own array: the write below reaches the list without handing the
    // array back.
    std::vector<IrregularInfoPtr>& entries = loop.RequireEntries("AddCell");
    const auto count = static_cast<int>(entries.size());
    // The index may equal the count: with 3 entries, 0 to 2 replace, 3 appends and 4 throws. This
    // check and the null check stand before the first write, so a refused call leaves the array as
    // it was.
    if (index < 0 || index > count) {
        throw std::out_of_range("IrregularTransition.AddCell: index " + std::to_string(index) + " is outside 0.." +
                                std::to_string(count));
    }
    if (!irregularInfo) throw std::invalid_argument("IrregularTransition.AddCell: the entry is nil");
    if (index < count) {
        entries[static_cast<std::size_t>(index)] = std::move(irregularInfo);
    } else {
        entries.push_back(std::move(irregularInfo));
    }
    // Must come before the rectangle is read below, since the new entry gets its cell only in the
    // pass that this runs.
    loop.Relayout();
    if (hasTransition) SetTransition();
    return loop.GetRenderCellRect(index);
}

engine::RectTransform* IrregularTransition::AppendCell(IrregularInfoPtr irregularInfo, bool hasTransition) {
    // Asked for here as well, so that an error about missing entries names AppendCell and not
    // AddCell.
    const auto count = static_cast<int>(Loop().RequireEntries("AppendCell").size());
    return AddCell(std::move(irregularInfo), count, hasTransition);
}

void IrregularTransition::SetTransition() {
    // The end is 0 vertically, because normalised y counts from the bottom up, and 1 horizontally.
    targetNormalizedPos_ = Loop().Direction() == ScrollDir::Vertical ? 0.0f : 1.0f;
}

void IrregularTransition::FocusCell(int cellIndex, bool hasTransition) {
    IrregularLoop& loop = Loop();
    const std::vector<IrregularInfoPtr>& entries = loop.RequireEntries("FocusCell");
    if (cellIndex < 0 || static_cast<std::size_t>(cellIndex) >= entries.size()) return;
    const int m = AxisOf(loop.Direction());
    // Throws unless the scroll view, its content and the own rectangle exist, which the
    // dereferences below rely on.
    engine::ScrollRect& scroll = Scroll();
    float p = 0;
    // The offset is the sum of the extents before the entry: with 40 and 50 ahead of index 2, p is
    // 90. For a view of 200 over content of 500 that is 90 / 300 = 0.3, so the target is 0.7
    // vertically and 0.3 horizontally.
    for (int i = 0; i < cellIndex; ++i) p += static_cast<float>(entries[static_cast<std::size_t>(i)]->lineWidth);
    const float v = StartTarget(p, GeometryUtil::GetSize(*rectTransform(), m), GeometryUtil::GetSize(*scroll.content(), m),
                                loop.Direction() == ScrollDir::Vertical);
    if (hasTransition) {
        targetNormalizedPos_ = v;
        return;
    }
    loop.SetNormalizedScrollPos(GeometryUtil::ChangeVector2(loop.NormalizedScrollPos(), m, v));
}

void IrregularTransition::FocusLastCell(bool hasTransition) {
    IrregularLoop& loop = Loop();
    const IrregularInfoList& entries = loop.InfoList();
    // Tested here because FocusCell throws when there is no entry array.
    if (!entries || entries->empty()) return;
    FocusCell(static_cast<int>(entries->size()) - 1, hasTransition);
}

void IrregularTransition::LateUpdate() {
    // Both ends count as targets; the idle value -1 returns before the list is even looked up.
    if (targetNormalizedPos_ < 0 || targetNormalizedPos_ > 1) return;
    SmoothMove(Loop().Direction(), targetNormalizedPos_, [this] { targetNormalizedPos_ = -1; });
}

void IrregularTransition::SmoothMove(ScrollDir scrollDir, float targetPos, const MoveEndAction& moveEndDelegate) {
    const bool arrived = GlideStep(Scroll(), AxisOf(scrollDir), targetPos, smoothTime);
    IrregularLoop& loop = Loop();
    // The glide has just moved the view, so cells entering it are bound now. The pass is not
    // forced: cells that stay are not bound again. It runs before the end action, which therefore
    // finds the cells already updated.
    if (loop.HasInit() && loop.InfoList()) loop.UpdateVisualCells(false);
    if (arrived && moveEndDelegate) moveEndDelegate();
}

void IrregularTransition::OnDestroy() {
    view_.Forget();
    irregularLoop_.Reset();
}

}  // namespace Framework
