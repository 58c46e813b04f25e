// A recycling list of entries whose extents along the scroll axis differ (a chat, a mail list):
// one column (or row) of IrregularInfo entries, of which only the range around the visible area
// has live cells. A cell that leaves goes to a pool kept per cell type and comes back for the next
// entry of that type. Filling a cell is the caller's: a typed delegate, a script function, or
// both, get the cell's rectangle with the entry's index, type and parameter. The visible range is
// found from the end of the list backwards, so a list that grows at its end (see
// IrregularTransition) touches only its last entries.
//
// Scene setup: the component sits on the scroll view's object, its own rectangle is the visible
// area, and the content rectangle has its pivot at its top-left corner with its anchors together
// along the scroll axis. Entry positions run right from x 0 and down from y 0. Main thread only.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "lunex/LuaRef.h"
#include "ui/lists/IrregularInfo.h"
#include "ui/lists/ListCells.h"
#include "ui/lists/ScrollDir.h"

namespace engine {
class RectTransform;
class ScrollRect;
class SceneObject;
}  // namespace engine

namespace Framework {

using IrregularUpdateDelegate = Delegates::Framework_IrregularUpdateDelegate;

class IrregularLoop : public engine::Component {
    KIV_TYPE(IrregularLoop, engine::Component, "Framework.IrregularLoop")

    // One live or pooled cell; the list owns it and its scene object.
    class IrregularCell : public lists::ListCell {
    public:
        // Named after the entry's index, sized and placed on its rectangle.
        void UpdateCell(const IrregularInfoPtr& entry);

        IrregularInfoPtr info;
    };
    using IrregularCellPtr = std::shared_ptr<IrregularCell>;

    static inline const engine::Vector2 DefaultScrollPos{0.0f, 1.0f};

    // The object's list, added when missing; null for no object.
    static IrregularLoop* Get(engine::SceneObject* go);

    // Both forms store their callback first: a second Init is refused (and logged) but its
    // callback is in force afterwards. Initialising lays nothing out; UpdateCells or
    // UpdateIrregularInfo shows the entries. A direction other than the two throws
    // std::invalid_argument before anything changes.
    bool Init(ScrollDir direction, IrregularInfoList infoList, lunex::LuaFunctionPtr updateHandler,
              lunex::LuaTablePtr updateTarget = {});
    bool Init(ScrollDir direction, IrregularInfoList infoList, IrregularUpdateDelegate updateDelegate);

    // Entry arrays that are missing or hold an empty slot throw std::invalid_argument and change
    // nothing.
    void UpdateIrregularInfo(IrregularInfoList infoList, bool forceUpdate = true, bool removeOldCell = true);
    void UpdateCells(bool forceUpdate = true, bool removeOldCell = true);
    // Binds the entry now, also outside the visible range; an index outside the array throws
    // std::out_of_range.
    void UpdateCell(int index);
    // Lays out and runs a forced pass (every shown cell is bound again).
    void Relayout();
    // The pass over the visible range.
    void UpdateVisualCells(bool forceUpdate);

    engine::RectTransform* GetRenderCellRect(int index) const;
    bool IsVisual(int index) const { return GetRenderCellRect(index) != nullptr; }
    void OnScrollRectValueChange(engine::Vector2 position);

    // Destroys every cell and goes back to the start; stays initialised.
    void ClearCells();
    // ClearCells, drops the callbacks and goes back to not initialised (the entries stay).
    void Clear();

    engine::Vector2 DefaultPosition() const { return DefaultScrollPos; }
    engine::Vector2 NormalizedScrollPos() const;
    void SetNormalizedScrollPos(engine::Vector2 v);
    float HorizontalScrollPixel() const;
    void SetHorizontalScrollPixel(float v);
    float VerticalScrollPixel() const;
    void SetVerticalScrollPixel(float v);
    const std::map<int, IrregularCellPtr>& RenderCells() const { return cells_.live(); }
    std::size_t PooledCellCount() const { return cells_.PooledCount(); }
    ScrollDir Direction() const { return direction_; }
    // The entry array (null before one is given); the transition grows it in place.
    const IrregularInfoList& InfoList() const { return infoList_; }
    bool HasInit() const { return hasInit_; }
    engine::RectTransform* contentTransform() const { return view_.content(); }
    engine::RectTransform* rectTransform() const { return view_.rect(); }
    engine::ScrollRect* scrollRect() const { return view_.scroll(); }
    // The entries as they stand, or std::logic_error naming the operation when there are none
    // or one is empty.
    std::vector<IrregularInfoPtr>& RequireEntries(const char* operation) const;

    void Awake() override;
    void OnDestroy() override;

private:
    engine::ScrollRect& RequireScrollRect();
    bool InitCore(ScrollDir direction, IrregularInfoList infoList);
    void CalculateAllCellsPosition();
    void VisiblePass(bool forceUpdate);
    // The first and last index of the visible range (from 0, to -1 for no entries).
    std::pair<int, int> CalculateFromTo() const;
    void RunCallbacks(const IrregularCell& cell);
    // After a position write: pool every cell, lay out and bind the shown ones again.
    void Rebuild();

    lists::ListView view_;
    IrregularUpdateDelegate updateDelegate_;
    lunex::LuaFunctionPtr updateHandler_;
    lunex::LuaTablePtr updateHandlerTarget_;
    lists::LiveCells<IrregularCell> cells_;
    ScrollDir direction_ = ScrollDir::Vertical;
    IrregularInfoList infoList_;
    bool hasInit_ = false;
    lists::PassGuard pass_;
};

}  // namespace Framework
