// A user-interface scene for tests that drive pointers over frames: a player on a manual clock, a
// screen of a chosen size, an overlay canvas with its raycaster and an event system, helpers that
// add rectangles, images and controls under it, input through engine::InputInjector, and a probe
// component that writes every pointer event it receives into a shared call log
// ("down:Button", "click:Button", ...).
//
//   kivtest::UiScenario ui;                       // 1280 x 720, one frame already run
//   auto* button = ui.Add<engine::Button>(ui.Image("Ok", {200, 80}));
//   ui.Tap({640, 360});                           // queued for the next frames
//   ui.StepUntilIdle();                           // runs frames until the input queue is empty
//
// Screen points are pixels from the bottom-left corner; the canvas's centre is the screen's centre
// and one canvas unit is one pixel, so a rectangle at anchored position (x, y) under the canvas
// sits at screen point (640 + x, 360 + y). Engine-only: link kiv_engine. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Debug.h"
#include "engine/EventSystem.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Player.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/Time.h"

namespace kivtest {

// Records every pointer event its object receives as "<event>:<object name>" (with "#<pointer id>"
// for pointers other than finger 0). PointerProbe takes enter, exit, down, up and click; DragProbe
// takes the drag events too (a probe without them lets drags go to its parents).
class PointerProbe : public engine::Component,
                     public engine::IPointerEnterHandler,
                     public engine::IPointerExitHandler,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler,
                     public engine::IPointerClickHandler {
    KIV_TYPE(PointerProbe, engine::Component, "KivTest.PointerProbe")

    std::shared_ptr<std::vector<std::string>> log;

    void OnPointerEnter(engine::PointerEventData& e) override { Note("enter", e); }
    void OnPointerExit(engine::PointerEventData& e) override { Note("exit", e); }
    void OnPointerDown(engine::PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(engine::PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(engine::PointerEventData& e) override { Note("click", e); }

protected:
    void Note(const char* what, const engine::PointerEventData& e) {
        if (!log) return;
        std::string line = std::string(what) + ":" + sceneObject().GetName();
        if (e.pointerId() != 0) line += "#" + std::to_string(e.pointerId());
        log->push_back(line);
    }
};

class DragProbe : public PointerProbe,
                  public engine::IInitializePotentialDragHandler,
                  public engine::IBeginDragHandler,
                  public engine::IDragHandler,
                  public engine::IEndDragHandler {
    KIV_TYPE(DragProbe, PointerProbe, "KivTest.DragProbe")

    void OnInitializePotentialDrag(engine::PointerEventData& e) override { Note("potentialDrag", e); }
    void OnBeginDrag(engine::PointerEventData& e) override { Note("beginDrag", e); }
    void OnDrag(engine::PointerEventData& e) override { Note("drag", e); }
    void OnEndDrag(engine::PointerEventData& e) override { Note("endDrag", e); }
};

class UiScenario {
public:
    explicit UiScenario(int width = 1280, int height = 720)
        : clock_(std::make_shared<engine::ManualClock>()), player_(std::make_unique<engine::Player>(clock_)) {
        engine::Screen::SetResolution(width, height);
        canvasObject = engine::SceneObject::Create("Canvas");
        canvasObject->SetLayer(5);
        canvasRect = canvasObject->AddComponent<engine::RectTransform>();
        canvas = canvasObject->AddComponent<engine::Canvas>();
        raycaster = canvasObject->AddComponent<engine::GraphicRaycaster>();
        eventSystem = engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        Step();
    }
    ~UiScenario() {
        player_.reset();
        engine::InputInjector::Clear();
        engine::Screen::SetResolution(1280, 720);
    }
    UiScenario(const UiScenario&) = delete;
    UiScenario& operator=(const UiScenario&) = delete;

    // Runs `frames` frames of `dt` seconds each.
    void Step(int frames = 1, double dt = 1.0 / 60) {
        for (int i = 0; i < frames; ++i) {
            clock_->Advance(dt);
            player_->Step(dt);
        }
    }
    // Runs frames until every queued input event has taken effect, then one more (at most
    // `limit` frames).
    void StepUntilIdle(int limit = 600, double dt = 1.0 / 60) {
        for (int i = 0; i < limit && engine::InputInjector::pendingCount() > 0; ++i) Step(1, dt);
        Step(1, dt);
    }

    // A rectangle of `size` at `position` (anchored, from the parent's centre) under `parent` (the
    // canvas when null).
    engine::RectTransform* Rect(const std::string& name, engine::Vector2 size, engine::Vector2 position = {},
                                engine::Transform* parent = nullptr) {
        auto* o = engine::SceneObject::Create(name);
        o->SetLayer(5);
        o->transform().SetParent(parent != nullptr ? parent : canvasRect, false);
        auto* rt = o->AddComponent<engine::RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        return rt;
    }
    // The same with an image on it (a raycast target).
    engine::RectTransform* Image(const std::string& name, engine::Vector2 size, engine::Vector2 position = {},
                                 engine::Transform* parent = nullptr) {
        auto* rt = Rect(name, size, position, parent);
        rt->sceneObject().AddComponent<engine::Image>();
        return rt;
    }
    template <class T>
    T* Add(engine::RectTransform* rt) {
        return rt->sceneObject().AddComponent<T>();
    }
    // A probe on the rectangle's object, writing into calls(); with `takesDrag` a DragProbe.
    PointerProbe* Probe(engine::RectTransform* rt, bool takesDrag = false) {
        PointerProbe* p = takesDrag ? rt->sceneObject().AddComponent<DragProbe>()
                                    : rt->sceneObject().AddComponent<PointerProbe>();
        p->log = calls_;
        return p;
    }
    // The probe log so far.
    const std::vector<std::string>& calls() const { return *calls_; }
    void ClearCalls() { calls_->clear(); }

    // The screen point of a rectangle's centre.
    engine::Vector2 ScreenCenter(const engine::RectTransform& rt) const {
        const auto c = rt.GetWorldCorners();
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }

    // Input, from the next frame on (see engine::InputInjector).
    long Tap(engine::Vector2 p, int finger = 0) { return engine::InputInjector::Tap(p, finger); }
    long Drag(engine::Vector2 from, engine::Vector2 to, int frames, int finger = 0) {
        return engine::InputInjector::Drag(from, to, frames, finger);
    }
    long Down(engine::Vector2 p, int finger = 0) {
        return engine::InputInjector::Touch(engine::InputEvent::Kind::TouchDown, finger, p);
    }
    long Move(engine::Vector2 p, int finger = 0) {
        return engine::InputInjector::Touch(engine::InputEvent::Kind::TouchMove, finger, p);
    }
    long Up(engine::Vector2 p, int finger = 0) {
        return engine::InputInjector::Touch(engine::InputEvent::Kind::TouchUp, finger, p);
    }

    // One touch event `offset` frames after the next frame (0: the next frame itself).
    void TouchAt(int offset, engine::InputEvent::Kind kind, engine::Vector2 p, int finger = 0) {
        engine::InputEvent e;
        e.kind = kind;
        e.id = finger;
        e.position = p;
        engine::InputInjector::Queue(engine::InputInjector::NextFrame() + offset, e);
    }

    engine::ManualClock& clock() { return *clock_; }

    engine::SceneObject* canvasObject = nullptr;
    engine::RectTransform* canvasRect = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::GraphicRaycaster* raycaster = nullptr;
    engine::EventSystem* eventSystem = nullptr;

private:
    std::shared_ptr<engine::ManualClock> clock_;
    std::unique_ptr<engine::Player> player_;
    std::shared_ptr<std::vector<std::string>> calls_ = std::make_shared<std::vector<std::string>>();
};

}  // namespace kivtest
