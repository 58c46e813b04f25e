// Pointer events of the user interface.
//
// EventSystem: one per scene (the first one awake is current). Each frame, in its Update, it
// turns the frame's input (engine/Input.h) into pointer events: a pointer per finger (id = the
// finger id), or, while no finger is down and mouse input has come in, a pointer per mouse button
// (ids -1 left, -2 right, -3 middle; only the left one sends enter and exit). Each pointer is
// raycast against every enabled GraphicRaycaster (one per canvas), and the events go out in this
// order:
//   press frame:   enter (the objects newly under the pointer), down, potential drag;
//   moved frames:  exit / enter as the pointer crosses objects; once the pointer is more than
//                  `pixelDragThreshold` (10) pixels from its press position, begin drag, then
//                  drag in every frame it moves (a drag that starts on another object than the
//                  pressed one sends that object its up at once and cancels its click);
//   release frame: up, click (when released over the pressed object and no drag took over),
//                  end drag (when dragging), exit (touches only: the finger has left).
// Down, click and potential drag bubble: they go to the first object up the hit's ancestor line
// that has a handler for them, to every such component on it. Enter and exit go to each object
// of the line that the pointer entered or left. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"

namespace engine {

class Camera;
class Canvas;
class EventSystem;
class GraphicRaycaster;

// One hit of a raycast: the object, which raycaster found it, and how it sorts.
struct RaycastResult {
    Ref<SceneObject> gameObject;
    Ref<GraphicRaycaster> module;
    float distance = 0;
    int index = 0;         // place in the raycast-all list
    int depth = 0;         // draw order inside its canvas (higher draws on top)
    int sortingOrder = 0;  // of its canvas
    Vector2 screenPosition{};

    bool isValid() const { return gameObject.IsAlive() && module.IsAlive(); }
    void Clear() { *this = RaycastResult{}; }
};

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

// The record of one pointer: where it is, where it was pressed, what it pressed, drags and is
// over. The event system keeps one per pointer and hands it to every handler.
class PointerEventData : public Typed {
    KIV_TYPE(PointerEventData, Typed, "Engine.EventSystems.PointerEventData")

    explicit PointerEventData(EventSystem* eventSystem = nullptr);

    EventSystem* eventSystem() const { return eventSystem_.Get(); }

    int pointerId = 0;
    Vector2 position{};
    Vector2 delta{};
    Vector2 pressPosition{};
    InputButton button = InputButton::Left;
    Ref<SceneObject> pointerEnter;
    Ref<SceneObject> pointerPress;     // the object that took the down (or would take the click)
    Ref<SceneObject> rawPointerPress;  // the object hit at the press
    Ref<SceneObject> lastPress;
    Ref<SceneObject> pointerDrag;      // the object that takes the drag events
    Ref<Camera> pressEventCamera;      // none for overlay canvases
    Ref<Camera> enterEventCamera;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Ref<SceneObject>> hovered;  // every object the pointer is inside, innermost first
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    double clickTime = 0;
    float pressure = 1;

    // Compatibility with the earlier accessors.
    void SetPosition(Vector2 p) { position = p; }
    bool IsPointerMoving() const { return delta.SqrMagnitude() > 0; }
    // Marks the event as used; handlers may check it.
    void Use() { used_ = true; }
    bool used() const { return used_; }
    void Reset() { used_ = false; }

private:
    Ref<EventSystem> eventSystem_;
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
    // parents) that has one, in component order. True when one did. Handlers may destroy objects.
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
    void ProcessPress(PointerEventData& p, bool pressed, bool released, bool exitOnRelease);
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
