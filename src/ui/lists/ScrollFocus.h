// A selector wheel over a recycling list: cells shrink with their distance from a focus point
// along the scroll axis, the list docks cell pitch by cell pitch through its ScrollRectTransition
// (added when missing), and the dock index is the selected index, reported to one script callback
// as (index, component) without a table or (table, index) with one. It sits on the object of the
// list and its scroll view; the list must be initialised before the component is first used,
// since the dock distance is the pitch of that moment. Main thread only.
#pragma once

#include "bindings/DelegateCatalogue.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "lunex/LuaRef.h"

namespace engine {
class ScrollRect;
}  // namespace engine

namespace Framework {
class ScrollRectLoop;
class ScrollRectTransition;
}  // namespace Framework

class ScrollFocus : public engine::Component {
    KIV_TYPE(ScrollFocus, engine::Component, "ScrollFocus")

    static ScrollFocus* Get(engine::SceneObject* go);

    void SetSelectStayPosition(float value) { selectStayPosition_ = value; }
    float SelectStayPosition() const { return selectStayPosition_; }
    bool IsSelected(int index);
    void SetSelectCallback(lunex::LuaFunctionPtr onSelectFunc, lunex::LuaTablePtr onSelectTarget);
    void RemoveSelectCallback();
    // Focuses the cell at the next after-update step (a drag beginning first cancels it).
    void Select(int index);
    // Asks for a rescale after the next frame.
    void SetDirty();
    bool isScaleDirty() const { return toAdjustScaleFrame_ >= 1; }
    void SetIsScaleDirty(bool v);
    void UpdateAllScale();

    int onePageNum();
    float cellSize();
    float minScale() const { return minScale_; }
    void SetMinScale(float v) { minScale_ = v; }
    float scaleIntensity() const { return scaleIntensity_; }
    void SetScaleIntensity(float v) { scaleIntensity_ = v; }
    bool isDragging() const { return isDragging_; }
    int currentIndex();

    void LateUpdate() override;
    void OnDestroy() override;

private:
    // Finds the list, the scroll view and the transition and wires them, once; false (and an error
    // line, once) while the object lacks the list or the scroll view.
    bool Setup();
    float Pitch() const;
    void OnDockToCell(int index);

    lunex::LuaFunctionPtr onSelectFunc_;
    lunex::LuaTablePtr onSelectTarget_;
    engine::Ref<engine::ScrollRect> scrollRect_;
    engine::Ref<Framework::ScrollRectLoop> loop_;
    engine::Ref<Framework::ScrollRectTransition> transition_;
    float minScale_ = 0.6f;
    float scaleIntensity_ = 0.2f;
    float selectStayPosition_ = 0;
    bool isDragging_ = false;
    int toAdjustScaleFrame_ = -1;
    int toDockIndex_ = -1;
    Delegates::System_Action focusAction_;
    int valueChangedListener_ = 0;
    bool setupFailed_ = false;
};
