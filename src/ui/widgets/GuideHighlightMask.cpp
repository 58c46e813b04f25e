/*
 * Covers the screen with a graphic that leaves a rectangular hole over a target, and passes on
 * pointer events that fall inside it. SetArrow stores the target and offsets, and UpdateHole turns
 * them into center and size. Both OnPopulateMesh and InHole read those two, which keeps the drawn
 * hole and the tested one the same. PassOn then sends an event to the target's own object if it is
 * an interface element, or to a GlobalTouchTrigger if it stands in the world. The hole can only be
 * placed once uiCamera and mainCV are set.
 */
#include "ui/widgets/GuideHighlightMask.h"

#include <iterator>
#include <memory>
#include <utility>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/RectTransform.h"
#include "engine/RectTransformUtility.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/Sprite.h"
#include "engine/Transform.h"
#include "engine/ui/VertexBuffer.h"
#include "lunex/Stack.h"
#include "startup/OSDef.h"
#include "ui/widgets/GlobalTouchTrigger.h"

namespace Kiv {

namespace {

using engine::Vector2;
using engine::Vector3;

// The engine's approximate equality of vectors.
bool Approx(Vector2 a, Vector2 b) { return (a - b).SqrMagnitude() < 1e-10f; }

// A marker for the size offset, compared exactly: TargetSize then answers zero whatever the
// target's size.
const Vector2 kNoHole{-9999, -9999};

// Null for a transform that is not a RectTransform; the code below uses this to tell interface
// targets from world targets.
engine::RectTransform* RectOf(engine::Transform* t) { return dynamic_cast<engine::RectTransform*>(t); }

// Pointer down, up and click count only in the editor or under exactly one finger.
bool OneFinger() { return Framework::OSDef::isEditor || engine::Input::touchCount() == 1; }

}  // namespace

// Falls back to the white texture when there is no sprite or the sprite has no texture, so the
// mask still has something to draw with.
engine::Texture* GuideHighlightMask::mainTexture() const {
    if (engine::Sprite* s = sprite.Get()) {
        if (engine::Texture2D* t = s->texture().Get()) return t;
    }
    return whiteTexture();
}

void GuideHighlightMask::OnPopulateMesh(engine::VertexBuffer& buffer) {
    buffer.Clear();
    engine::RectTransform* rt = RectOf(&transform());
    if (rt == nullptr) return;
    const engine::Rect r = rt->rect();
    const float L = r.x, B = r.y, R = r.x + r.width, T = r.y + r.height;
    engine::Vector4 uv{0, 0, 0, 0};
    // Without a sprite all coordinates stay 0, and every vertex samples the same point of the
    // texture.
    if (engine::Sprite* s = sprite.Get()) uv = s->outerUV();
    const float uMin = uv.x, vMin = uv.y, uMax = uv.z, vMax = uv.w;
    const float du = uMax - uMin, dv = vMax - vMin;
    const engine::Color32 colour = vertexColor();
    const auto vert = [&](float x, float y, float u, float v) { buffer.AddVert(Vector3{x, y, 0}, colour, engine::Vector4{u, v, 0, 0}); };

    // Center and size both near zero mean no hole, and one quad covers the whole rect. A hole of
    // zero size at another center takes the longer way below, where the left and right bands meet
    // and leave no gap.
    if (Approx(center, {0, 0}) && Approx(size, {0, 0})) {
        vert(L, B, uMin, vMin);
        vert(L, T, uMin, vMax);
        vert(R, T, uMax, vMax);
        vert(R, B, uMax, vMin);
        buffer.AddTriangle(0, 1, 2);
        buffer.AddTriangle(2, 3, 0);
        return;
    }
    const float x0 = center.x - size.x / 2, y0 = center.y - size.y / 2;
    const float x1 = center.x + size.x / 2, y1 = center.y + size.y / 2;
    // A right or top bound of 0 (a pivot on that edge) would divide by zero: the edge then maps
    // to the sprite's minimum.
    const float uLeft = R != 0 ? uMin + du * (x0 - L) / (2 * R) : uMin;
    // Twice R and twice T stand for the full width and height, as they are for a rect centred on
    // its pivot. With a rect from -200 to 200 and the hole's right edge at 100, the share is (100
    // + 200) / 400 = 0.75 of the sprite's width.
    const float uRight = R != 0 ? uMin + du * (x1 + R) / (2 * R) : uMin;
    const float vBottom = T != 0 ? vMin + dv * (y0 - B) / (2 * T) : vMin;
    const float vTop = T != 0 ? vMin + dv * (1 - (T - y1) / (2 * T)) : vMin;
    // The index table below refers to vertices by the order in which they are added. 0, 1, 6 and 7
    // are the outer corners, 2 to 5 extend the hole's sides to the bottom and top edges, and 8 to
    // 11 are the corners of the hole.
    vert(L, B, uMin, vMin);        // 0
    vert(L, T, uMin, vMax);        // 1
    vert(x0, T, uLeft, vMax);      // 2
    vert(x0, B, uLeft, vMin);      // 3
    vert(x1, B, uRight, vMin);     // 4
    vert(x1, T, uRight, vMax);     // 5
    vert(R, T, uMax, vMax);        // 6
    vert(R, B, uMax, vMin);        // 7
    vert(x0, y1, uLeft, vTop);     // 8
    vert(x1, y1, uRight, vTop);    // 9
    vert(x0, y0, uLeft, vBottom);  // 10
    vert(x1, y0, uRight, vBottom); // 11
    // The bands left, right, above and below the hole.
    static constexpr int kTriangles[] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 2, 5, 5, 9, 8, 3, 10, 11, 11, 4, 3};
    for (std::size_t i = 0; i < std::size(kTriangles); i += 3) buffer.AddTriangle(kTriangles[i], kTriangles[i + 1], kTriangles[i + 2]);
}

// The function is run from OnPointerClick, so it hears of clicks inside and outside the hole but
// not of presses or drags.
void GuideHighlightMask::InitPointerLuaFunction(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    onPointerDownInOrOutSide = std::move(fn);
    onPointerDownInOrOutSideObj = std::move(table);
}

Vector2 GuideHighlightMask::ScreenSizeInCanvasUnits() const {
    engine::Canvas* cv = mainCV.Get();
    if (cv == nullptr) return {0, 0};
    engine::RectTransform* rt = RectOf(&cv->transform());
    Vector2 s = rt != nullptr ? Vector2{rt->rect().width, rt->rect().height} : Vector2{0, 0};
    // Each axis falls back by itself to the screen's pixel size when the canvas gives 0 for it.
    if (s.x == 0) s.x = static_cast<float>(engine::Screen::width());
    if (s.y == 0) s.y = static_cast<float>(engine::Screen::height());
    return s;
}

Vector2 GuideHighlightMask::GetScreenPosition() const {
    engine::Transform* target = arrow.Get();
    if (target == nullptr) return {0, 0};
    engine::Camera* camera = nullptr;
    if (RectOf(target) != nullptr) {
        camera = uiCamera.Get();
    } else {
        // World targets are seen through the camera tagged as main, looked up anew on each call.
        // No tagged object gives zero silently; a missing camera is logged below.
        engine::SceneObject* tagged = engine::SceneObject::FindWithTag("MainCamera");
        if (tagged == nullptr) return {0, 0};
        camera = tagged->GetComponent<engine::Camera>();
    }
    if (camera == nullptr) {
        engine::Debug::LogError("Can Not Find Camera");
        return {0, 0};
    }
    const Vector3 vp = camera->WorldToViewportPoint(target->position());
    const Vector2 s = ScreenSizeInCanvasUnits();
    // Viewport coordinates run from 0 to 1 from the lower left corner, while the hole is measured
    // from the middle. On a canvas of 1280 by 720, a viewport point of (0.75, 0.5) becomes (960 -
    // 640, 360 - 360) = (320, 0) before the offset.
    return Vector2{vp.x * s.x - s.x / 2, vp.y * s.y - s.y / 2} + centerOffset;
}

Vector2 GuideHighlightMask::TargetSize() const {
    engine::Transform* target = arrow.Get();
    if (target == nullptr) return {0, 0};
    // The base size for a world target, which has no rect of its own. An interface target uses its
    // rect instead: 160 by 60 with an offset of (20, 20) makes a hole of 180 by 80.
    Vector2 s{100, 100};
    if (engine::RectTransform* rt = RectOf(target)) s = {rt->rect().width, rt->rect().height};
    if (sizeOffset == kNoHole) return {0, 0};
    return s + sizeOffset;
}

void GuideHighlightMask::UpdateHole() {
    // With no target, or one that is gone, center and size go back to zero, which OnPopulateMesh
    // draws as a mask without a hole.
    if (!arrow) {
        arrow = nullptr;
        center = {0, 0};
        size = {0, 0};
        SetVerticesDirty();
        return;
    }
    const Vector2 position = GetScreenPosition();
    const Vector2 extent = TargetSize();
    // Skips rebuilding the mesh when neither value has changed.
    if (position == center && extent == size) return;
    center = position;
    size = extent;
    SetVerticesDirty();
}

void GuideHighlightMask::SetArrow(engine::Transform* target, Vector2 newCenterOffset, Vector2 newSizeOffset,
                                  GlobalTouchTrigger* touch) {
    // A null target keeps the earlier one, while the trigger and both offsets are replaced in
    // either case.
    if (target != nullptr) arrow = engine::Ref<engine::Transform>(target);
    globalTouch = engine::Ref<GlobalTouchTrigger>(touch);
    centerOffset = newCenterOffset;
    sizeOffset = newSizeOffset;
    if (uiCamera && mainCV) {
        UpdateHole();
        return;
    }
    // Ends an earlier wait so that only one is pending. The routine looks again each frame until
    // camera and canvas are both there, and reads the fields only then, so the latest SetArrow
    // call counts.
    StopRoutine(pending_);
    pending_ = StartRoutine([this] {
        if (!uiCamera || !mainCV) return engine::Wait::NextFrame();
        UpdateHole();
        return engine::Wait::Done();
    });
}

// Converts the pointer into the mask's local space, the one in which center and size are used. A
// failed conversion counts as outside. Center (50, 20) with size (100, 40) gives a rect from (0,
// 0) to (100, 40), which holds the point (30, 10).
bool GuideHighlightMask::InHole(const engine::PointerEventData& eventData) const {
    engine::RectTransform* rt = RectOf(&transform());
    Vector2 local;
    if (rt == nullptr || !engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, eventData.position(),
                                                                                          eventData.enterEventCamera(), local)) {
        return false;
    }
    return engine::Rect{center.x - size.x / 2, center.y - size.y / 2, size.x, size.y}.Contains(local);
}

void GuideHighlightMask::CallListener(bool inside) {
    if (!onPointerDownInOrOutSide || !onPointerDownInOrOutSide->IsAlive()) return;
    // Held locally because the script may install another function through InitPointerLuaFunction
    // while this one runs.
    const lunex::LuaFunctionPtr fn = onPointerDownInOrOutSide;
    lunex::LuaTablePtr table =
        onPointerDownInOrOutSideObj && onPointerDownInOrOutSideObj->IsAlive() ? onPointerDownInOrOutSideObj : nullptr;
    fn->Invoke<void>(table, inside);
}

void GuideHighlightMask::PassOn(engine::PointerEventData& eventData, UIEventEnum kind) {
    engine::Transform* target = arrow.Get();
    if (target == nullptr) return;
    if (RectOf(target) != nullptr) {
        // A fresh record at the same position, run on the target's own object only.
        engine::PointerEventData fresh(engine::EventSystem::current());
        fresh.SetPosition(eventData.position());
        // Indexed by the number of the enumerator, so this table and UIEventEnum must change
        // together. The first two entries both give a click.
        static constexpr engine::PointerEvent kEvents[] = {engine::PointerEvent::Click,     engine::PointerEvent::Click,
                                                           engine::PointerEvent::Down,      engine::PointerEvent::Up,
                                                           engine::PointerEvent::BeginDrag, engine::PointerEvent::EndDrag,
                                                           engine::PointerEvent::Drag};
        engine::ExecuteEvents::Execute(target->sceneObject(), fresh, kEvents[static_cast<int>(kind)]);
        return;
    }
    // A world target gets the gesture by direct calls, which bypass the trigger's polling and its
    // interface test. Without a trigger or a main camera the event is dropped.
    GlobalTouchTrigger* touch = globalTouch.Get();
    engine::Camera* camera = mainCamera.Get();
    if (touch == nullptr || camera == nullptr) return;
    const Vector3 onScreen = camera->WorldToScreenPoint(target->position());
    engine::Canvas* own = canvas();
    const float scale = own != nullptr ? own->scaleFactor() : 1.0f;
    // Reports the target's place on the screen, not the finger's, for drags as well. The offset is
    // in canvas units and is scaled to pixels: a target at (400, 300) with offset (10, -20) and
    // scale 2 gives (420, 260).
    const Vector3 at{onScreen.x + centerOffset.x * scale, onScreen.y + centerOffset.y * scale, 0};
    switch (kind) {
        case UIEventEnum::Click: touch->onClick(at); break;
        case UIEventEnum::Down: touch->onDown(at); break;
        case UIEventEnum::Up: touch->onUp(at); break;
        case UIEventEnum::BeginDrag: touch->onDragBegin(at); break;
        case UIEventEnum::EndDrag: touch->onDragEnd(at); break;
        case UIEventEnum::Drag: touch->onDrag(at); break;
    }
}

void GuideHighlightMask::OnPointerClick(engine::PointerEventData& eventData) {
    if (!OneFinger()) return;
    // Tested before the listener runs, since the script may call SetArrow and move the hole.
    const bool inside = InHole(eventData);
    CallListener(inside);
    if (inside) PassOn(eventData, UIEventEnum::Click);
}

// Presses and releases outside the hole are dropped without telling the listener.
void GuideHighlightMask::OnPointerDown(engine::PointerEventData& eventData) {
    if (OneFinger() && InHole(eventData)) PassOn(eventData, UIEventEnum::Down);
}
void GuideHighlightMask::OnPointerUp(engine::PointerEventData& eventData) {
    if (OneFinger() && InHole(eventData)) PassOn(eventData, UIEventEnum::Up);
}
// Drag events are not limited to one finger. Each is tested at its own position, so those outside
// the hole are not passed on.
void GuideHighlightMask::OnBeginDrag(engine::PointerEventData& eventData) {
    if (InHole(eventData)) PassOn(eventData, UIEventEnum::BeginDrag);
}
void GuideHighlightMask::OnEndDrag(engine::PointerEventData& eventData) {
    if (InHole(eventData)) PassOn(eventData, UIEventEnum::EndDrag);
}
void GuideHighlightMask::OnDrag(engine::PointerEventData& eventData) {
    if (InHole(eventData)) PassOn(eventData, UIEventEnum::Drag);
}

// Lets go of the script function and table, then runs the base class's teardown, which this
// override would otherwise replace.
void GuideHighlightMask::OnDestroy() {
    onPointerDownInOrOutSide.reset();
    onPointerDownInOrOutSideObj.reset();
    MaskableGraphic::OnDestroy();
}

}  // namespace Kiv
