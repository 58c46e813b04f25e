// A wheel list: a fixed ring of cells on a circle shows any number of items as an endless,
// wrapping run of indices. Dragging the scroll view turns the ring (the content's position along
// the scroll axis times the sensitivity is the rotation in degrees); only cells inside the
// viewport widened by a cell radius carry data, and a cell that comes into that area takes the
// index after (or before) its neighbour's. A released ring slower than dockMinSpeed docks the cell
// nearest the first degree onto it, at once or through the CircleLoopTransition on the same object.
//
// Scene setup: the scroll view and this component on one object, its children "Circle" (the ring,
// parent of the cells) and "Circle/ViewPort" (the show area), both anchored at the ring's centre;
// the content must move freely along the scroll axis. Angles are degrees counter-clockwise from
// the ring's x axis. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "engine/Object.h"
#include "ui/lists/ScrollDir.h"

namespace engine {
class RectTransform;
class ScrollRect;
class SceneObject;
}  // namespace engine

namespace Framework {

class CircleLoopTransition;

using CircleCellUpdate = Delegates::Framework_CircleCellUpdate;
using CircleCellSelect = Delegates::Framework_CircleCellSelect;
using CircleCellResetSelect = Delegates::Framework_CircleCellResetSelect;

// One ring position; the list owns it and the scene object under it.
class CircleScrollCell {
public:
    CircleScrollCell(int cellIndex, int totalCells);
    void Clear() {
        listIndex = -1;
        isShowing = false;
    }
    engine::RectTransform* rect() const { return rectTransform.Get(); }

    int cellIndex;
    float degree;
    int listIndex = -1;
    bool isShowing = false;
    int preCellIndex;
    int nextCellIndex;
    engine::Ref<engine::RectTransform> rectTransform;
};

class CircleLoop : public engine::Component, public engine::IBeginDragHandler, public engine::IEndDragHandler {
    KIV_TYPE(CircleLoop, engine::Component, "Framework.CircleLoop")

    static constexpr float kDegToRad = 0.017453292f;
    static constexpr float kRadToDeg = 57.29578f;
    static constexpr float kDockSeconds = 0.5f;

    // False (and an error line) when the ring already exists.
    bool Init(ScrollDir direction, ScrollRotateDir rotateDir, int totalCells, float radius, float cellRadius,
              CircleCellUpdate updateCallback = {}, CircleCellSelect selectCallback = {},
              CircleCellResetSelect resetSelectCallback = {});
    void Refresh(int totalNum, float firstDegree, int defaultListIndex, bool needDock = false,
                 bool dockComplete = false);
    // Selects the item and returns the turn (degrees) that brings it to the first degree.
    float SelectCellByListIndex(int listIndex = -1);
    void DockOffsetDegreeToFirstDegree(float offsetDegree);
    void UpdateCell(int listIndex);
    void ResetAllSelectCell();

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    float sensitivity = 0.1f;
    float dockMinSpeed = 50;

    bool NeedDock() const { return needDock_; }
    void SetNeedDock(bool v) { needDock_ = v; }
    engine::ScrollRect* ScrollRect() const { return scrollRect_.Get(); }
    int TotalCells() const { return totalCells_; }
    int TotalNum() const { return totalNum_; }
    int CurSelectCellIndex() const { return curSelectCellIndex_; }
    int CurSelectListIndex() const { return curSelectListIndex_; }
    int PreSelectCellIndex() const { return preSelectCellIndex_; }
    int PreSelectListIndex() const { return preSelectListIndex_; }

    // The ring's rotation as the content's position reads now.
    float Rotation() const;
    const std::vector<std::shared_ptr<CircleScrollCell>>& Cells() const { return listCells_; }
    // A cell's angle where it sits now, less the first degree (not brought into any 360 range).
    float Offset(const CircleScrollCell& cell) const;

    // "sensitivity", "dockMinSpeed" (numbers).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    void Awake() override;
    void OnDestroy() override;

private:
    void SetRotation(float r);
    void PlaceCells(float r);
    void UpdateRotate();
    void OnScrollRectValueChange();
    void CheckCellAndUpdate();
    void CheckAndUpdate(CircleScrollCell& cell, ScrollRotateDir walk);
    void HideCell(CircleScrollCell& cell);
    bool IsInShowArea(const CircleScrollCell& cell) const;
    int GetListIndex(const CircleScrollCell& cell, ScrollRotateDir walk) const;
    bool AnyShows(int listIndex) const;
    void CheckAndDock();
    void Dock(float begin, float end);
    void StopDock();
    void ClearSelectCell();
    void OnTransition(float degree);
    engine::RectTransform* CellRect(int cellIndex) const;
    void Unsubscribe();

    engine::Ref<engine::ScrollRect> scrollRect_;
    engine::Ref<engine::RectTransform> viewPort_;
    engine::Ref<engine::RectTransform> circle_;
    engine::Ref<CircleLoopTransition> transition_;
    ScrollDir direction_ = ScrollDir::Horizontal;
    ScrollRotateDir rotateDir_ = ScrollRotateDir::CW;
    int totalCells_ = 0;
    float radius_ = 0;
    float cellRadius_ = 0;
    int totalNum_ = 0;
    CircleCellUpdate updateCallback_;
    CircleCellSelect selectCallback_;
    CircleCellResetSelect resetSelectCallback_;
    std::vector<std::shared_ptr<CircleScrollCell>> listCells_;
    int defaultListIndex_ = 0;
    float firstDegree_ = 0;
    int curSelectCellIndex_ = -1;
    int curSelectListIndex_ = -1;
    int preSelectCellIndex_ = -1;
    int preSelectListIndex_ = -1;
    bool needDock_ = false;
    bool dockComplete_ = false;
    bool canDock_ = false;
    std::weak_ptr<CircleScrollCell> lastShowCell_;
    bool hasInit_ = false;
    int valueChangedListener_ = 0;
};

}  // namespace Framework
