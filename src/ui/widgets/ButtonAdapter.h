// Forwards the clicks of the button on its object to one script function, behind a click interval
// on the scaled game clock and the single-touch guard: a click passes when the clock is strictly
// past the last accepted click plus the interval (at interval 0 a second click in the same frame
// is dropped) and, outside the editor, exactly one touch is on the screen. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/ui/Selectable.h"
#include "lunex/LuaRef.h"
#include "ui/widgets/ControlAdapters.h"

namespace Framework {

class ButtonAdapter : public engine::Component {
    KIV_TYPE(ButtonAdapter, engine::Component, "Framework.ButtonAdapter")

    // The adapter of an object with a button (added when missing); null without a button.
    static ButtonAdapter* Get(engine::SceneObject* go);
    static ButtonAdapter* GetFrom(engine::SceneObject* root, const std::optional<std::string>& path);

    // Replaces the script function and table; the forwarder is attached to the click once.
    void AddClickListener(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    // Forgets the function; with the button looked up, detaches every run-time click listener.
    void RemoveClickListener();
    void SetClickInterval(float interval) { clickInterval_ = interval; }

    engine::Button* btn();
    double lastClickTime() const { return lastClickTime_; }

    void OnDestroy() override;

private:
    // The interval and single-touch test; an accepted click moves the last click time.
    bool Accept();

    engine::Ref<engine::Button> btn_;
    adapter::ScriptSlot click_;
    // In the clock's own precision, so the same frame's clock never compares past it.
    double lastClickTime_ = 0;
    float clickInterval_ = 0;
};

}  // namespace Framework
