/*
 * Shows a scrolling list whose entries differ in length, keeping cells for the entries in view.
 * Init binds the callbacks and the scroll listener once; UpdateIrregularInfo then supplies the
 * entries, whose rectangles and indexes the layout writes into the entries themselves. Each
 * visible pass compares those rectangles with the view to get an index range, and UpdateCell
 * places a cell for an entry before running the callbacks on it. Scrolling repeats only the
 * visible pass, so a layout must have run since the entries last changed. Callbacks can change the
 * list in mid-pass, which is why the array is checked again at many steps.
 */
#include "ui/lists/IrregularLoop.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/CLogger.h"
#include "core/GeometryUtil.h"
#include "core/SceneNodeUtil.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/ui/ScrollRect.h"

namespace Framework {

using namespace lists;

namespace {

bool Set(const lunex::LuaBaseRef* ref) { return ref != nullptr && ref->IsAlive(); }

// An enum can hold a number outside its named values, for instance 2 cast from an integer. Both
// Init overloads test this first, so a bad direction leaves the stored callbacks as they were.
void RequireDirection(ScrollDir direction) {
    const int d = static_cast<int>(direction);
    if (d != 0 && d != 1) {
        throw std::invalid_argument("IrregularLoop: direction must be 0 (horizontal) or 1 (vertical), not " +
                                    std::to_string(d));
    }
}

// A missing array or an empty slot: the message names the operation.
void RequireWhole(const IrregularInfoList& list, const char* operation) {
    // An array without entries passes; it simply gives a content of length 0 and an empty visible
    // range.
    if (!list) throw std::invalid_argument(std::string("IrregularLoop.") + operation + ": no entry array");
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (!(*list)[i]) {
            throw std::invalid_argument(std::string("IrregularLoop.") + operation + ": entry " + std::to_string(i) +
                                        " of the array is empty");
        }
    }
}

}  // namespace

// --- IrregularCell ------------------------------------------------------------------------------

void IrregularLoop::IrregularCell::UpdateCell(const IrregularInfoPtr& entry) {
    info = entry;
    // The node may be gone while the cell record lives on; the entry is still stored, since
    // RunCallbacks reads it from the cell.
    engine::RectTransform* rt = cellRect.Get();
    if (rt == nullptr) return;
    const engine::Rect& r = entry->rect;
    rt->sceneObject().SetName("cell" + std::to_string(entry->index));
    rt->SetSizeDelta({r.width, r.height});
    // The rectangle holds the top-left corner with y pointing up, while the position is that of
    // the centre. An entry at (0, -150) sized 300 by 50 goes to (150, -175).
    rt->SetLocalPosition({r.x + r.width * 0.5f, r.y - r.height * 0.5f, 0});
}

// --- Set-up -------------------------------------------------------------------------------------

IrregularLoop* IrregularLoop::Get(engine::SceneObject* go) { return SceneNodeUtil::AddComponentOnce<IrregularLoop>(go); }

void IrregularLoop::Awake() { view_.Find(*this); }

engine::ScrollRect& IrregularLoop::RequireScrollRect() { return view_.Require(*this, "IrregularLoop"); }

bool IrregularLoop::Init(ScrollDir direction, IrregularInfoList infoList, lunex::LuaFunctionPtr updateHandler,
                         lunex::LuaTablePtr updateTarget) {
    RequireDirection(direction);
    updateHandler_ = std::move(updateHandler);
    updateHandlerTarget_ = std::move(updateTarget);
    return InitCore(direction, std::move(infoList));
}

bool IrregularLoop::Init(ScrollDir direction, IrregularInfoList infoList, IrregularUpdateDelegate updateDelegate) {
    RequireDirection(direction);
    updateDelegate_ = std::move(updateDelegate);
    return InitCore(direction, std::move(infoList));
}

bool IrregularLoop::InitCore(ScrollDir direction, IrregularInfoList infoList) {
    if (hasInit_) {
        CLogger::LogError("IrregularLoop can only Initialize once!");
        return false;
    }
    // Looked up again although Awake does it too, so Init does not depend on Awake having run.
    view_.Find(*this);
    // Comes before hasInit_ is set: if this throws, Init can be tried again.
    RequireScrollRect();
    hasInit_ = true;
    const int c = CrossAxisOf(direction);
    // The layout later reads the width of the entries from the content, so the content takes the
    // view's cross size here.
    GeometryUtil::SetSize(*view_.content(), c, GeometryUtil::GetSize(*view_.rect(), c));
    direction_ = direction;
    infoList_ = std::move(infoList);
    // The listener holds an engine reference instead of a bare this and tests it at each event.
    engine::Ref<IrregularLoop> self(this);
    view_.Subscribe([self](engine::Vector2 p) {
        if (auto* loop = self.Get()) loop->OnScrollRectValueChange(p);
    });
    return true;
}

// --- Entries and layout -------------------------------------------------------------------------

std::vector<IrregularInfoPtr>& IrregularLoop::RequireEntries(const char* operation) const {
    // The array can be shared with scripts, which may change it between calls, so each use checks
    // it anew.
    RequireWhole(infoList_, operation);
    return *infoList_;
}

void IrregularLoop::UpdateIrregularInfo(IrregularInfoList infoList, bool forceUpdate, bool removeOldCell) {
    // The new array is checked before it replaces the current one, so a bad one leaves the old
    // list in place.
    RequireWhole(infoList, "UpdateIrregularInfo");
    infoList_ = std::move(infoList);
    UpdateCells(forceUpdate, removeOldCell);
}

void IrregularLoop::UpdateCells(bool forceUpdate, bool removeOldCell) {
    RequireEntries("UpdateCells");
    RequireScrollRect();
    if (removeOldCell) cells_.PoolAll();
    // Without forceUpdate the old rectangles and content size stay in use, so pass true after
    // changing the lengths, the order or the array.
    if (forceUpdate) CalculateAllCellsPosition();
    UpdateVisualCells(forceUpdate);
}

void IrregularLoop::Relayout() {
    RequireEntries("Relayout");
    CalculateAllCellsPosition();
    UpdateVisualCells(true);
}

void IrregularLoop::CalculateAllCellsPosition() {
    RequireScrollRect();
    const int m = AxisOf(direction_);
    const int c = CrossAxisOf(direction_);
    // Entries run rightwards in a horizontal list and downwards, towards negative y, in a vertical
    // one. Vertical lengths 40, 60 and 30 give tops at 0, -40 and -100 and a content height of
    // 130.
    const float s = m == 0 ? 1.0f : -1.0f;
    engine::RectTransform& content = *view_.content();
    const float w = GeometryUtil::GetSize(content, c);
    float offset = 0;
    int i = 0;
    for (const IrregularInfoPtr& entry : *infoList_) {
        // Index and rectangle live in the entry, so one object put in two slots keeps only the
        // later slot's values.
        entry->index = i++;
        const auto length = static_cast<float>(entry->lineWidth);
        entry->rect = m == 0 ? engine::Rect{s * offset, 0, length, w} : engine::Rect{0, s * offset, w, length};
        offset += length;
    }
    content.SetSizeDelta(GeometryUtil::ChangeVector2(content.sizeDelta(), m, offset));
}

// --- The visible range --------------------------------------------------------------------------

std::pair<int, int> IrregularLoop::CalculateFromTo() const {
    const std::vector<IrregularInfoPtr>& entries = *infoList_;
    const int last = static_cast<int>(entries.size()) - 1;
    // The range is inclusive, so {0, -1} makes the loop in VisiblePass run zero times.
    if (last < 0) return {0, -1};
    const engine::Rect v = VisibleRect(*view_.scroll(), *view_.content(), *view_.rect());
    auto overlaps = [&](int k) { return CheckOverlays(v, entries[static_cast<std::size_t>(k)]->rect); };
    // Walk from the end to the first entry that overlaps the view or lies before it.
    int anchor = 0;
    // Ten vertical entries of 100 with the view from 250 to 450 below the top give anchor 4, then
    // the range {2, 4}. With the view past the end, the last entry counts as before it and becomes
    // the anchor; with the view above the start, nothing matches and the anchor stays 0. Either
    // way one entry remains in the range.
    for (int k = last; k >= 0; --k) {
        const engine::Rect& r = entries[static_cast<std::size_t>(k)]->rect;
        const bool before = direction_ == ScrollDir::Horizontal ? r.x + r.width * 0.5f < v.x
                                                                : r.y - r.height * 0.5f > v.y + v.height;
        if (before || overlaps(k)) {
            anchor = k;
            break;
        }
    }
    // Stopping at the first entry out of view is enough because the layout puts entries end to end
    // in index order. If the walk meets none, the range starts at 0.
    int from = 0;
    for (int k = anchor - 1; k >= 0; --k) {
        if (!overlaps(k)) {
            from = k + 1;
            break;
        }
    }
    int to = last;
    for (int k = anchor + 1; k <= last; ++k) {
        if (!overlaps(k)) {
            to = k - 1;
            break;
        }
    }
    return {from, to};
}

void IrregularLoop::UpdateVisualCells(bool forceUpdate) {
    // The lambda uses the force value that the runner hands it, which need not be the one given
    // here.
    pass_.Run(forceUpdate, [this](bool force) { VisiblePass(force); }, "IrregularLoop");
}

void IrregularLoop::VisiblePass(bool forceUpdate) {
    RequireEntries("UpdateCells");
    RequireScrollRect();
    const auto [from, to] = CalculateFromTo();
    cells_.Begin();
    // A callback may replace the entries while this runs: every index is checked again.
    for (int i = from; i <= to && static_cast<std::size_t>(i) < infoList_->size(); ++i) {
        cells_.Consider(i, forceUpdate, [this](int k) { UpdateCell(k); });
    }
    // An index that no longer fits the array is skipped here, where UpdateCell would throw
    // std::out_of_range.
    cells_.End([this](int k) {
        if (infoList_ && static_cast<std::size_t>(k) < infoList_->size()) UpdateCell(k);
    });
}

void IrregularLoop::UpdateCell(int index) {
    std::vector<IrregularInfoPtr>& entries = RequireEntries("UpdateCell");
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) {
        throw std::out_of_range("IrregularLoop.UpdateCell: index " + std::to_string(index) + " is outside the " +
                                std::to_string(entries.size()) + " entries");
    }
    RequireScrollRect();
    // Copied, not referenced: a callback may replace the array or give the cell another entry, and
    // this pointer keeps the entry alive until RunCallbacks returns.
    const IrregularInfoPtr entry = entries[static_cast<std::size_t>(index)];
    IrregularCellPtr cell = cells_.Acquire(index, entry->type, *view_.content());
    // Placed before the callbacks run, so they find the node already named, sized and positioned.
    cell->UpdateCell(entry);
    RunCallbacks(*cell);
}

void IrregularLoop::RunCallbacks(const IrregularCell& cell) {
    engine::RectTransform* rt = cell.cellRect.Get();
    const IrregularInfo& entry = *cell.info;
    if (updateDelegate_) updateDelegate_(rt, entry.index, entry.type, entry.param);
    // Tested after the delegate has run, so a handler that the delegate cleared is not called.
    if (!Set(updateHandler_.get())) return;
    // With a table the script function gets it as first argument; without one the arguments start
    // at the cell's rectangle, with no nil in front.
    if (Set(updateHandlerTarget_.get())) {
        updateHandler_->Invoke<void>(updateHandlerTarget_, rt, entry.index, entry.type, entry.param);
    } else {
        updateHandler_->Invoke<void>(rt, entry.index, entry.type, entry.param);
    }
}

engine::RectTransform* IrregularLoop::GetRenderCellRect(int index) const { return cells_.Rect(index); }

// --- Scrolling, position views, clearing --------------------------------------------------------

void IrregularLoop::OnScrollRectValueChange(engine::Vector2 /*position*/) {
    // Events can arrive before there is an array, as Init accepts a null one, and RequireEntries
    // would throw then.
    if (hasInit_ && infoList_ && view_.Ready()) UpdateVisualCells(false);
}

void IrregularLoop::Rebuild() {
    if (!infoList_) return;  // nothing to show yet
    cells_.PoolAll();
    Relayout();
}

engine::Vector2 IrregularLoop::NormalizedScrollPos() const { return view_.Normalized(); }

void IrregularLoop::SetNormalizedScrollPos(engine::Vector2 v) {
    // The view moves first because the rebuild works out the visible range from the current scroll
    // position.
    RequireScrollRect().SetNormalizedPosition(v);
    Rebuild();
}

float IrregularLoop::HorizontalScrollPixel() const { return view_.Pixel(0); }

void IrregularLoop::SetHorizontalScrollPixel(float v) {
    view_.SetPixel(*this, "IrregularLoop", 0, v);
    Rebuild();
}

float IrregularLoop::VerticalScrollPixel() const { return view_.Pixel(1); }

void IrregularLoop::SetVerticalScrollPixel(float v) {
    view_.SetPixel(*this, "IrregularLoop", 1, v);
    Rebuild();
}

void IrregularLoop::ClearCells() {
    // Scrolling back comes before destroying, so cells that a resulting scroll event brings up are
    // destroyed too. The entries and the listener stay, and a later update fills the list again.
    if (auto* s = view_.scroll()) s->SetNormalizedPosition(DefaultScrollPos);
    cells_.DestroyAll();
}

void IrregularLoop::Clear() {
    ClearCells();
    view_.Unsubscribe();
    // Lets Init run again. The entry array is kept until that Init replaces it.
    hasInit_ = false;
    updateHandler_.reset();
    updateHandlerTarget_.reset();
    updateDelegate_ = {};
}

void IrregularLoop::OnDestroy() { view_.Forget(); }

}  // namespace Framework
