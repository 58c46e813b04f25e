// Pointer events of the user interface.
//
// EventSystem: one per scene (the first one awake is current). Each frame, in its Update, it
// turns the frame's input (engine/Input.h) into pointer events: a pointer per finger (id = the
// finger id), or, while no finger is down and mouse input has come in, a pointer per mouse button
// (ids -1 left, -2 right, -3 middle; only the left one sends enter and exit). Each pointer is
// raycast against every enabled GraphicRaycaster (one per canvas), and the events go out in this
// order:
//   press frame:   enter (the objects newly under the pointer), down, potential drag;
//   moved frames:  exit / enter as the pointer crosses objects; once the pointer is at least
//                  `pixelDragThreshold` (10) pixels from its press position, begin drag, then
//                  drag in every frame it moves (a drag that starts on another object than the
//                  pressed one sends that object its up at once and cancels its click);
//   release frame: up, click (when released over the pressed object and no drag took over),
//                  end drag (when dragging), exit (touches only: the finger has left). A
//                  cancelled touch ends the same way without the click.
// Down, click and potential drag bubble: they go to the first object up the hit's ancestor line
// that has a handler for them, to every such component on it. Enter and exit go to each object
// of the line that the pointer entered or left. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"

namespace engine {

class Canvas;
class EventSystem;
class GraphicRaycaster;

// One hit of a raycast: the object, which raycaster found it, and how it sorts.
struct RaycastResult {
    Ref<SceneObject> sceneObject;
    Ref<GraphicRaycaster> module;
    float distance = 0;
    int index = 0;         // place in the raycast-all list
    int depth = 0;         // draw order inside its canvas (higher draws on top)
    int sortingOrder = 0;  // of its canvas
    Vector2 screenPosition{};

    bool isValid() const { return sceneObject.IsAlive() && module.IsAlive(); }
    void Clear() { *this = RaycastResult{}; }
};

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

// The record of one pointer: where it is, where it was pressed, what it pressed, drags and is
// over. The event system keeps one per pointer (held by a shared pointer) and hands it to every
// handler; a handler that passes it on to scripts takes Share().
class PointerEventData : public Typed, public std::enable_shared_from_this<PointerEventData> {
    KIV_TYPE(PointerEventData, Typed, "Engine.EventSystems.PointerEventData")

    explicit PointerEventData(EventSystem* eventSystem = nullptr);

    // This record when a shared pointer holds it (the event system's are), else a copy.
    std::shared_ptr<PointerEventData> Share();

    EventSystem* eventSystem() const { return eventSystem_.Get(); }

    // The finger id; -1, -2, -3 for the mouse buttons.
    int pointerId() const { return pointerId_; }
    void SetPointerId(int v) { pointerId_ = v; }
    // Screen pixels, origin bottom-left.
    Vector2 position() const { return position_; }
    void SetPosition(Vector2 v) { position_ = v; }
    // Moved since the last frame.
    Vector2 delta() const { return delta_; }
    void SetDelta(Vector2 v) { delta_ = v; }
    Vector2 pressPosition() const { return pressPosition_; }
    void SetPressPosition(Vector2 v) { pressPosition_ = v; }
    InputButton button() const { return button_; }
    void SetButton(InputButton v) { button_ = v; }
    // The innermost object the pointer is over.
    SceneObject* pointerEnter() const { return pointerEnter_.Get(); }
    void SetPointerEnter(SceneObject* v) { pointerEnter_ = Ref<SceneObject>(v); }
    // The object that took the down (or will take the click).
    SceneObject* pointerPress() const { return pointerPress_.Get(); }
    void SetPointerPress(SceneObject* v) { pointerPress_ = Ref<SceneObject>(v); }
    // The object hit at the press.
    SceneObject* rawPointerPress() const { return rawPointerPress_.Get(); }
    void SetRawPointerPress(SceneObject* v) { rawPointerPress_ = Ref<SceneObject>(v); }
    SceneObject* lastPress() const { return lastPress_.Get(); }
    void SetLastPress(SceneObject* v) { lastPress_ = Ref<SceneObject>(v); }
    // The object that takes the drag events.
    SceneObject* pointerDrag() const { return pointerDrag_.Get(); }
    void SetPointerDrag(SceneObject* v) { pointerDrag_ = Ref<SceneObject>(v); }
    // None for overlay canvases.
    Camera* pressEventCamera() const { return pressEventCamera_.Get(); }
    void SetPressEventCamera(Camera* v) { pressEventCamera_ = Ref<Camera>(v); }
    Camera* enterEventCamera() const { return enterEventCamera_.Get(); }
    void SetEnterEventCamera(Camera* v) { enterEventCamera_ = Ref<Camera>(v); }
    const RaycastResult& pointerCurrentRaycast() const { return pointerCurrentRaycast_; }
    void SetPointerCurrentRaycast(const RaycastResult& v) { pointerCurrentRaycast_ = v; }
    const RaycastResult& pointerPressRaycast() const { return pointerPressRaycast_; }
    void SetPointerPressRaycast(const RaycastResult& v) { pointerPressRaycast_ = v; }
    bool eligibleForClick() const { return eligibleForClick_; }
    void SetEligibleForClick(bool v) { eligibleForClick_ = v; }
    bool dragging() const { return dragging_; }
    void SetDragging(bool v) { dragging_ = v; }
    // A potential-drag handler may turn it off: the drag then begins at the first move.
    bool useDragThreshold() const { return useDragThreshold_; }
    void SetUseDragThreshold(bool v) { useDragThreshold_ = v; }
    int clickCount() const { return clickCount_; }
    void SetClickCount(int v) { clickCount_ = v; }
    // Unscaled time of the last press.
    double clickTime() const { return clickTime_; }
    void SetClickTime(double v) { clickTime_ = v; }
    float pressure() const { return pressure_; }
    void SetPressure(float v) { pressure_ = v; }
    // Every object the pointer is inside, innermost first.
    std::vector<SceneObject*> hovered() const;

    bool IsPointerMoving() const { return delta_.SqrMagnitude() > 0; }
    // Marks the event as used; later handlers may check it.
    void Use() { used_ = true; }
    bool used() const { return used_; }
    void Reset() { used_ = false; }

private:
    friend class EventSystem;
    Ref<EventSystem> eventSystem_;
    int pointerId_ = 0;
    Vector2 position_{};
    Vector2 delta_{};
    Vector2 pressPosition_{};
    InputButton button_ = InputButton::Left;
    Ref<SceneObject> pointerEnter_;
    Ref<SceneObject> pointerPress_;
    Ref<SceneObject> rawPointerPress_;
    Ref<SceneObject> lastPress_;
    Ref<SceneObject> pointerDrag_;
    Ref<Camera> pressEventCamera_;
    Ref<Camera> enterEventCamera_;
    RaycastResult pointerCurrentRaycast_{};
    RaycastResult pointerPressRaycast_{};
    bool eligibleForClick_ = false;
    bool dragging_ = false;
    bool useDragThreshold_ = true;
    int clickCount_ = 0;
    double clickTime_ = 0;
    float pressure_ = 1;
    std::vector<Ref<SceneObject>> hovered_;
    bool used_ = false;
};

// Handler interfaces: a component implements the ones it reacts to.
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
// Told when the event system's selected object becomes, or stops being, its object.
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

enum class PointerEvent { Enter, Exit, Down, Up, Click, InitializePotentialDrag, BeginDrag, Drag, EndDrag, Select, Deselect };

struct ExecuteEvents {
    // Calls the handler of `event` on every active, enabled component of `target` itself (not its
    // parents) that has one, in component order. True when one did. Handlers may destroy objects;
    // one that throws is logged as an exception and the others still run.
    static bool Execute(SceneObject& target, PointerEventData& eventData, PointerEvent event);
    // Execute on the first object from `root` up its ancestor line that can handle the event;
    // that object, or null when none can.
    static SceneObject* ExecuteHierarchy(SceneObject* root, PointerEventData& eventData, PointerEvent event);
    // The first object from `root` up its ancestors with an active, enabled handler, or null.
    static SceneObject* GetEventHandler(SceneObject* root, PointerEvent event);
    static bool CanHandle(const SceneObject& target, PointerEvent event);

    static bool ExecutePointerClick(SceneObject& target, PointerEventData& eventData) {
        return Execute(target, eventData, PointerEvent::Click);
    }
};

// Finds the graphics of its canvas under a screen point. Add it next to a canvas; graphics under
// a nested canvas belong to that canvas's raycaster. Hits come in draw order, topmost first;
// canvas groups that do not block raycasts, masks and raycast filters (IRaycastFilter) on the
// graphic's line take part as Graphic::Raycast says. Screen-space camera and world canvases
// raycast through their camera.
class GraphicRaycaster : public Component {
    KIV_TYPE(GraphicRaycaster, Component, "Engine.UI.GraphicRaycaster")

    // The canvas on the same object, or null.
    Canvas* canvas() const;
    // The camera the canvas is seen through; null for overlays.
    Camera* eventCamera() const;
    // How the raycaster's hits sort among all raycasters: overlay canvases first, then by the
    // canvas's sorting order (higher first).
    int sortOrderPriority() const;

    // Appends the hits at the pointer's position to `results` (not sorted against other
    // raycasters' hits).
    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) const;

    void OnEnable() override;
    void OnDisable() override;

    // Every enabled raycaster on an active object, in the order they were enabled.
    static std::vector<GraphicRaycaster*> All();
};

class EventSystem : public Component {
    KIV_TYPE(EventSystem, Component, "Engine.EventSystems.EventSystem")

    // The current event system, or null.
    static EventSystem* current();

    // Pixels a pointer must move from its press position before a drag begins (10).
    int pixelDragThreshold() const { return pixelDragThreshold_; }
    void SetPixelDragThreshold(int px) { pixelDragThreshold_ = px < 0 ? 0 : px; }

    // Every raycaster's hits at the pointer's position, sorted topmost first, into the caller's
    // list (cleared first).
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const;

    // The selected object (an input field with focus, for one); selecting another one deselects
    // it first. Null deselects.
    SceneObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(SceneObject* object);

    // Whether the pointer (a finger id, or -1 for the mouse) is over an object of the interface.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    // The record the event system keeps for a pointer, or null while it has none.
    PointerEventData* GetPointerEventData(int pointerId) const;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Processes the frame's input (see the top of the file).
    void Update() override;

    // "pixelDragThreshold" (integer); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    struct Pointer {
        std::shared_ptr<PointerEventData> data;
        bool seen = false;
    };
    PointerEventData& PointerFor(int id, bool& created);
    void RaycastPointer(PointerEventData& p);
    void ProcessPress(PointerEventData& p, bool pressed, bool released, bool touch);
    void ProcessMove(PointerEventData& p);
    void ProcessDrag(PointerEventData& p);
    void HandlePointerExitAndEnter(PointerEventData& p, SceneObject* newEnterTarget);
    void ProcessTouches();
    void ProcessMouse();
    // Releases every pointer still pressed (the event system stops).
    void ReleaseAll();

    int pixelDragThreshold_ = 10;
    Ref<SceneObject> selected_;
    std::vector<Pointer> pointers_;
    std::vector<RaycastResult> hits_;
};

}  // namespace engine
