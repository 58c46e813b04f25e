// Touches on the game world: polled once a frame, the first finger becomes a single-finger
// gesture (down, drag begin, drag, drag end, click, up) and two moving fingers a pinch direction;
// one listener per kind. Touches over the user interface are refused unless told otherwise.
// Which input is polled follows the run platform: the touch screen on "IOS" and "Android", the
// mouse (Control held with the button: a pinch) on "Win32" and "Mac", nothing elsewhere. The
// tutorial highlight mask feeds gestures in through the same entry points. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "engine/Math.h"
#include "lunex/LuaRef.h"
#include "ui/widgets/UiHitTest.h"

namespace Kiv {

class GlobalTouchTrigger : public engine::Component {
    KIV_TYPE(GlobalTouchTrigger, engine::Component, "Kiv.GlobalTouchTrigger")

    using Action = std::function<void()>;
    static constexpr float EPSINON = 0.000001f;
    static constexpr float CLICK_RADIUS = 5.0f;

    // The object's trigger, added when missing; null for a missing object.
    static GlobalTouchTrigger* Get(engine::SceneObject* go);
    // Every instance skips its poll while set.
    static inline bool Stop = false;

    void SetIsIgnoreUIThrough(bool ignore = false) { isIgnoreUIThrough = ignore; }
    void AddClickListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void AddClickListener(Action action) { _actionClickCallBack = std::move(action); }
    void AddDragListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void AddDragListener(Action action) { _actionDragCallBack = std::move(action); }
    void AddDragEndListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void AddDragEndListener(Action action) { _actionDragEndCallBack = std::move(action); }
    void AddDownListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void AddDownListener(Action action) { _actionDownCallBack = std::move(action); }
    void AddDragBeginListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void AddUpListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void AddMultDragListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    // Clears every script listener, table and host-side callback.
    void RemoveTouchListener();
    // Whether the pointer (or either of two touches) is over a user-interface element.
    bool IsPointerOverUIObject();

    // Gesture entry points: the script listener with (table, position), then the host-side
    // callback of the kind where there is one.
    void onDown(engine::Vector3 position);
    void onDrag(engine::Vector3 position);
    void onDragEnd(engine::Vector3 position);
    void onClick(engine::Vector3 position);
    void onDragBegin(engine::Vector3 position);
    void onUp(engine::Vector3 position);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    bool isIgnoreUIThrough = false;

private:
    struct ScriptListener {
        lunex::LuaFunctionPtr fn;
        lunex::LuaTablePtr table;
        bool Bound() const;
    };
    static void Call(const ScriptListener& listener, engine::Vector3 position);
    bool _IsCanTouch();
    // True when the frame was taken by a pinch (or refused for one).
    bool PinchStep();
    void TouchPath();
    void DesktopPath();

    ScriptListener _click, _drag, _dragBegin, _dragEnd, _down, _up, _multDrag;
    Action _actionClickCallBack, _actionDragCallBack, _actionDragEndCallBack, _actionDownCallBack;
    engine::Vector3 _downPosVec3{};
    engine::Vector2 _downPosVec2{};
    engine::Vector3 _lastDragPos{};
    bool _isDragBegin = false;
    bool _isTouchBegin = false;
    engine::Vector3 offset{};
    std::unique_ptr<UiHitTest> hitTest_;  // made when the component wakes
    engine::Vector2 oneFingerTouchPos{}, twoFingerTouchPos{};
};

}  // namespace Kiv
