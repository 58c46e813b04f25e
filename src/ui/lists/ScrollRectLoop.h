// A recycling list or grid on a scroll view: any number of equally sized items shown through the
// few cells that intersect the visible area. Cells scrolled out of view go to a pool and come back
// for the next index that scrolls in; binding a cell to its data is the caller's update callback
// (typed, script, or both), which receives the cell's rectangle, the data index now shown and the
// one shown before (-1 for a brand-new cell). A new cell's first binding waits in a queue that
// each frame drains under a 0.01 s real-time budget, so a long list opens without one long frame.
//
// Scene setup: the component sits on the scroll view's object; the content rectangle has its pivot
// at its top-left corner and, for grids, spans the visible area across the scroll axis (InitFix
// arranges that). Cell positions run right from x 0 and down from y 0 (negative). Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "core/SortType.h"
#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "lunex/LuaRef.h"
#include "ui/lists/ScrollDir.h"

namespace engine {
class RectTransform;
class ScrollRect;
class SceneObject;
}  // namespace engine

namespace Framework {

using CellUpdateDelegate = Delegates::Framework_CellUpdateDelegate;
using CellSelectDelegate = Delegates::Framework_CellSelectDelegate;

// One live or pooled cell of a list; the list owns it and the scene object under it.
class ScrollCell {
public:
    explicit ScrollCell(engine::Vector2 size);

    // Index, previous index, name "cell<index>", local position and unit scale; counts the update.
    void UpdateCell(int index, int prev, engine::Vector3 targetPos);
    bool IsFirstUpdate() const { return updateCount < 2; }
    engine::SceneObject* sceneObject() const;

    int updateCount = 0;
    int cellIndex = -1;
    int prevIndex = -1;
    engine::Ref<engine::RectTransform> rectTransform;
};

class ScrollRectLoop : public engine::Component, public engine::IBeginDragHandler, public engine::IEndDragHandler {
    KIV_TYPE(ScrollRectLoop, engine::Component, "Framework.ScrollRectLoop")

    // Other components add themselves here (+=) to hear the list's drags.
    using DragCallback = Delegates::System_Action_Engine_EventSystems_PointerEventData;

    static constexpr float kFrameBudgetSeconds = 0.01f;
    // Passes that callbacks may ask for from inside a pass before the list gives up on them.
    static constexpr int kMaxRepeatedPasses = 64;
    static inline const engine::Vector2 DefaultScrollPos{0.0f, 1.0f};

    // The object's list, added when missing; null for no object.
    static ScrollRectLoop* Get(engine::SceneObject* go);

    // Typed form. False (and an error line) when the list is already initialised.
    bool Init(ScrollDir direction, engine::Vector2 cellSize, engine::Vector2 cellSpacing,
              CellUpdateDelegate cellUpdate, CellSelectDelegate cellSelect = {}, SortType sortType = SortType::None,
              float startSpacing = 0, float endSpacing = 0);
    // Script form: handlers are script functions, targets their optional tables.
    bool Init(ScrollDir direction, float cellWidth, float cellHeight, float cellSpacingH, float cellSpacingV,
              lunex::LuaFunctionPtr cellUpdateHandler, lunex::LuaTablePtr cellUpdateTarget = {},
              lunex::LuaFunctionPtr cellSelectHandler = {}, lunex::LuaTablePtr cellSelectTarget = {},
              SortType sortType = SortType::None, float startSpacing = 0, float endSpacing = 0);
    // The same with a fixed number of cells per line: the content and the list's own rectangle are
    // first sized across the scroll axis to hold exactly that many (even when Init then refuses).
    bool InitFix(ScrollDir direction, engine::Vector2 cellSize, engine::Vector2 cellSpacing, int fixNumEachLine,
                 CellUpdateDelegate cellUpdate, CellSelectDelegate cellSelect = {}, SortType sortType = SortType::None,
                 float startSpacing = 0, float endSpacing = 0);
    bool InitFix(ScrollDir direction, float cellWidth, float cellHeight, float cellSpacingH, float cellSpacingV,
                 int fixNumEachLine, lunex::LuaFunctionPtr cellUpdateHandler, lunex::LuaTablePtr cellUpdateTarget = {},
                 lunex::LuaFunctionPtr cellSelectHandler = {}, lunex::LuaTablePtr cellSelectTarget = {},
                 SortType sortType = SortType::None, float startSpacing = 0, float endSpacing = 0);
    void _InitFix(ScrollDir direction, engine::Vector2 cellSize, engine::Vector2 cellSpacing, int fixNumEachLine);

    void SetCellsUpdateFinishHandler(lunex::LuaFunctionPtr handler, lunex::LuaTablePtr target);

    // Recomputes the visible range; forced, it also rebinds every live cell. Nothing before Init.
    void UpdateCells(bool forceUpdate = true);
    void UpdateCell(int cellIndex);
    void UpdateVisualCells();
    void SelectCell(int index, bool isSelected);
    bool IsVisual(int cellIndex) const { return renderCells_.contains(cellIndex); }
    engine::RectTransform* GetRenderCellRect(int cellIndex) const;

    // Destroys every cell and goes back to the start; stays initialised.
    void ClearCells();
    // ClearCells, and back to not initialised (the script handlers and select delegate stay).
    void Clear();
    void RemoveUpdateDelegate() { cellUpdateDelegate_ = {}; }

    void OnScrollRectValueChange(engine::Vector2 position);
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    // Properties.
    bool enableSeparateFrameUpdate = true;
    int frameUpdateCellCount = 0;
    DragCallback EndDragCallback;
    DragCallback BeginDragCallback;

    bool HasInit() const { return hasInit_; }
    engine::Vector2 DefaultScrollPosition() const { return DefaultScrollPos; }
    ScrollDir Direction() const { return direction_; }
    engine::Vector2 NormalizedScrollPos() const;
    void SetNormalizedScrollPos(engine::Vector2 v);
    float HorizontalScrollPixel() const;
    void SetHorizontalScrollPixel(float v);
    float VerticalScrollPixel() const;
    void SetVerticalScrollPixel(float v);
    engine::Vector2 CellSize() const { return cellSize_; }
    engine::Vector2 CellSizeAndSpace() const { return cellSizeAndSpace_; }
    engine::Vector2 RankCellNum() const { return rankCellNum_; }
    engine::Vector2 VisualRankCellNum() const { return visualRankCellNum_; }
    const std::map<int, std::shared_ptr<ScrollCell>>& RenderCells() const { return renderCells_; }
    int CurrPage() const;
    int FirstVisualCellIndex() const;
    int TotalPage() const;
    int TotalCellNum() const { return totalCellNum_; }
    void SetTotalCellNum(int n);

    // Cells waiting for their first binding, and pooled cells (for tests and tools).
    std::size_t QueuedCellCount() const { return renderQueue_.size(); }
    std::size_t PooledCellCount() const { return unshowCells_.size(); }

    engine::ScrollRect* scrollRect() const { return scrollRect_.Get(); }
    engine::RectTransform* contentTransform() const { return contentTransform_.Get(); }

    // Scene and prefab fields: "enableSeparateFrameUpdate" (bool), "frameUpdateCellCount" (int).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Wake();
    // The scroll view, or a logic_error naming the class when the object has none.
    engine::ScrollRect& RequireScrollRect();
    bool InitCore(ScrollDir direction, engine::Vector2 cellSize, engine::Vector2 cellSpacing);
    void StoreSpacing(SortType sortType, float startSpacing, float endSpacing);
    void VisibleRangePass(bool forceUpdate);
    void CalcAndUpdateVisualCells(int xFrom, int xTo, int yFrom, int yTo, bool forceUpdate);
    void RemoveUnVisualCells();
    void PositionCell(int nx, int ny, int index, ScrollCell& cell, int prevIndex);
    void CellEnqueueOrDelegateUpdate(const std::shared_ptr<ScrollCell>& cell);
    void DelegateUpdate(ScrollCell& cell);
    void SelectUpdate(int index, bool isSelected);
    std::shared_ptr<ScrollCell> GetCellInstance();
    void SortCells();
    void DrainQueue();
    void Unsubscribe();
    // The scrollable length along an axis: content size less visible size.
    float ScrollableLength(int axis) const;
    // Progress along the scroll axis from the start (0 at the start, 1 at the end).
    float StartProgress() const;

    std::vector<int> unUseKeys_, needKeys_, hasKeys_;
    std::deque<std::shared_ptr<ScrollCell>> unshowCells_;
    std::map<int, std::shared_ptr<ScrollCell>> renderCells_;
    std::deque<std::shared_ptr<ScrollCell>> renderQueue_;
    engine::Ref<engine::ScrollRect> scrollRect_;
    engine::Ref<engine::RectTransform> contentTransform_;
    engine::Ref<engine::RectTransform> rectTransform_;
    engine::Vector2 cellSize_{};
    engine::Vector2 cellSpacing_{};
    engine::Vector2 cellSizeAndSpace_{};
    engine::Vector2 rankCellNum_{};
    engine::Vector2 visualRankCellNum_{};
    int totalCellNum_ = 0;
    int xFromCache_ = -1, yFromCache_ = -1, xToCache_ = -1, yToCache_ = -1;
    CellSelectDelegate cellSelectDelegate_;
    CellUpdateDelegate cellUpdateDelegate_;
    lunex::LuaFunctionPtr cellSelectHandler_;
    lunex::LuaTablePtr cellSelectHandlerTarget_;
    lunex::LuaFunctionPtr cellUpdateHandler_;
    lunex::LuaTablePtr cellUpdateHandlerTarget_;
    lunex::LuaFunctionPtr cellsUpdateFinishHandler_;
    lunex::LuaTablePtr cellsUpdateFinishHandlerTarget_;
    ScrollDir direction_ = ScrollDir::Vertical;
    bool hasInit_ = false;
    SortType sortType_ = SortType::None;
    float startSpacing_ = 0;
    float endSpacing_ = 0;
    int valueChangedListener_ = 0;
    bool inPass_ = false;
    bool passAgain_ = false;
    bool passAgainForced_ = false;
};

}  // namespace Framework
