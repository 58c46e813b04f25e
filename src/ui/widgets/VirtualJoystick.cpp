/*
 * Turns pointer positions into a stick reading and a knob offset, and passes presses and releases
 * on to listeners. Start caches the images and the background size that OnDrag divides by; OnDrag
 * writes the direction, strength and knob position, and OnPointerUp zeroes them. The touch-area
 * component finds its joystick among its direct children and calls that joystick's pointer methods
 * itself with the same event data, switching its object on or off around those calls.
 */
#include "ui/widgets/VirtualJoystick.h"

#include <algorithm>
#include <utility>

#include "core/UIEventUtil.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/RectTransformUtility.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "lunex/Stack.h"

namespace {

// A script reference can be held and yet no longer be alive, so both are tested before a call.
bool Bound(const lunex::LuaFunctionPtr& fn) { return fn && fn->IsAlive(); }
bool Bound(const lunex::LuaTablePtr& table) { return table && table->IsAlive(); }

engine::RectTransform* RectOf(engine::Component& c) { return dynamic_cast<engine::RectTransform*>(&c.transform()); }

}  // namespace

void VirtualJoystick::AddDownListener(JoystickHandler handler) {
    _downHandler = {};
    _downHandler.handler = std::move(handler);
}

void VirtualJoystick::AddDownListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    _downHandler = {};
    _downHandler.luaHandler = std::move(fn);
    _downHandler.luaHandlerTarget = std::move(table);
}

void VirtualJoystick::AddUpListener(JoystickHandler handler) {
    _upHandler = {};
    _upHandler.handler = std::move(handler);
}

void VirtualJoystick::AddUpListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table) {
    _upHandler = {};
    _upHandler.luaHandler = std::move(fn);
    _upHandler.luaHandlerTarget = std::move(table);
}

void VirtualJoystick::Start() {
    _bgImg = engine::Ref<engine::Image>(sceneObject().GetComponent<engine::Image>());
    engine::Transform* knob = transform().GetChild(0);
    _joystickImg = engine::Ref<engine::Image>(knob != nullptr ? knob->sceneObject().GetComponent<engine::Image>() : nullptr);
    // Without an image or a rect transform the sizes stay 0, and OnDrag then returns early. The
    // size is read once here, so a later resize is not followed.
    if (engine::RectTransform* rect = _bgImg ? RectOf(*_bgImg.Get()) : nullptr) {
        _bgWidth = rect->sizeDelta().x;
        _bgHeight = rect->sizeDelta().y;
    }
}

void VirtualJoystick::OnDrag(engine::PointerEventData& eventData) {
    if (!_joystickImg || !_bgImg) return;
    // A background without a size has no direction to give: the drag changes nothing.
    if (!(_bgWidth != 0) || !(_bgHeight != 0)) return;
    engine::RectTransform* rect = RectOf(*_bgImg.Get());
    engine::Vector2 local;
    if (rect == nullptr ||
        !engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, eventData.position(),
                                                                         eventData.pressEventCamera(), local)) {
        return;
    }
    // Half the background's size away from the local origin counts as 1. With a 200 by 200
    // background, a local point of (50, 0) gives (0.5, 0), strength 0.5 and a knob x of 0.5 * 200
    // / 3, about 33.3; (200, 0) gives 2, which is capped to 1, and a knob x of about 66.7.
    const engine::Vector2 raw{2 * local.x / _bgWidth, 2 * local.y / _bgHeight};
    _inputMagnitude = std::min(raw.Magnitude(), 1.0f);
    _inputVector = raw.Normalized();
    _tempPos = {_inputVector.x * _inputMagnitude * _bgWidth / 3, _inputVector.y * _inputMagnitude * _bgHeight / 3};
    if (engine::RectTransform* knob = RectOf(*_joystickImg.Get())) knob->SetAnchoredPosition(_tempPos);
}

void VirtualJoystick::OnPointerDown(engine::PointerEventData&) {
    if (!_joystickImg) return;
    if (_downHandler.handler) _downHandler.handler();
    if (!Bound(_downHandler.luaHandler)) return;
    // The copy holds the function through the call, since the listener may clear or replace
    // _downHandler while it runs.
    const lunex::LuaFunctionPtr fn = _downHandler.luaHandler;
    if (Bound(_downHandler.luaHandlerTarget)) {
        fn->Invoke<void>(_downHandler.luaHandlerTarget);
    } else {
        fn->Invoke<void>();
    }
}

void VirtualJoystick::OnPointerUp(engine::PointerEventData& eventData) {
    if (!_joystickImg) return;
    // The reading is zeroed before the listeners run, so one that calls GetVector during the
    // release sees the stick at rest.
    _inputVector = {};
    _inputMagnitude = 0;
    _tempPos = {};
    if (engine::RectTransform* knob = RectOf(*_joystickImg.Get())) knob->SetAnchoredPosition({0, 0});
    if (_upHandler.handler) _upHandler.handler();
    if (!Bound(_upHandler.luaHandler)) return;
    const lunex::LuaFunctionPtr fn = _upHandler.luaHandler;
    // The script listener gets the event's position, not the knob offset, which is already zero
    // here; the host-side callback takes no arguments.
    const engine::Vector2 at = eventData.position();
    if (Bound(_upHandler.luaHandlerTarget)) {
        fn->Invoke<void>(_upHandler.luaHandlerTarget, at.x, at.y);
    } else {
        fn->Invoke<void>(at.x, at.y);
    }
}

void VirtualJoystick::OnDestroy() {
    // A script listener still alive at this point was not removed beforehand, so it is logged with
    // the object as an error. The entries are then cleared, which lets go of the script
    // references.
    if (Bound(_downHandler.luaHandler)) Framework::UIEventUtil::LogErrorGOPath("VirtualJoystick this._downHandler.luaHandler", &sceneObject());
    if (Bound(_upHandler.luaHandler)) Framework::UIEventUtil::LogErrorGOPath("VirtualJoystick this._upHandler.luaHandler", &sceneObject());
    _downHandler = {};
    _upHandler = {};
}

void ClickToShowJoystick::Start() {
    engine::Transform* background = nullptr;
    for (int i = 0; i < transform().childCount(); ++i) {
        engine::Transform* child = transform().GetChild(i);
        // The first direct child with exactly this name is taken. Without one both references stay
        // empty, and the pointer methods below do nothing.
        if (child->sceneObject().GetName() == "joystickbackground") {
            background = child;
            break;
        }
    }
    if (background != nullptr) {
        _rt = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(background));
        _virtualJoystick = engine::Ref<VirtualJoystick>(background->sceneObject().GetComponent<VirtualJoystick>());
    }
    // Hidden one frame after the area starts, so that the joystick has started meanwhile.
    StartRoutine([this, waited = false]() mutable {
        if (!waited) {
            waited = true;
            return engine::Wait::NextFrame();
        }
        if (_rt) _rt->sceneObject().SetActive(false);
        return engine::Wait::Done();
    });
}

void ClickToShowJoystick::OnPointerDown(engine::PointerEventData& eventData) {
    if (!_virtualJoystick) return;
    _virtualJoystick->sceneObject().SetActive(true);
    engine::Vector2 local;
    engine::RectTransform* area = RectOf(*this);
    if (_rt && area != nullptr &&
        engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, eventData.position(),
                                                                         eventData.pressEventCamera(), local)) {
        // The joystick is moved before the press is forwarded, so a down listener already finds it
        // at the press point. If the point cannot be converted, it appears where it last was.
        _rt->SetAnchoredPosition(local);
    }
    _virtualJoystick->OnPointerDown(eventData);
}

void ClickToShowJoystick::OnDrag(engine::PointerEventData& eventData) {
    if (!_virtualJoystick) return;
    // Shows the joystick again if something hid it after the press.
    _virtualJoystick->sceneObject().SetActive(true);
    _virtualJoystick->OnDrag(eventData);
}

void ClickToShowJoystick::OnPointerUp(engine::PointerEventData& eventData) {
    if (!_virtualJoystick) return;
    _virtualJoystick->sceneObject().SetActive(false);
    // A plain method call, so it runs although the object has just been made inactive; it puts the
    // knob back at rest for the next press.
    _virtualJoystick->OnPointerUp(eventData);
}
