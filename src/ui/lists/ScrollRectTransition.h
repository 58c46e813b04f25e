// Paged and docked movement for a recycling list: glides to a page, to the line of a cell or to a
// position centring that line; snaps to the next or previous dock position when a drag ends (with
// docking on); and reports the index of the dock position nearest to the scroll position whenever
// it changes. Dock positions are multiples of the dock distance along the scroll axis, counted from
// normalised 0; the distance defaults to one visible size (a page). It sits on the object of a
// ScrollRectLoop and its scroll view. Main thread only.
#pragma once

#include "bindings/DelegateCatalogue.h"
#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class RectTransform;
class ScrollRect;
}  // namespace engine

namespace Framework {

class ScrollRectLoop;

class ScrollRectTransition : public engine::Component,
                             public engine::IBeginDragHandler,
                             public engine::IEndDragHandler {
    KIV_TYPE(ScrollRectTransition, engine::Component, "Framework.ScrollRectTransition")

    using DockAction = Delegates::System_Action_int;
    using FocusAction = Delegates::System_Action;

    static constexpr float kArriveDistance = 0.001f;

    void SetPage(int page, bool hasTransition = true);
    void FocusCell(int cellIndex, bool hasTransition = true, FocusAction focusAction = {});
    void FocusCellInCenter(int cellIndex, bool hasTransition = true);
    void CancelFocus() { focusAction_ = {}; }

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    DockAction dockAction;
    float DragMoveNextRatio = 0.3f;
    bool IsMoveDock() const { return isMoveDock_; }
    void SetIsMoveDock(bool v) { isMoveDock_ = v; }
    int CurrDockIndex() const { return currDockIndex_; }
    // The effective distance: the own size along the scroll axis while the stored one is 0.
    float DockDistance() const;
    void SetDockDistance(float v) { dockDistance_ = v; }
    float SmoothTime() const { return smoothTime_; }
    void SetSmoothTime(float v) { smoothTime_ = v; }
    // The target along the scroll axis while a move is under way, else -1.
    float TargetNormalizedPos() const { return targetNormalizedPos_; }

    // The dock target from a normalised position moving in dir (+1 or -1); -1 when nothing docks.
    float CalculateTargetNormalizedPos(float currPos, int dir) const;

    // Scene and prefab fields: "dockDistance", "smoothTime", "DragMoveNextRatio" (numbers) and
    // "isMoveDock" (bool).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    ScrollRectLoop& Loop();
    engine::ScrollRect& Scroll();
    int Axis();
    float Content();
    float View();
    float Position();
    void SetPosition(float v);
    void TrackDock(engine::Vector2 position);
    // The normalised target of a cell's line start (centred: the line in the middle of the view).
    float CellTarget(int cellIndex, bool centred);
    void SmoothMove();

    engine::Ref<ScrollRectLoop> loop_;
    engine::Ref<engine::ScrollRect> scrollRect_;
    engine::Ref<engine::RectTransform> rectTransform_;
    engine::Vector2 beginDragPos_{};
    engine::Vector2 endDragPos_{};
    FocusAction focusAction_;
    float targetNormalizedPos_ = -1;
    int currDockIndex_ = -1;
    bool isMoveDock_ = false;
    float dockDistance_ = 0;
    float smoothTime_ = 0.05f;
    int trackerListener_ = 0;
};

}  // namespace Framework
