// A tutorial mask: a graphic that darkens its rectangle except for a hole around one target (a
// user-interface rectangle or a world transform). Pointer events in the hole go on to the target,
// as fresh events on its own object or as gestures of a GlobalTouchTrigger for a world target;
// clicks also report to one script listener whether they fell in the hole. Hole coordinates are
// the mask's own local coordinates, target positions main-canvas units from its centre: the two
// agree when the mask fills the main canvas with a centred pivot. Main thread only.
#pragma once

#include <cstdint>

#include "engine/EventSystem.h"
#include "engine/Object.h"
#include "engine/ui/Graphic.h"
#include "lunex/LuaRef.h"

namespace engine {
class Camera;
class Canvas;
class Sprite;
class Transform;
}  // namespace engine

namespace Kiv {

class GlobalTouchTrigger;

class GuideHighlightMask : public engine::MaskableGraphic,
                           public engine::IPointerClickHandler,
                           public engine::IPointerDownHandler,
                           public engine::IPointerUpHandler,
                           public engine::IBeginDragHandler,
                           public engine::IEndDragHandler,
                           public engine::IDragHandler {
    KIV_TYPE(GuideHighlightMask, engine::MaskableGraphic, "Kiv.GuideHighlightMask")

    enum class UIEventEnum : std::int32_t { Click = 1, Down = 2, Up = 3, BeginDrag = 4, EndDrag = 5, Drag = 6 };

    // A present target replaces the old one; offsets and the touch receiver are replaced. The hole
    // follows at once when the cameras and canvas are set, else in the first frame they are.
    void SetArrow(engine::Transform* target, engine::Vector2 centerOffset, engine::Vector2 sizeOffset,
                  GlobalTouchTrigger* globalTouch);
    void RefreshMesh() { SetAllDirty(); }
    void InitPointerLuaFunction(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table);
    // The target's position in main-canvas units from the centre.
    engine::Vector2 GetScreenPosition() const;

    engine::Texture* mainTexture() const override;
    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnDestroy() override;

    engine::Ref<engine::Sprite> sprite;
    engine::Ref<engine::Transform> arrow;
    engine::Ref<GlobalTouchTrigger> globalTouch;
    engine::Vector2 center{0, 0};
    engine::Vector2 size{100, 100};
    engine::Ref<engine::Camera> uiCamera;
    engine::Ref<engine::Camera> mainCamera;
    engine::Ref<engine::Canvas> mainCV;
    engine::Vector2 centerOffset{0, 0};
    engine::Vector2 sizeOffset{0, 0};

protected:
    void OnPopulateMesh(engine::VertexBuffer& buffer) override;

private:
    bool InHole(const engine::PointerEventData& eventData) const;
    engine::Vector2 ScreenSizeInCanvasUnits() const;
    engine::Vector2 TargetSize() const;
    void UpdateHole();
    // Passes the event on to the target; false when nothing took it.
    void PassOn(engine::PointerEventData& eventData, UIEventEnum kind);
    void CallListener(bool inside);

    lunex::LuaFunctionPtr onPointerDownInOrOutSide;
    lunex::LuaTablePtr onPointerDownInOrOutSideObj;
    engine::RoutineHandle pending_;
};

}  // namespace Kiv
