// Toggles and toggle groups. A toggle is on or off and shows it with its checkmark graphic
// (faded in and out, or at once). In a group, switching one toggle on switches the others off;
// unless the group allows switching off, the toggle that is on cannot be switched off and a group
// whose toggles are all off switches its first one on when it starts. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/ui/Selectable.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
    KIV_TYPE(Toggle, Selectable, "Engine.UI.Toggle")

    enum class ToggleTransition { None = 0, Fade = 1 };

    Toggle();

    bool isOn() const { return isOn_; }
    // Sets the value, applying the group's rule, and raises onValueChanged when it changed.
    void SetIsOn(bool value) { Set(value, true); }
    // The same without raising onValueChanged.
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }

    ToggleGroup* group() const { return group_.Get(); }
    // Leaves the old group and joins the new one (null: none).
    void SetGroup(ToggleGroup* group);

    Graphic* graphic() const { return graphic_.Get(); }
    void SetGraphic(Graphic* g);
    ToggleTransition toggleTransition() const { return toggleTransition_; }
    void SetToggleTransition(ToggleTransition t) { toggleTransition_ = t; }

    ToggleEvent& onValueChanged() { return *onValueChanged_; }
    const std::shared_ptr<ToggleEvent>& onValueChangedShared() const { return onValueChanged_; }

    // Flips the value (left pointer, active and interactable).
    void OnPointerClick(PointerEventData& eventData) override;

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

    // "isOn" (boolean), "toggleTransition" (0 or 1); the rest goes to Selectable.
    bool SetField(std::string_view name, const nlohmann::json& value) override;
    // "graphic": the checkmark graphic on the named object; "group": the group on it.
    bool SetObjectField(std::string_view name, SceneObject& target) override;

protected:
    virtual void Set(bool value, bool sendCallback);
    // Shows the value on the checkmark; `instant` skips the fade.
    void PlayEffect(bool instant);

private:
    void SetGroupInternal(ToggleGroup* group, bool setMemberValue);

    bool isOn_ = false;
    Ref<ToggleGroup> group_;
    Ref<Graphic> graphic_;
    ToggleTransition toggleTransition_ = ToggleTransition::Fade;
    std::shared_ptr<ToggleEvent> onValueChanged_;
};

class ToggleGroup : public UIBehaviour {
    KIV_TYPE(ToggleGroup, UIBehaviour, "Engine.UI.ToggleGroup")

    bool allowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool v) { allowSwitchOff_ = v; }

    // Called by toggles as they join and leave.
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    // Switches every other member off (raising their events when `sendCallback`).
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    std::vector<Toggle*> toggles() const;
    // Switches every member off; with switching off not allowed, this is the one way to all-off.
    void SetAllTogglesOff(bool sendCallback = true);
    // With switching off not allowed: the first member goes on when none is, and only the first
    // of several that are on stays on.
    void EnsureValidState();

    void Start() override { EnsureValidState(); }
    void OnEnable() override { EnsureValidState(); }

    // "allowSwitchOff" (boolean); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    bool allowSwitchOff_ = false;
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
