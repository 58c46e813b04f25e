/*
 * Turns polled mouse or touch input into gesture calls. Update picks the path by platform, and
 * both paths share _isTouchBegin and _isDragBegin, which carry a gesture from its accepted press
 * to its release. A release reports drag end if a drag was running, then a click if it is near the
 * press point, then up. The on... methods deliver each step, script listener first and host
 * callback second, and can be called directly without touching the gesture state.
 */
#include "ui/widgets/GlobalTouchTrigger.h"

#include <cmath>
#include <utility>

#include "core/UIEventUtil.h"
#include "engine/Input.h"
#include "engine/SceneObject.h"
#include "lunex/Stack.h"
#include "lunex/ValueTypes.h"
#include "startup/OSDef.h"

namespace Kiv {

namespace {

using engine::Vector2;
using engine::Vector3;

// Compares axis by axis with a tiny tolerance, so a move of a single pixel already counts as a
// different position.
bool Same(Vector2 a, Vector2 b) {
    return std::abs(a.x - b.x) <= GlobalTouchTrigger::EPSINON && std::abs(a.y - b.y) <= GlobalTouchTrigger::EPSINON;
}
bool Same(Vector3 a, Vector3 b) { return Same(Vector2{a.x, a.y}, Vector2{b.x, b.y}) && std::abs(a.z - b.z) <= GlobalTouchTrigger::EPSINON; }
Vector3 At(Vector2 p) { return {p.x, p.y, 0}; }
bool IsDesktop() { return Framework::OSDef::RunOS == "Win32" || Framework::OSDef::RunOS == "Mac"; }
bool IsTouch() { return Framework::OSDef::RunOS == "IOS" || Framework::OSDef::RunOS == "Android"; }
float SqrDistance(Vector2 a, Vector2 b) { return (a - b).SqrMagnitude(); }

}  // namespace

// Only the function decides; a listener whose table is missing or dead is still called.
bool GlobalTouchTrigger::ScriptListener::Bound() const { return fn && fn->IsAlive(); }

GlobalTouchTrigger* GlobalTouchTrigger::Get(engine::SceneObject* go) {
    if (go == nullptr) return nullptr;
    if (auto* t = go->GetComponent<GlobalTouchTrigger>()) return t;
    return go->AddComponent<GlobalTouchTrigger>();
}

void GlobalTouchTrigger::Awake() { hitTest_ = std::make_unique<UiHitTest>(); }

// A new listener replaces the previous one as a whole, so leaving out the table also drops the old
// table. The other script forms below work the same way.
void GlobalTouchTrigger::AddClickListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) { _click = {std::move(fn), std::move(table)}; }
void GlobalTouchTrigger::AddDragListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) { _drag = {std::move(fn), std::move(table)}; }
void GlobalTouchTrigger::AddDragEndListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    _dragEnd = {std::move(fn), std::move(table)};
}
void GlobalTouchTrigger::AddDownListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) { _down = {std::move(fn), std::move(table)}; }
void GlobalTouchTrigger::AddDragBeginListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    _dragBegin = {std::move(fn), std::move(table)};
}
void GlobalTouchTrigger::AddUpListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) { _up = {std::move(fn), std::move(table)}; }
void GlobalTouchTrigger::AddMultDragListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    _multDrag = {std::move(fn), std::move(table)};
}

// The press flags and isIgnoreUIThrough stay as they are, so a gesture in progress still runs to
// its release, with nobody to call unless new listeners are added.
void GlobalTouchTrigger::RemoveTouchListener() {
    _click = _drag = _dragBegin = _dragEnd = _down = _up = _multDrag = {};
    _actionClickCallBack = _actionDragCallBack = _actionDragEndCallBack = _actionDownCallBack = nullptr;
}

void GlobalTouchTrigger::Call(const ScriptListener& listener, Vector3 position) {
    if (!listener.Bound()) return;
    // The listener is a reference to a member, which the script may replace or remove while it
    // runs; the local copy keeps the function alive until the call returns.
    const lunex::LuaFunctionPtr fn = listener.fn;
    // The table comes first even when none was given: the script then gets nil there.
    lunex::LuaTablePtr table = listener.table && listener.table->IsAlive() ? listener.table : nullptr;
    fn->Invoke<void>(table, position);
}

void GlobalTouchTrigger::onDown(Vector3 position) {
    Call(_down, position);
    // Tested after the script has run, so a script that calls RemoveTouchListener also stops the
    // host callback of the same step. Drag, drag end and click follow the same order.
    if (_actionDownCallBack) _actionDownCallBack();
}
void GlobalTouchTrigger::onDrag(Vector3 position) {
    Call(_drag, position);
    if (_actionDragCallBack) _actionDragCallBack();
}
void GlobalTouchTrigger::onDragEnd(Vector3 position) {
    Call(_dragEnd, position);
    if (_actionDragEndCallBack) _actionDragEndCallBack();
}
void GlobalTouchTrigger::onClick(Vector3 position) {
    Call(_click, position);
    if (_actionClickCallBack) _actionClickCallBack();
}
void GlobalTouchTrigger::onDragBegin(Vector3 position) { Call(_dragBegin, position); }
void GlobalTouchTrigger::onUp(Vector3 position) { Call(_up, position); }

bool GlobalTouchTrigger::IsPointerOverUIObject() {
    // Until Awake has made the hit tester, nothing counts as covered.
    if (!hitTest_) return false;
    const auto hits = [&](Vector2 at) { return hitTest_->Hits(at); };
    if (IsDesktop()) {
        const Vector3 m = engine::Input::mousePosition();
        return hits({m.x, m.y});
    }
    // Two fingers are tested one by one and either is enough. With no finger, or with three or
    // more, nothing is tested and the answer is false.
    const int count = engine::Input::touchCount();
    if (count == 2) return hits(engine::Input::GetTouch(0).position) || hits(engine::Input::GetTouch(1).position);
    if (count == 1) {
        const Vector3 m = engine::Input::mousePosition();
        return hits({m.x, m.y});
    }
    return false;
}

bool GlobalTouchTrigger::_IsCanTouch() {
    // When the interface is ignored, the results of an earlier hit test are cleared and no event
    // system is needed. Otherwise a missing event system refuses the touch, just as a covered
    // pointer does.
    if (isIgnoreUIThrough) {
        if (hitTest_) hitTest_->ClearResults();
        return true;
    }
    return engine::EventSystem::current() != nullptr && !IsPointerOverUIObject();
}

void GlobalTouchTrigger::Update() {
    if (Stop) return;
    if (IsDesktop()) {
        DesktopPath();
    } else if (IsTouch()) {
        TouchPath();
    }
}

bool GlobalTouchTrigger::PinchStep() {
    if (engine::Input::touchCount() != 2) return false;
    // A refused pinch still returns true, so TouchPath does nothing more in this frame.
    if (!_IsCanTouch()) return true;
    const engine::Touch a = engine::Input::GetTouch(0);
    const engine::Touch b = engine::Input::GetTouch(1);
    // Unless both fingers moved, the stored positions stay untouched. TouchPath stops after this
    // false as well, because the finger count is not one.
    if (a.phase != engine::TouchPhase::Moved || b.phase != engine::TouchPhase::Moved) return false;
    // Squared distances are enough to compare and save the roots. Fingers going from 100 to 120
    // apart give 10000 and 14400, so the listener gets true for spreading and false for closing.
    // An unchanged distance makes no call.
    const float before = SqrDistance(oneFingerTouchPos, twoFingerTouchPos);
    const float now = SqrDistance(a.position, b.position);
    if (before != now && _multDrag.Bound()) {
        const lunex::LuaFunctionPtr fn = _multDrag.fn;
        lunex::LuaTablePtr table = _multDrag.table && _multDrag.table->IsAlive() ? _multDrag.table : nullptr;
        fn->Invoke<void>(table, before < now);
    }
    // Stored even when no listener is bound, so one added in the middle of a pinch compares
    // against the latest positions.
    oneFingerTouchPos = a.position;
    twoFingerTouchPos = b.position;
    return true;
}

void GlobalTouchTrigger::TouchPath() {
    if (PinchStep() || engine::Input::touchCount() != 1) return;
    const engine::Touch touch = engine::Input::GetTouch(0);
    const Vector3 position = At(touch.position);
    switch (touch.phase) {
        case engine::TouchPhase::Began:
            // A press refused here does not set _isTouchBegin, which moves and the release both
            // require.
            if (!_IsCanTouch()) return;
            _isTouchBegin = true;
            onDown(position);
            _downPosVec2 = touch.position;
            return;
        case engine::TouchPhase::Moved:
            // Moves over the interface are skipped without ending the gesture; dragging resumes
            // once the finger is clear of it.
            if (!_IsCanTouch() || !_isTouchBegin) return;
            if (Same(touch.position, _downPosVec2)) return;
            if (!_isDragBegin) {
                // The drag is reported as starting where the finger went down, not where the first
                // movement was noticed.
                onDragBegin(At(_downPosVec2));
                _isDragBegin = true;
            }
            onDrag(position);
            return;
        case engine::TouchPhase::Stationary: return;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Canceled:
            // The release is not tested against the interface, so a gesture that began on the
            // world is closed even when the finger lifts over an element.
            if (!_isTouchBegin) return;
            _isTouchBegin = false;
            if (_isDragBegin) {
                onDragEnd(position);
                _isDragBegin = false;
            }
            offset = position - At(_downPosVec2);
            // Distance from the press point alone decides, even after a drag. Pressed at (100,
            // 100), a release at (103, 104) is 5 away and clicks; one at (104, 104) is about 5.7
            // away and does not.
            if (offset.Magnitude() <= CLICK_RADIUS) onClick(position);
            onUp(position);
            return;
    }
}

void GlobalTouchTrigger::DesktopPath() {
    const Vector3 mouse = engine::Input::mousePosition();
    // Checked before the button handling, so a press with Control held starts no single-pointer
    // gesture.
    if (engine::Input::GetKey(engine::KeyCode::LeftControl) && engine::Input::GetMouseButton(0)) {
        if (!_IsCanTouch()) return;
        const float dx = engine::Input::GetAxis("Mouse X");
        const float dy = engine::Input::GetAxis("Mouse Y");
        if ((dx != 0 || dy != 0) && _multDrag.Bound()) {
            const Vector2 p = oneFingerTouchPos;
            const lunex::LuaFunctionPtr fn = _multDrag.fn;
            lunex::LuaTablePtr table = _multDrag.table && _multDrag.table->IsAlive() ? _multDrag.table : nullptr;
            // Both axes must agree on a direction. From a stored (100, 100), a mouse at (110, 105)
            // moving by (0.5, 0.3) gives true; a mouse at (110, 95) moving by (0.5, -0.3) fits
            // neither case and makes no call.
            if (p.x < mouse.x + dx && p.y < mouse.y + dy) {
                fn->Invoke<void>(table, true);
            } else if (p.x > mouse.x + dx && p.y > mouse.y + dy) {
                fn->Invoke<void>(table, false);
            }
        }
        oneFingerTouchPos = {mouse.x, mouse.y};
        return;
    }
    if (engine::Input::GetMouseButtonUp(0)) {
        // Ignores the release of a press that was refused or never seen.
        if (!_isTouchBegin) return;
        _isTouchBegin = false;
        if (_isDragBegin) {
            onDragEnd(mouse);
            _isDragBegin = false;
        }
        offset = mouse - _downPosVec3;
        if (offset.Magnitude() <= CLICK_RADIUS) onClick(mouse);
        onUp(mouse);
    } else if (engine::Input::GetMouseButtonDown(0)) {
        if (!_IsCanTouch()) return;
        _isTouchBegin = true;
        _downPosVec3 = mouse;
        onDown(mouse);
    } else if (engine::Input::GetMouseButton(0)) {
        if (!_IsCanTouch() || !_isTouchBegin) return;
        // A held button reaches this branch every frame, even when the mouse rests. Comparing with
        // the last reported position keeps a resting mouse from repeating onDrag.
        if (Same(mouse, _downPosVec3) || Same(mouse, _lastDragPos)) return;
        if (!_isDragBegin) {
            onDragBegin(_downPosVec3);
            _isDragBegin = true;
        }
        onDrag(mouse);
        _lastDragPos = mouse;
    }
}

void GlobalTouchTrigger::OnDestroy() {
    // One log entry per object is enough, however many script listeners are left. Host callbacks
    // are not looked at.
    for (const ScriptListener* l : {&_click, &_drag, &_dragBegin, &_dragEnd, &_down, &_up, &_multDrag}) {
        if (l->Bound()) {
            Framework::UIEventUtil::LogErrorGOPath("GlobalTouchTrigger", &sceneObject());
            break;
        }
    }
    if (hitTest_) hitTest_->Drop();
    // Has to follow the loop above, which would otherwise find nothing bound.
    RemoveTouchListener();
}

}  // namespace Kiv
