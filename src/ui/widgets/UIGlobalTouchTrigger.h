// Every release of the primary mouse button or of the first touch anywhere on the screen, and
// every such release outside the object's own rectangle (tested against the shared uiCanvas and
// uiCamera). Polls the input once a frame, and only while it has a listener. Listeners: the host
// callback first (no arguments), then the script function with (table, x, y) in screen pixels,
// the table's place taken by nil when none was given. Main thread only.
#pragma once

#include <functional>

#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/Component.h"
#include "lunex/LuaRef.h"

namespace Framework {

class UIGlobalTouchTrigger : public engine::Component {
    KIV_TYPE(UIGlobalTouchTrigger, engine::Component, "Framework.UIGlobalTouchTrigger")

    using Callback = std::function<void()>;

    // Shared by every instance; set by scripts before an outside listener is added.
    static inline engine::Ref<engine::Canvas> uiCanvas;
    static inline engine::Ref<engine::Camera> uiCamera;

    // The object's trigger, added when missing; null for a missing object.
    static UIGlobalTouchTrigger* Get(engine::SceneObject* go);

    // A host callback and a script function can be set side by side; each add replaces its kind.
    void AddGlobalListener(Callback callback);
    void AddGlobalListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void RemoveGlobalListener();
    void AddIgnoreTargetListener(Callback callback);
    void AddIgnoreTargetListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void RemoveIgnoreTargetListener();

    void Update() override;
    void OnDestroy() override;

private:
    bool HasOutsideListener() const;
    void CheckEnabled();

    Callback ignoreTargetCallback_;
    Callback globalCallback_;
    lunex::LuaFunctionPtr globalHandler_;
    lunex::LuaTablePtr globalHandlerTarget_;
    lunex::LuaFunctionPtr ignoreHandler_;
    lunex::LuaTablePtr ignoreHandlerTarget_;
};

}  // namespace Framework
