// An on/off switch made from the slider on its object (range 0 to 1): dragging works as on any
// slider, a click on the handle ("Handle Slide Area/Handle") flips the value, and every value
// change reaches one script function once, with its table first when one is bound. Main thread
// only.
#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/ui/Slider.h"
#include "lunex/LuaRef.h"
#include "ui/widgets/ControlAdapters.h"

namespace Framework {

class UISwitch : public engine::Component {
    KIV_TYPE(UISwitch, engine::Component, "Framework.UISwitch")

    // The object's switch, added when missing; null for a missing object.
    static UISwitch* Get(engine::SceneObject* go);
    static UISwitch* GetFrom(engine::SceneObject* root, const std::optional<std::string>& path);

    float GetValue() const;
    // Replaces the function and table, attaching the switch's forwarder to the slider again when
    // a removal took it away.
    void AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    // Forgets them and detaches every run-time listener of the slider's value change.
    void RemoveOnValueChanged();

    engine::SceneObject* handle() const { return handleGo_.Get(); }
    engine::Slider* slider() const { return slider_.Get(); }

    void Awake() override;

private:
    void FlipFromHandle();

    engine::Ref<engine::SceneObject> handleGo_;
    engine::Ref<engine::Slider> slider_;
    adapter::ScriptSlot changed_;
};

}  // namespace Framework
