/*
 * Turns touches and the mouse into pointer events on scene objects. Each frame the current
 * EventSystem updates one PointerEventData per finger or mouse button, raycasts it through the
 * enabled raycasters, sorts the hits and takes the first as the object under the pointer. Press
 * and release are handled first, then hover, then drag, and ExecuteEvents delivers the results to
 * components. Handlers may destroy objects at any point, so objects needed after a call are held
 * as Ref and fetched again.
 */
#include "engine/EventSystem.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {

// Set by the first EventSystem to awake and emptied when that one is destroyed; Update does
// nothing on the others.
Ref<EventSystem>& Current() {
    static Ref<EventSystem> current;
    return current;
}

// Kept in the order of enabling, which decides between hits that RaycastAll's stable sort finds
// equal.
std::vector<Ref<GraphicRaycaster>>& Raycasters() {
    static std::vector<Ref<GraphicRaycaster>> list;
    return list;
}

// Whether the component handles the event, and the call that delivers it.
bool Handles(Component* c, PointerEvent e) {
    switch (e) {
    case PointerEvent::Enter: return dynamic_cast<IPointerEnterHandler*>(c) != nullptr;
    case PointerEvent::Exit: return dynamic_cast<IPointerExitHandler*>(c) != nullptr;
    case PointerEvent::Down: return dynamic_cast<IPointerDownHandler*>(c) != nullptr;
    case PointerEvent::Up: return dynamic_cast<IPointerUpHandler*>(c) != nullptr;
    case PointerEvent::Click: return dynamic_cast<IPointerClickHandler*>(c) != nullptr;
    case PointerEvent::InitializePotentialDrag: return dynamic_cast<IInitializePotentialDragHandler*>(c) != nullptr;
    case PointerEvent::BeginDrag: return dynamic_cast<IBeginDragHandler*>(c) != nullptr;
    case PointerEvent::Drag: return dynamic_cast<IDragHandler*>(c) != nullptr;
    case PointerEvent::EndDrag: return dynamic_cast<IEndDragHandler*>(c) != nullptr;
    case PointerEvent::Select: return dynamic_cast<ISelectHandler*>(c) != nullptr;
    case PointerEvent::Deselect: return dynamic_cast<IDeselectHandler*>(c) != nullptr;
    }
    return false;
}

// Call only after Handles returned true for the same component and event: the cast results are
// used without a null check.
void Deliver(Component* c, PointerEventData& d, PointerEvent e) {
    switch (e) {
    case PointerEvent::Enter: dynamic_cast<IPointerEnterHandler*>(c)->OnPointerEnter(d); break;
    case PointerEvent::Exit: dynamic_cast<IPointerExitHandler*>(c)->OnPointerExit(d); break;
    case PointerEvent::Down: dynamic_cast<IPointerDownHandler*>(c)->OnPointerDown(d); break;
    case PointerEvent::Up: dynamic_cast<IPointerUpHandler*>(c)->OnPointerUp(d); break;
    case PointerEvent::Click: dynamic_cast<IPointerClickHandler*>(c)->OnPointerClick(d); break;
    case PointerEvent::InitializePotentialDrag:
        dynamic_cast<IInitializePotentialDragHandler*>(c)->OnInitializePotentialDrag(d);
        break;
    case PointerEvent::BeginDrag: dynamic_cast<IBeginDragHandler*>(c)->OnBeginDrag(d); break;
    case PointerEvent::Drag: dynamic_cast<IDragHandler*>(c)->OnDrag(d); break;
    case PointerEvent::EndDrag: dynamic_cast<IEndDragHandler*>(c)->OnEndDrag(d); break;
    case PointerEvent::Select: dynamic_cast<ISelectHandler*>(c)->OnSelect(); break;
    case PointerEvent::Deselect: dynamic_cast<IDeselectHandler*>(c)->OnDeselect(); break;
    }
}

SceneObject* ParentObject(SceneObject* o) {
    Transform* p = o->transform().parent();
    return p != nullptr ? &p->sceneObject() : nullptr;
}

bool IsAncestorOrSelf(SceneObject* ancestor, SceneObject* o) {
    for (SceneObject* t = o; t != nullptr; t = ParentObject(t)) {
        if (t == ancestor) return true;
    }
    return false;
}

// The nearest object that holds both, either of which may be the answer itself. For Panel/Button
// and Panel/Icon it is Panel; null for separate trees or a null argument.
SceneObject* FindCommonRoot(SceneObject* a, SceneObject* b) {
    if (a == nullptr || b == nullptr) return nullptr;
    for (SceneObject* t = a; t != nullptr; t = ParentObject(t)) {
        if (IsAncestorOrSelf(t, b)) return t;
    }
    return nullptr;
}

// Parents come before their children and siblings in child order, so a later index counts as
// further in front. An inactive object hides its whole subtree. Graphics of a nested canvas are
// left out, although the walk still goes through them.
void CollectGraphics(const Transform& t, const Canvas* canvas, std::vector<Graphic*>& out) {
    const SceneObject& o = t.sceneObject();
    if (!o.activeInHierarchy()) return;
    for (Graphic* g : o.GetComponents<Graphic>()) {
        if (Canvas::Of(*g) == canvas) out.push_back(g);
    }
    for (int i = 0; i < t.childCount(); ++i) CollectGraphics(*t.GetChild(i), canvas, out);
}

}  // namespace

PointerEventData::PointerEventData(EventSystem* eventSystem) : eventSystem_(eventSystem) {}

// Lets a handler keep the event data. Data already owned by a shared_ptr is shared and goes on
// changing with the pointer; data on the stack, as in SetSelectedGameObject, is copied.
std::shared_ptr<PointerEventData> PointerEventData::Share() {
    if (auto self = weak_from_this().lock()) return self;
    return std::make_shared<PointerEventData>(*this);
}

std::vector<SceneObject*> PointerEventData::hovered() const {
    std::vector<SceneObject*> out;
    for (const auto& h : hovered_) {
        if (SceneObject* o = h.Get()) out.push_back(o);
    }
    return out;
}

// --- ExecuteEvents -----------------------------------------------------------------------------

bool ExecuteEvents::CanHandle(const SceneObject& target, PointerEvent event) {
    for (int i = 0; i < target.componentCount(); ++i) {
        Component* c = target.GetComponentAtIndex(i);
        // A disabled component does not count, so the search in GetEventHandler goes on to the
        // parent.
        if (c->isActiveAndEnabled() && Handles(c, event)) return true;
    }
    return false;
}

bool ExecuteEvents::Execute(SceneObject& target, PointerEventData& eventData, PointerEvent event) {
    // Handles, so that a handler that destroys a later component does not leave it dangling.
    std::vector<Ref<Component>> handlers;
    for (int i = 0; i < target.componentCount(); ++i) {
        Component* c = target.GetComponentAtIndex(i);
        if (Handles(c, event)) handlers.emplace_back(c);
    }
    bool handled = false;
    for (const Ref<Component>& ref : handlers) {
        Component* c = ref.Get();
        // Checked at delivery and not while collecting, so a handler can stop a later one on the
        // same object by disabling it.
        if (c == nullptr || !c->isActiveAndEnabled()) continue;
        // A failing handler is logged; the others on the object still get the event, and the
        // event system goes on with the rest of the gesture.
        try {
            Deliver(c, eventData, event);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
        // A handler that threw still counts as having handled the event.
        handled = true;
    }
    return handled;
}

// Climbs from `root` itself to the nearest object able to take the event; a null root gives null.
SceneObject* ExecuteEvents::GetEventHandler(SceneObject* root, PointerEvent event) {
    for (SceneObject* t = root; t != nullptr; t = ParentObject(t)) {
        if (CanHandle(*t, event)) return t;
    }
    return nullptr;
}

// Only the nearest handling object gets the event; its ancestors do not. The result is null when
// nothing handles it, and also when the handler destroyed the target.
SceneObject* ExecuteEvents::ExecuteHierarchy(SceneObject* root, PointerEventData& eventData, PointerEvent event) {
    SceneObject* target = GetEventHandler(root, event);
    if (target == nullptr) return nullptr;
    Ref<SceneObject> keep(target);
    Execute(*target, eventData, event);
    return keep.Get();
}

// --- GraphicRaycaster --------------------------------------------------------------------------

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

Camera* GraphicRaycaster::eventCamera() const {
    const Canvas* c = canvas();
    // RaycastAll reads a null camera as an overlay canvas and sorts it in front.
    return c != nullptr ? c->eventCamera() : nullptr;
}

int GraphicRaycaster::sortOrderPriority() const {
    const Canvas* c = canvas();
    return c != nullptr ? c->sortingOrder() : 0;
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) const {
    const Canvas* c = canvas();
    if (c == nullptr || !c->isActiveAndEnabled()) return;
    Camera* cam = eventCamera();
    if (c->renderMode() != RenderMode::ScreenSpaceOverlay && cam != nullptr) {
        // Outside the camera's part of the screen nothing of the canvas is seen.
        const Rect px = cam->pixelRect();
        if (!px.Contains(eventData.position())) return;
    }
    std::vector<Graphic*> graphics;
    CollectGraphics(transform(), c, graphics);
    // Walks from front to back, so this canvas's hits are appended topmost first.
    for (int i = static_cast<int>(graphics.size()) - 1; i >= 0; --i) {
        Graphic* g = graphics[static_cast<std::size_t>(i)];
        if (!g->Raycast(eventData.position(), cam)) continue;
        RaycastResult r;
        r.sceneObject = Ref<SceneObject>(&g->sceneObject());
        r.module = Ref<GraphicRaycaster>(const_cast<GraphicRaycaster*>(this));
        // The index in the collected list: of three graphics the last has depth 2 and wins over
        // the first with 0.
        r.depth = i;
        r.sortingOrder = c->sortingOrder();
        r.screenPosition = eventData.position();
        // Depth along the camera's view, used to order canvases; without a camera the default
        // stays.
        if (cam != nullptr) r.distance = cam->WorldToScreenPoint(g->transform().position()).z;
        results.push_back(r);
    }
}

void GraphicRaycaster::OnEnable() {
    auto& list = Raycasters();
    // Raycasters destroyed in the meantime are dropped here, so the list does not grow with dead
    // entries.
    std::erase_if(list, [](const Ref<GraphicRaycaster>& r) { return !r; });
    list.emplace_back(this);
}

void GraphicRaycaster::OnDisable() {
    std::erase_if(Raycasters(), [this](const Ref<GraphicRaycaster>& r) { return !r || r.Get() == this; });
}

std::vector<GraphicRaycaster*> GraphicRaycaster::All() {
    std::vector<GraphicRaycaster*> out;
    for (const auto& r : Raycasters()) {
        if (r && r->isActiveAndEnabled()) out.push_back(r.Get());
    }
    return out;
}

// --- EventSystem -------------------------------------------------------------------------------

EventSystem* EventSystem::current() { return Current().Get(); }

void EventSystem::Awake() {
    if (!Current()) Current() = Ref<EventSystem>(this);
}

// Ends open gestures, so no object is left pressed, hovered or dragged while the system is off.
void EventSystem::OnDisable() { ReleaseAll(); }

void EventSystem::OnDestroy() {
    if (Current().Get() == this) Current().Reset();
}

bool EventSystem::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "pixelDragThreshold") {
        // Read as long long first, so that a number too large for int is refused before it is
        // narrowed. 0 to 100000 is accepted.
        if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 100000) return false;
        pixelDragThreshold_ = value.get<int>();
        return true;
    }
    return Component::SetField(name, value);
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const {
    results.clear();
    for (GraphicRaycaster* r : GraphicRaycaster::All()) r->Raycast(eventData, results);
    std::stable_sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
        // Between canvases an overlay comes first, then the higher sorting order, then, for camera
        // canvases, the nearer hit. An overlay of order 0 thus beats a camera canvas of order 10.
        // Depth decides within a canvas and breaks remaining ties.
        if (a.module.Get() != b.module.Get()) {
            const bool aOverlay = a.module->eventCamera() == nullptr, bOverlay = b.module->eventCamera() == nullptr;
            if (aOverlay != bOverlay) return aOverlay;
            if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
            if (!aOverlay && a.distance != b.distance) return a.distance < b.distance;
        }
        return a.depth > b.depth;
    });
    for (std::size_t i = 0; i < results.size(); ++i) results[i].index = static_cast<int>(i);
}

void EventSystem::SetSelectedGameObject(SceneObject* object) {
    if (selected_.Get() == object) return;
    PointerEventData none(this);
    if (SceneObject* old = selected_.Get()) {
        // Cleared before the call, so the Deselect handler sees nothing selected and clearing the
        // selection again from there does nothing.
        selected_.Reset();
        ExecuteEvents::Execute(*old, none, PointerEvent::Deselect);
    }
    selected_ = Ref<SceneObject>(object);
    if (object != nullptr) ExecuteEvents::Execute(*object, none, PointerEvent::Select);
}

// Tells the state of the last processed frame. For the mouse ask with -1, the left button's
// pointer, as the other buttons do not track hovering.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    const PointerEventData* p = GetPointerEventData(pointerId);
    return p != nullptr && p->pointerEnter() != nullptr;
}

// The pointer is not owning: the entry goes when its finger is gone or ReleaseAll runs. Share()
// gives a handle that lasts.
PointerEventData* EventSystem::GetPointerEventData(int pointerId) const {
    for (const auto& p : pointers_) {
        if (p.data->pointerId_ == pointerId) return p.data.get();
    }
    return nullptr;
}

// `created` tells the caller that there is no earlier position to take a delta from. The data sits
// behind a shared_ptr, so the reference survives growth of the list.
PointerEventData& EventSystem::PointerFor(int id, bool& created) {
    for (auto& p : pointers_) {
        if (p.data->pointerId_ == id) {
            created = false;
            p.seen = true;
            return *p.data;
        }
    }
    created = true;
    auto data = std::make_shared<PointerEventData>(this);
    data->pointerId_ = id;
    pointers_.push_back({data, true});
    return *pointers_.back().data;
}

void EventSystem::RaycastPointer(PointerEventData& p) {
    RaycastAll(p, hits_);
    p.pointerCurrentRaycast_ = hits_.empty() ? RaycastResult{} : hits_.front();
    // Emptied after use so that the scratch list holds no references between raycasts.
    hits_.clear();
}

// Sends Exit up from the old target and Enter up from the new one, both stopping below their
// common ancestor. Moving from Panel/Button to Panel/Icon exits Button and enters Icon, while
// Panel hears nothing.
void EventSystem::HandlePointerExitAndEnter(PointerEventData& p, SceneObject* newEnterTarget) {
    // Nothing under the pointer any more (or nothing before): every hovered object is left.
    if (newEnterTarget == nullptr || !p.pointerEnter_) {
        // A copy, so that a handler changing the hovered list does not break the loop.
        auto hovered = p.hovered_;
        for (const auto& h : hovered) {
            if (SceneObject* o = h.Get()) ExecuteEvents::Execute(*o, p, PointerEvent::Exit);
        }
        p.hovered_.clear();
        if (newEnterTarget == nullptr) {
            p.pointerEnter_.Reset();
            return;
        }
    }
    if (p.pointerEnter_.Get() == newEnterTarget && newEnterTarget != nullptr) return;
    SceneObject* commonRoot = FindCommonRoot(p.pointerEnter_.Get(), newEnterTarget);
    if (SceneObject* old = p.pointerEnter_.Get()) {
        for (SceneObject* t = old; t != nullptr && t != commonRoot;) {
            Ref<SceneObject> keep(t);
            // The parent is taken before Exit is sent, because the handler may destroy or move
            // this object and the climb must still go on.
            SceneObject* parent = ParentObject(t);
            Ref<SceneObject> keepParent(parent);
            ExecuteEvents::Execute(*t, p, PointerEvent::Exit);
            std::erase_if(p.hovered_, [t](const Ref<SceneObject>& h) { return !h || h.Get() == t; });
            t = keepParent.Get();
        }
    }
    // Set before the Enter calls, so that their handlers already see the new target.
    p.pointerEnter_ = Ref<SceneObject>(newEnterTarget);
    p.enterEventCamera_ = p.pointerCurrentRaycast_.module ? Ref<Camera>(p.pointerCurrentRaycast_.module->eventCamera())
                                                        : Ref<Camera>();
    // The chain is fixed before the first handler runs, innermost object first; objects destroyed
    // by then are skipped.
    std::vector<Ref<SceneObject>> line;
    for (SceneObject* t = newEnterTarget; t != nullptr && t != commonRoot; t = ParentObject(t)) line.emplace_back(t);
    for (const auto& ref : line) {
        SceneObject* t = ref.Get();
        if (t == nullptr) continue;
        ExecuteEvents::Execute(*t, p, PointerEvent::Enter);
        p.hovered_.push_back(ref);
    }
}

// Both flags may be set in one frame, for a quick tap; the press is then completed before the
// release.
void EventSystem::ProcessPress(PointerEventData& p, bool pressed, bool released, bool touch) {
    SceneObject* over = p.pointerCurrentRaycast_.sceneObject.Get();
    if (pressed) {
        p.eligibleForClick_ = true;
        p.delta_ = {};
        p.dragging_ = false;
        p.useDragThreshold_ = true;
        p.pressPosition_ = p.position_;
        p.pointerPressRaycast_ = p.pointerCurrentRaycast_;
        p.pressEventCamera_ = p.pointerCurrentRaycast_.module
                                 ? Ref<Camera>(p.pointerCurrentRaycast_.module->eventCamera())
                                 : Ref<Camera>();
        // A press away from the selected object deselects it.
        if (ExecuteEvents::GetEventHandler(over, PointerEvent::Select) != selected_.Get()) SetSelectedGameObject(nullptr);
        // The enter, down and drag handlers below may destroy the object, so `over` is fetched
        // again from this handle after them.
        Ref<SceneObject> overRef(over);
        // A finger enters where it lands; the mouse has entered already as it moved there.
        if (touch && p.pointerEnter_.Get() != over) HandlePointerExitAndEnter(p, over);
        over = overRef.Get();
        SceneObject* newPressed = ExecuteEvents::ExecuteHierarchy(over, p, PointerEvent::Down);
        over = overRef.Get();
        // Without a Down handler the click handler counts as pressed; otherwise an object that
        // handles only clicks would never match at release.
        if (newPressed == nullptr) newPressed = ExecuteEvents::GetEventHandler(over, PointerEvent::Click);
        const double now = Time::unscaledTime();
        // Presses on the same object at 10.0 and 10.2 s count 1, then 2; one at 10.6 s starts
        // again at 1. Unscaled time keeps this independent of the game's time scale.
        if (newPressed != nullptr && newPressed == p.lastPress_.Get() && now - p.clickTime_ < 0.3) {
            ++p.clickCount_;
        } else {
            p.clickCount_ = 1;
        }
        p.clickTime_ = now;
        p.pointerPress_ = Ref<SceneObject>(newPressed);
        p.rawPointerPress_ = overRef;
        p.pointerDrag_ = Ref<SceneObject>(ExecuteEvents::GetEventHandler(over, PointerEvent::Drag));
        // Sent at the press, before it is known whether the pointer will move; BeginDrag follows
        // from ProcessDrag.
        if (SceneObject* d = p.pointerDrag_.Get()) ExecuteEvents::Execute(*d, p, PointerEvent::InitializePotentialDrag);
    }
    if (released) {
        Ref<SceneObject> overRef(over);
        // Up goes to the pressed object wherever the pointer is now, so that every Down it got is
        // matched.
        if (SceneObject* press = p.pointerPress_.Get()) ExecuteEvents::Execute(*press, p, PointerEvent::Up);
        over = overRef.Get();
        SceneObject* upHandler = ExecuteEvents::GetEventHandler(over, PointerEvent::Click);
        // The release must resolve to the pressed object: pressing a button's label and releasing
        // on its icon clicks the button, releasing elsewhere does not. A live pointerPress_ also
        // ensures that upHandler is not null.
        if (p.pointerPress_ && p.pointerPress_.Get() == upHandler && p.eligibleForClick_) {
            ExecuteEvents::Execute(*upHandler, p, PointerEvent::Click);
        }
        if (SceneObject* d = p.pointerDrag_.Get(); d != nullptr && p.dragging_) {
            ExecuteEvents::Execute(*d, p, PointerEvent::EndDrag);
        }
        p.eligibleForClick_ = false;
        // Kept for the click count of the next press.
        p.lastPress_ = p.pointerPress_;
        p.pointerPress_.Reset();
        p.rawPointerPress_.Reset();
        p.dragging_ = false;
        p.pointerDrag_.Reset();
        // A lifted finger has left everything it was over.
        if (touch) HandlePointerExitAndEnter(p, nullptr);
    }
}

void EventSystem::ProcessMove(PointerEventData& p) { HandlePointerExitAndEnter(p, p.pointerCurrentRaycast_.sceneObject.Get()); }

void EventSystem::ProcessDrag(PointerEventData& p) {
    if (!p.IsPointerMoving() || !p.pointerDrag_) return;
    if (!p.dragging_) {
        const float threshold = static_cast<float>(pixelDragThreshold_);
        // Squared lengths avoid a root: with a threshold of 10, a move of (6, 8) gives 100 >= 100
        // and starts the drag.
        if (!p.useDragThreshold_ || (p.position_ - p.pressPosition_).SqrMagnitude() >= threshold * threshold) {
            ExecuteEvents::Execute(*p.pointerDrag_, p, PointerEvent::BeginDrag);
            p.dragging_ = true;
        }
    }
    // Asked again because the BeginDrag handler may have destroyed the object. If not, the first
    // Drag follows in the same frame.
    if (!p.dragging_ || !p.pointerDrag_) return;
    // The drag went to another object than the pressed one: the press is over, without a click.
    if (p.pointerPress_ && p.pointerPress_.Get() != p.pointerDrag_.Get()) {
        ExecuteEvents::Execute(*p.pointerPress_, p, PointerEvent::Up);
        p.eligibleForClick_ = false;
        p.pointerPress_.Reset();
        p.rawPointerPress_.Reset();
    }
    if (SceneObject* d = p.pointerDrag_.Get()) ExecuteEvents::Execute(*d, p, PointerEvent::Drag);
}

void EventSystem::ProcessTouches() {
    for (const Touch& t : Input::touches()) {
        bool created = false;
        PointerEventData& p = PointerFor(t.fingerId, created);
        p.Reset();
        p.button_ = InputButton::Left;
        // Worked out before position_ is overwritten. A finger that has just landed gets zero,
        // since an old position under the same id would show as a jump.
        p.delta_ = created || t.phase == TouchPhase::Began ? Vector2{} : t.position - p.position_;
        p.position_ = t.position;
        p.pressure_ = t.pressure;
        RaycastPointer(p);
        const bool pressed = t.phase == TouchPhase::Began;
        const bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // A cancelled touch (taken by the system) ends like a release but is never a click.
        if (t.phase == TouchPhase::Canceled) p.eligibleForClick_ = false;
        ProcessPress(p, pressed, released, true);
        // A released finger has already left its objects in ProcessPress; moving it here would
        // enter them again.
        if (!released) {
            ProcessMove(p);
            ProcessDrag(p);
        }
    }
}

void EventSystem::ProcessMouse() {
    const Vector3 m = Input::mousePosition();
    const Vector2 pos{m.x, m.y};
    for (int b = 0; b < 3; ++b) {
        bool created = false;
        // The left, right and middle buttons have pointers -1, -2 and -3, which cannot clash with
        // finger ids from 0 up.
        PointerEventData& p = PointerFor(-1 - b, created);
        p.Reset();
        p.button_ = static_cast<InputButton>(b);
        p.delta_ = created ? Vector2{} : pos - p.position_;
        p.position_ = pos;
        RaycastPointer(p);
        ProcessPress(p, Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b), false);
        // One button alone drives hovering, otherwise each object would get Enter and Exit three
        // times.
        if (b == 0) ProcessMove(p);
        ProcessDrag(p);
    }
}

void EventSystem::Update() {
    if (current() != this) return;
    for (auto& p : pointers_) p.seen = false;
    // Touches come first: while a finger is down the mouse is not processed.
    if (Input::touchCount() > 0) {
        ProcessTouches();
    } else if (Input::mouseUsed()) {
        ProcessMouse();
    }
    // Touch pointers whose finger is gone are forgotten; mouse pointers stay.
    std::erase_if(pointers_, [](const Pointer& p) { return p.data->pointerId_ >= 0 && !p.seen; });
}

void EventSystem::ReleaseAll() {
    for (auto& ptr : pointers_) {
        PointerEventData& p = *ptr.data;
        if (p.pointerPress_ || p.pointerDrag_) {
            // With nothing under the pointer the release sends Up, and EndDrag if a drag is
            // running, but no Click. Passing `touch` as true makes mouse pointers leave their
            // hovered objects too.
            p.pointerCurrentRaycast_.Clear();
            ProcessPress(p, false, true, true);
        } else {
            HandlePointerExitAndEnter(p, nullptr);
        }
    }
    pointers_.clear();
}

}  // namespace engine
