// Pointer gestures over a canvas, as the event system turns injected touches into handler calls:
// the order of the calls per gesture, bubbling, raycast filters and canvas-group blocking.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/RectTransform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "support/UiScenario.h"

namespace {

using engine::Vector2;
using kivtest::UiScenario;
using Calls = std::vector<std::string>;
using K = engine::InputEvent::Kind;

// Rejects pointers on the left half of its object's rectangle.
class RightHalfOnly : public engine::Component, public engine::IRaycastFilter {
    KIV_TYPE(RightHalfOnly, engine::Component, "KivTest.RightHalfOnly")
    bool IsRaycastLocationValid(Vector2 screenPoint, const engine::Camera*) const override {
        // Corners 0 and 2 are opposite, so their mean x is the middle of the rectangle. World and
        // screen units agree on an overlay canvas, which is why the camera is left out: an image
        // 200 wide around x = 640 turns 600 away and takes 700.
        const auto c = GetComponent<engine::RectTransform>()->GetWorldCorners();
        return screenPoint.x >= (c[0].x + c[2].x) / 2;
    }
};

// A probe whose down handler fails after noting the call.
class FailingProbe : public kivtest::PointerProbe {
    KIV_TYPE(FailingProbe, kivtest::PointerProbe, "KivTest.FailingProbe")
    void OnPointerDown(engine::PointerEventData& e) override {
        // The note has to come before the throw, or the expected lists would lack this probe's
        // "down" entry.
        Note("down", e);
        throw std::runtime_error("the down handler broke");
    }
};

// The names of the hits at a screen point, topmost first.
std::vector<std::string> HitNames(UiScenario& ui, Vector2 at, std::vector<engine::RaycastResult>& hits) {
    // A fresh record is enough here: the raycast is given only a position, and no gesture state is
    // involved. The hits go back through the parameter so that callers can also look at index,
    // distance and module.
    engine::PointerEventData data(ui.eventSystem);
    data.SetPosition(at);
    ui.eventSystem->RaycastAll(data, hits);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.sceneObject->GetName());
    return names;
}

// One row of the gesture table. The scene and the input are set up by run, and the loop at the end
// of the test plays the input and compares the calls.
struct Gesture {
    const char* name;
    // Builds the scene under the scenario's canvas and queues the input.
    std::function<void(UiScenario&)> run;
    // Entries read "call:object". A pointer other than finger 0 adds its id, as in "down:B#1" for
    // the second finger or "down:A#-2" for the right mouse button.
    Calls expected;
};

// "A": a 200 x 100 image at the screen's centre (640, 360) that takes drags.
kivtest::PointerProbe* DraggableA(UiScenario& ui) { return ui.Probe(ui.Image("A", {200, 100}), true); }

TEST(UiPointer, GesturesCallTheHandlersInTheDocumentedOrder) {
    // Each expected list is compared whole, so a missing, extra or reordered call fails the row.
    // The drag row moves 40 px in 4 steps and expects four "drag" calls. It also ends in a click,
    // because the same object takes both the press and the drag and the release is still over it.
    const std::vector<Gesture> gestures = {
        {"tap", [](UiScenario& ui) { DraggableA(ui); ui.Tap({640, 360}); },
         {"enter:A", "down:A", "potentialDrag:A", "up:A", "click:A", "exit:A"}},
        {"3 px jitter stays a click",
         [](UiScenario& ui) {
             DraggableA(ui);
             // The touch never gets further than 3 px from where it went down, which is too little
             // to begin a drag. The object is still told of a potential drag, but the release
             // counts as a click.
             ui.TouchAt(0, K::TouchDown, {640, 360});
             ui.TouchAt(1, K::TouchMove, {642, 362});
             ui.TouchAt(2, K::TouchMove, {643, 360});
             ui.TouchAt(3, K::TouchUp, {643, 360});
         },
         {"enter:A", "down:A", "potentialDrag:A", "up:A", "click:A", "exit:A"}},
        {"drag past the threshold",
         [](UiScenario& ui) { DraggableA(ui); ui.Drag({600, 360}, {640, 360}, 4); },
         {"enter:A", "down:A", "potentialDrag:A", "beginDrag:A", "drag:A", "drag:A", "drag:A", "drag:A", "up:A",
          "click:A", "endDrag:A", "exit:A"}},
        {"drag on a button in a scroll view: the view drags, no click",
         [](UiScenario& ui) {
             auto* view = ui.Image("View", {400, 300});
             // Only the view takes drags. The item gets the press, so when the drag begins on a
             // different object the item is sent its "up" early and the release brings no click.
             ui.Probe(view, true);
             ui.Probe(ui.Image("Item", {100, 50}, {}, view));
             // The item covers y from 335 to 385. The two steps lead to 380, still on it, and 400,
             // off it, which puts "exit:Item" between the two drag calls.
             ui.Drag({640, 360}, {640, 400}, 2);
         },
         // The pointer leaves the item on the way; the view keeps the drag.
         {"enter:Item", "enter:View", "down:Item", "potentialDrag:View", "beginDrag:View", "up:Item", "drag:View",
          "exit:Item", "drag:View", "endDrag:View", "exit:View"}},
        {"release outside",
         [](UiScenario& ui) {
             ui.Probe(ui.Image("A", {200, 100}));
             // The image ends at x = 740, so the single step to 1000 leaves it before the release.
             // The pressed object still hears "up", but no click follows because the release is
             // not over it.
             ui.Drag({640, 360}, {1000, 360}, 1);
         },
         {"enter:A", "down:A", "exit:A", "up:A"}},
        {"a cancelled touch ends without a click",
         [](UiScenario& ui) {
             ui.Probe(ui.Image("A", {200, 100}));
             ui.TouchAt(0, K::TouchDown, {640, 360});
             // The cancel comes at the very point of the press, so only its kind, not its
             // position, can be what holds back the click.
             ui.TouchAt(1, K::TouchCancel, {640, 360});
         },
         {"enter:A", "down:A", "up:A", "exit:A"}},
        {"two fingers",
         [](UiScenario& ui) {
             ui.Probe(ui.Image("A", {200, 100}, {-300, 0}));
             ui.Probe(ui.Image("B", {200, 100}, {300, 0}));
             // The image centres lie 300 to either side of 640. Both taps are queued before the
             // scenario steps, so the fingers are down together and their calls interleave: each
             // pointer keeps its own pressed object.
             ui.Tap({340, 360}, 0);
             ui.Tap({940, 360}, 1);
         },
         {"enter:A", "down:A", "enter:B#1", "down:B#1", "up:A", "click:A", "exit:A", "up:B#1", "click:B#1",
          "exit:B#1"}},
        {"bubbling: a child without handlers passes the press to its parent",
         [](UiScenario& ui) {
             auto* card = ui.Image("Card", {300, 200});
             ui.Probe(card);
             // The icon gets no probe, yet it is the topmost graphic under the tap. The press has
             // to climb to the card to be heard.
             ui.Image("Icon", {50, 50}, {}, card);
             ui.Tap({640, 360});
         },
         {"enter:Card", "down:Card", "up:Card", "click:Card", "exit:Card"}},
        {"a raycast filter turns pointers away",
         [](UiScenario& ui) {
             auto* a = ui.Image("A", {200, 100});
             ui.Probe(a);
             a->sceneObject().AddComponent<RightHalfOnly>();
             // This tap lies on the image but left of its middle at 640, so it must leave no calls
             // at all. The expected list comes entirely from the touch at 700.
             ui.Tap({600, 360});
             ui.TouchAt(3, K::TouchDown, {700, 360});
             ui.TouchAt(4, K::TouchUp, {700, 360});
         },
         {"enter:A", "down:A", "up:A", "click:A", "exit:A"}},
        {"a mask clips what its children take",
         [](UiScenario& ui) {
             ui.Probe(ui.Image("Back", {600, 400}));
             auto* view = ui.Rect("View", {200, 100});
             view->sceneObject().AddComponent<engine::RectMask2D>();
             // The item reaches from 440 to 840, but the mask shows only 540 to 740. The tap at
             // 800 therefore falls through to "Back", while the touch at 700 is inside both and
             // reaches the item.
             ui.Probe(ui.Image("Item", {400, 100}, {}, view));
             ui.Tap({800, 360});  // on the item, but outside the mask
             ui.TouchAt(3, K::TouchDown, {700, 360});
             ui.TouchAt(4, K::TouchUp, {700, 360});
         },
         {"enter:Back", "down:Back", "up:Back", "click:Back", "exit:Back", "enter:Item", "down:Item", "up:Item",
          "click:Item", "exit:Item"}},
        {"a group that does not block lets the pointer through to what lies behind",
         [](UiScenario& ui) {
             ui.Probe(ui.Image("Back", {600, 400}));
             auto* front = ui.Image("Front", {200, 100});
             ui.Probe(front);
             // The front image still covers the tapped point and has a probe. Only this flag lets
             // "Back" receive the whole gesture.
             front->sceneObject().AddComponent<engine::CanvasGroup>()->SetBlocksRaycasts(false);
             ui.Tap({640, 360});
         },
         {"enter:Back", "down:Back", "up:Back", "click:Back", "exit:Back"}},
    };
    for (const auto& g : gestures) {
        // A new scenario for each row keeps objects, calls and queued input from carrying over to
        // the next one.
        UiScenario ui;
        g.run(ui);
        ui.StepUntilIdle();
        EXPECT_EQ(ui.calls(), g.expected) << g.name;
    }
}

TEST(UiPointer, ExecuteReachesOneObjectWhileExecuteHierarchyBubbles) {
    UiScenario ui;
    auto* card = ui.Image("Card", {300, 200});
    ui.Probe(card);
    auto* icon = ui.Image("Icon", {50, 50}, {}, card);
    engine::PointerEventData data(ui.eventSystem);
    // The icon has no handler, so a call aimed at it alone returns false and is not passed up. The
    // hierarchy variant below starts at the same icon and returns the object that took the event,
    // here the card.
    EXPECT_FALSE(engine::ExecuteEvents::Execute(icon->sceneObject(), data, engine::PointerEvent::Click));
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_EQ(engine::ExecuteEvents::ExecuteHierarchy(&icon->sceneObject(), data, engine::PointerEvent::Click),
              &card->sceneObject());
    EXPECT_EQ(ui.calls(), Calls{"click:Card"});
    // Every handler on the object gets it.
    ui.Probe(card);
    // The earlier click is dropped from the record so that the two entries below come from this
    // one call, one for each of the card's two probes.
    ui.ClearCalls();
    engine::ExecuteEvents::Execute(card->sceneObject(), data, engine::PointerEvent::Click);
    EXPECT_EQ(ui.calls(), (Calls{"click:Card", "click:Card"}));
    // Records the event system keeps are shared as they are; others as copies.
    EXPECT_NE(data.Share().get(), &data);
    // The finger stays down, so the event system still holds a record for pointer 0 when it is
    // asked for below.
    ui.Down({640, 360});
    ui.Step(2);
    engine::PointerEventData* kept = ui.eventSystem->GetPointerEventData(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Share().get(), kept);
    // The topmost graphic at this point is the icon, but the record names the object that handled
    // the press.
    EXPECT_EQ(kept->pointerPress(), &card->sceneObject());
}

TEST(UiPointer, AFailingHandlerIsLoggedAndTheGestureGoesOn) {
    // Declared before the scenario, the capture is in place while the scenario runs and is
    // destroyed after it.
    kivtest::LogCapture log;
    UiScenario ui;
    auto* a = ui.Image("A", {200, 100});
    // Both probes write into one log. That shows in a single sequence that the failing probe does
    // not keep the plain one from being called.
    ui.Add<FailingProbe>(a)->log = ui.Probe(a)->log;
    ui.Tap({640, 360});
    ui.StepUntilIdle();
    ui.Tap({640, 360});
    ui.StepUntilIdle();
    // Names come in pairs because two probes sit on the same object. "down:A" is also there twice,
    // since the failing probe notes the call before it throws.
    const Calls tap = {"enter:A", "enter:A", "down:A", "down:A", "up:A", "up:A", "click:A", "click:A", "exit:A", "exit:A"};
    Calls twice = tap;
    twice.insert(twice.end(), tap.begin(), tap.end());
    EXPECT_EQ(ui.calls(), twice) << "the other handler and the rest of both taps still run";
    EXPECT_EQ(log.Count(engine::LogType::Exception, "the down handler broke"), 2);
}

TEST(UiPointer, RaycastAllListsHitsTopmostFirstAcrossCanvases) {
    UiScenario ui;
    ui.Image("Back", {600, 400});
    // Siblings added later lie above earlier ones, so "Front" comes before "Back" in the result.
    ui.Image("Front", {200, 100});
    // A second overlay canvas sorted above the first.
    auto* top = engine::SceneObject::Create("Top");
    top->AddComponent<engine::RectTransform>();
    // The popup's canvas wins through its sorting order, whatever the order of siblings inside the
    // other canvas.
    top->AddComponent<engine::Canvas>()->SetSortingOrder(5);
    top->AddComponent<engine::GraphicRaycaster>();
    ui.Step();
    ui.Image("Popup", {100, 100}, {}, &top->transform());
    std::vector<engine::RaycastResult> hits;
    EXPECT_EQ(HitNames(ui, {640, 360}, hits), (std::vector<std::string>{"Popup", "Front", "Back"}));
    // The index counts through the merged list of both canvases, not within one of them.
    EXPECT_EQ(hits[2].index, 2);
}

TEST(UiPointer, MouseButtonsArePointersOfTheirOwn) {
    UiScenario ui;
    ui.Probe(ui.Image("A", {200, 100}));
    // A move with button -1 belongs to the pointer with id -1, the left button's. Button 1 below
    // has a pointer of its own with id -2, which is why the enter and the press carry different
    // ids.
    engine::InputInjector::Mouse(K::MouseMove, -1, {640, 360});
    const long f = engine::InputInjector::Mouse(K::MouseDown, 1, {640, 360});
    // The frame returned for the press is used to queue the release one frame later, so the two
    // are handled as separate steps. No exit is expected, because the mouse stays over the image.
    engine::InputInjector::Queue(f + 1, {K::MouseUp, 1, {640, 360}, 1, {}});
    ui.StepUntilIdle();
    // The left pointer enters; the right button presses and clicks.
    EXPECT_EQ(ui.calls(), (Calls{"enter:A#-1", "down:A#-2", "up:A#-2", "click:A#-2"}));
}

TEST(UiPointer, CameraCanvasesRaycastThroughTheirCameraBelowOverlays) {
    UiScenario ui;
    ui.Image("Overlay", {100, 100});
    auto* camObject = engine::SceneObject::Create("Camera");
    auto* cam = camObject->AddComponent<engine::Camera>();
    auto* world = engine::SceneObject::Create("CameraCanvas");
    world->AddComponent<engine::RectTransform>();
    auto* c = world->AddComponent<engine::Canvas>();
    // This canvas is hit through its camera rather than in screen pixels, and it ranks below
    // overlay canvases even with the higher sorting order.
    c->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    c->SetWorldCamera(cam);
    c->SetSortingOrder(100);  // sorting does not lift it above an overlay
    world->AddComponent<engine::GraphicRaycaster>();
    ui.Step();
    ui.Image("Far", {200, 200}, {}, &world->transform());
    ui.Step();
    // The same list is passed in again for the point off both graphics. The empty result there
    // also shows that a raycast does not keep earlier hits.
    std::vector<engine::RaycastResult> hits;
    EXPECT_EQ(HitNames(ui, {640, 360}, hits), (std::vector<std::string>{"Overlay", "Far"}));
    ASSERT_EQ(hits.size(), 2u);
    // The hit leads back to the raycaster that found it, and through that to the camera needed to
    // turn the screen point into canvas coordinates.
    EXPECT_EQ(hits[1].module->eventCamera(), cam);
    EXPECT_GT(hits[1].distance, 0);
    // Off both graphics: nothing.
    EXPECT_TRUE(HitNames(ui, {10, 10}, hits).empty());
}

}  // namespace
