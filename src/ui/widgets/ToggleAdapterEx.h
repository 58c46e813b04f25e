// Forwards the value changes of the ToggleEx on its object to one script function, called with
// (table, the toggle's object, the new on state), the table left out when none is bound. Removal
// detaches every run-time listener of the toggle's value change, the toggle's own listener that
// keeps its checkmark children in step included. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/Component.h"
#include "lunex/LuaRef.h"
#include "ui/widgets/ControlAdapters.h"
#include "ui/widgets/ToggleEx.h"

class ToggleAdapterEx : public engine::Component {
    KIV_TYPE(ToggleAdapterEx, engine::Component, "ToggleAdapterEx")

    // The adapter of an object with a ToggleEx (added when missing); null without one.
    static ToggleAdapterEx* Get(engine::SceneObject* go);
    static ToggleAdapterEx* GetFrom(engine::SceneObject* root, const std::optional<std::string>& path);

    // Replaces the script function and table; the forwarder is attached once.
    void AddOnValueChanged(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr table = {});
    void RemoveOnValueChanged();

    ToggleEx* toggle();
    bool isOn();
    void SetIsOn(bool value);

    void Awake() override { toggle(); }
    void OnDestroy() override;

private:
    engine::Ref<ToggleEx> toggle_;
    Framework::adapter::ScriptSlot changed_;
};
