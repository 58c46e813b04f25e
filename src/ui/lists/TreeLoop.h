// A two-level recycling list on a scroll view: roots, each followed by its children laid out as
// a grid of a fixed number per line. How far each root is open is its record's ChildMaskRatio
// (0 collapsed, 1 open, between them the first lines show with the last one clipped; below 0 the
// last lines show, sliding out from the root's end). Only the nodes that overlap the visible area
// have live cells; a cell that leaves goes to a pool kept per cell type (roots and children share
// the key space) and comes back for the next node of that type. Filling a cell is the caller's:
// typed delegates, a script function, or both, get the cell's rectangle with the node's type and
// indices. Expand, Shrink and ExpandReverse animate a root's ratio with a float tween (one per
// root, the tween library's default ease), refreshing the whole list on every step.
//
// Scene setup: the component sits on the scroll view's object, its own rectangle is the visible
// area, and the content rectangle has its pivot at its top-left corner with its anchors together
// along the scroll axis. Node positions run right from x 0 and down from y 0. Main thread only.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "lunex/LuaRef.h"
#include "ui/lists/ListCells.h"
#include "ui/lists/ScrollDir.h"
#include "ui/lists/TreeInfo.h"

namespace engine {
class Image;
class Mask;
class RectTransform;
class ScrollRect;
class SceneObject;
}  // namespace engine

namespace mw::tween {
class Tween;
}

namespace Framework {

using TreeRootUpdateDelegate = Delegates::Framework_TreeRootUpdateDelegate;
using TreeNodeUpdateDelegate = Delegates::Framework_TreeNodeUpdateDelegate;

class TreeLoop : public engine::Component {
    KIV_TYPE(TreeLoop, engine::Component, "Framework.TreeLoop")

    using CompleteCallback = Delegates::Tweening_TweenCallback;

    // One live or pooled cell; the list owns it and its scene object.
    class TreeCell : public lists::ListCell {
    public:
        // Names, sizes and places the cell for the node; a child that its root shows only in part
        // is clipped through a mask added on first need.
        void UpdateCell(const TreeNodeInfoPtr& node, const TreeRootInfo& root, ScrollDir direction);

        TreeNodeInfoPtr info;
        engine::Ref<engine::Mask> mask;
        engine::Ref<engine::Image> maskImage;
    };
    using TreeCellPtr = std::shared_ptr<TreeCell>;

    static constexpr float DefaultTweenTime = 0.5f;
    static inline const engine::Vector2 DefaultScrollPos{0.0f, 1.0f};

    // The object's list, added when missing; null for no object.
    static TreeLoop* Get(engine::SceneObject* go);

    // Script form: starts without roots (UpdateTreeInfoList gives them). direction 0 or 1.
    bool Init(int direction, lunex::LuaFunctionPtr cellUpdateHandler, lunex::LuaTablePtr cellUpdateTarget = {},
              lunex::LuaFunctionPtr cellSelectHandler = {}, lunex::LuaTablePtr cellSelectTarget = {});
    // Typed form. The delegates hear of cells from the first pass after Init on.
    bool Init(ScrollDir direction, TreeRootInfoList infoList, TreeRootUpdateDelegate rootUpdate,
              TreeNodeUpdateDelegate nodeUpdate);
    // Replaces the roots: flattens, pools every cell, lays out and runs a forced pass.
    void UpdateTreeInfoList(TreeRootInfoList infoList);
    void UpdateCells(bool forceUpdate = true, bool removeOldCell = true);
    void OnScrollRectValueChange(engine::Vector2 position);

    engine::RectTransform* GetRenderCellRect(int flatIndex) const;
    // nodeIndex -1 is the root itself.
    engine::RectTransform* GetRenderCellRect(int rootIndex, int nodeIndex) const;
    bool IsVisual(int rootIndex, int nodeIndex) const { return GetRenderCellRect(rootIndex, nodeIndex) != nullptr; }
    // Null at or beyond the end; a negative index throws std::out_of_range.
    TreeRootInfoPtr GetRootInfo(int rootIndex) const;
    TreeNodeInfoPtr GetNodeInfo(int rootIndex, int nodeIndex) const;
    bool isExpand(int rootIndex) const;
    void SelectCell(int rootIndex, int subIndex, bool isSelected);

    // Opening and closing; an index outside the roots throws std::out_of_range (after the root's
    // running tween, if any, has been killed).
    void Expand(int index, bool bHasTransition = true, float expandTime = DefaultTweenTime,
                CompleteCallback onExpandComplete = {});
    void Shrink(int index, bool bHasTransition = true, float shrinkTime = DefaultTweenTime,
                CompleteCallback onShrinkComplete = {});
    void ExpandReverse(int index, float expandTime = DefaultTweenTime, CompleteCallback onExpandComplete = {});
    // Opens exactly the given roots (in reverse with bReverse) and collapses the others, at once.
    void ExpandOnly(bool bReverse, const std::vector<int>& rootIndexs);
    void KillTween(int rootIndex);
    void KillAllTween();

    // Destroys every cell and kills the root tweens; stays initialised.
    void ClearCells();
    // ClearCells, forgets the flat list and the delegates, and goes back to not initialised.
    void Clear();

    const TreeRootInfoList& InfoList() const { return infoList_; }
    const std::vector<TreeNodeInfoPtr>& AllNodeInfoList() const { return allNodeInfoList_; }
    const std::map<int, TreeCellPtr>& RenderCells() const { return cells_.live(); }
    std::size_t PooledCellCount() const { return cells_.PooledCount(); }
    std::size_t RunningTweenCount() const { return rootTweenerDict_.size(); }
    ScrollDir Direction() const { return direction_; }
    bool HasInit() const { return hasInit_; }
    engine::Vector2 NormalizedScrollPos() const;
    void SetNormalizedScrollPos(engine::Vector2 v);
    float HorizontalScrollPixel() const;
    void SetHorizontalScrollPixel(float v);
    float VerticalScrollPixel() const;
    void SetVerticalScrollPixel(float v);
    engine::RectTransform* contentTransform() const { return view_.content(); }
    engine::RectTransform* rectTransform() const { return view_.rect(); }

    void Awake() override;
    void OnDestroy() override;

private:
    // The scroll view, or a logic_error naming the class when the object has none.
    engine::ScrollRect& RequireScrollRect();
    bool InitCore(int direction, TreeRootInfoList infoList);
    void InfoDimensionReduceToList();
    void CalculateAllCellsPosition();
    // Lays out and runs a forced pass.
    void Refresh();
    void UpdateVisualCells(bool forceUpdate);
    void VisiblePass(bool forceUpdate);
    bool LineShown(const TreeNodeInfo& node) const;
    const TreeRootInfo& RootOf(const TreeNodeInfo& node) const;
    void UpdateCell(int flatIndex);
    void RunCallbacks(const TreeCell& cell, const TreeRootInfo& root);
    int FlatIndexOf(int rootIndex, int nodeIndex) const;
    TreeRootInfoPtr RequireRoot(int index, const char* operation) const;
    void TweenRatio(int index, float end, float duration, CompleteCallback onComplete);

    lists::ListView view_;
    TreeRootUpdateDelegate rootUpdateDelegate_;
    TreeNodeUpdateDelegate nodeUpdateDelegate_;
    lists::LiveCells<TreeCell> cells_;
    std::map<int, std::shared_ptr<mw::tween::Tween>> rootTweenerDict_;
    std::vector<TreeNodeInfoPtr> allNodeInfoList_;
    lunex::LuaFunctionPtr cellUpdateHandler_;
    lunex::LuaTablePtr cellUpdateHanderTarget_;
    lunex::LuaFunctionPtr cellSelectHandler_;
    lunex::LuaTablePtr cellSelectHandlerTarget_;
    TreeRootInfoList infoList_;
    ScrollDir direction_ = ScrollDir::Vertical;
    bool hasInit_ = false;
    lists::PassGuard pass_;
};

}  // namespace Framework
