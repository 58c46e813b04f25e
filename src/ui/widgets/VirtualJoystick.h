// An on-screen joystick: a drag on the background image gives a unit direction and a strength
// (0 to 1) and moves the knob (the first child's image) within a third of the background's size;
// a release puts it back at rest. Pointer down and up each report to one listener, host-side first.
// ClickToShowJoystick, on a larger touch area, shows a hidden joystick at the press point and
// forwards the press, drags and release to it. Main thread only.
#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "lunex/LuaRef.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

class VirtualJoystick : public engine::Component,
                        public engine::IDragHandler,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler {
    KIV_TYPE(VirtualJoystick, engine::Component, "VirtualJoystick")

    using JoystickHandler = std::function<void()>;
    struct JoystickHandlerEntry {
        JoystickHandler handler;
        lunex::LuaFunctionPtr luaHandler;
        lunex::LuaTablePtr luaHandlerTarget;
    };

    // Each add first clears the entry, then keeps either the host-side callback or the script
    // function and table.
    void AddDownListener(JoystickHandler handler);
    void AddDownListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table);
    void AddUpListener(JoystickHandler handler);
    void AddUpListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table);
    void RemoveDownListener() { _downHandler = {}; }
    void RemoveUpListener() { _upHandler = {}; }

    void Start() override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void OnDestroy() override;

    // The direction's x and y and the strength.
    struct Reading {
        float x, y, magnitude;
    };
    Reading GetVector() const { return {_inputVector.x, _inputVector.y, _inputMagnitude}; }
    engine::Vector2 knobPosition() const { return _tempPos; }

private:
    engine::Ref<engine::Image> _bgImg;
    engine::Ref<engine::Image> _joystickImg;
    engine::Vector2 _inputVector{};
    float _inputMagnitude = 0;
    engine::Vector2 _tempPos{};
    JoystickHandlerEntry _downHandler;
    JoystickHandlerEntry _upHandler;
    float _bgWidth = 0, _bgHeight = 0;
};

class ClickToShowJoystick : public engine::Component,
                            public engine::IDragHandler,
                            public engine::IPointerDownHandler,
                            public engine::IPointerUpHandler {
    KIV_TYPE(ClickToShowJoystick, engine::Component, "ClickToShowJoystick")

    void Start() override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;

private:
    engine::Ref<VirtualJoystick> _virtualJoystick;
    engine::Ref<engine::RectTransform> _rt;
};
