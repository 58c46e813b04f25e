// Forwards the value changes of the toggle on its object to one function, called with the
// toggle's object and the new on state; a change while more than one touch is on the screen is
// dropped outside the editor. Host-side only (scripts use ToggleAdapterEx with ToggleEx). Main
// thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/ui/Toggle.h"
#include "lunex/LuaRef.h"
#include "ui/widgets/ControlAdapters.h"

namespace Framework {

class ToggleAdapter : public engine::Component {
    KIV_TYPE(ToggleAdapter, engine::Component, "Framework.ToggleAdapter")

    // The adapter of an object with a toggle (added when missing); null without one.
    static ToggleAdapter* Get(engine::SceneObject* go);
    static ToggleAdapter* GetFrom(engine::SceneObject* root, const std::optional<std::string>& path);

    // Replaces the script function and table; the forwarder is attached once.
    void AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    // Forgets the function; with the toggle looked up, detaches every run-time listener of its
    // value change.
    void RemoveOnValueChanged();

    bool isOn();
    void SetIsOn(bool value);
    engine::Toggle* toggle();

    void Awake() override { toggle(); }
    void OnDestroy() override;

private:
    engine::Ref<engine::Toggle> toggle_;
    adapter::ScriptSlot changed_;
};

}  // namespace Framework
