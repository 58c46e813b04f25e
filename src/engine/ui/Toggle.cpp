/*
 * Applies the on/off rule that a toggle and its group share. Clicks and code both end in Set,
 * which writes the toggle's own value first, then checks it against the group, and reports last.
 * The group keeps no record of who is on: it reads its members' values, so that write has to come
 * before the check. When the group switches a member off, Set runs again on that member. Toggles
 * register when enabled and leave when disabled.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/ui/Graphic.h"

namespace engine {

Toggle::Toggle() : onValueChanged_(std::make_shared<ToggleEvent>()) {}

void Toggle::Set(bool value, bool sendCallback) {
    if (isOn_ == value) return;
    const bool before = isOn_;
    isOn_ = value;
    ToggleGroup* g = group_.Get();
    if (g != nullptr && g->isActiveAndEnabled() && IsActive()) {
        // This toggle already counts as off here. If it was the only one on and switching off is
        // not allowed, AnyTogglesOn() is false and the value goes true, false, true, with no
        // event. Members that NotifyToggleOn switches off run this same test, find this registered
        // toggle on and stay off.
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff())) {
            isOn_ = true;
            g->NotifyToggleOn(this, sendCallback);
        }
    }
    PlayEffect(toggleTransition_ == ToggleTransition::None);
    // The group may have kept it on: then nothing changed and nothing is reported.
    if (sendCallback && isOn_ != before) {
        // The local copy keeps the event alive if a listener destroys this toggle.
        auto keep = onValueChanged_;
        keep->Invoke(isOn_);
    }
}

void Toggle::PlayEffect(bool instant) {
    Graphic* g = graphic_.Get();
    if (g == nullptr) return;
    g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::SetGraphic(Graphic* g) {
    graphic_ = Ref<Graphic>(g);
    PlayEffect(true);
}

void Toggle::SetGroup(ToggleGroup* group) { SetGroupInternal(group, true); }

// OnEnable passes false for setMemberValue, so enabling a toggle that is on leaves the other
// members alone. An inactive toggle only remembers its group and registers in OnEnable.
// Registration comes before NotifyToggleOn because members being switched off look for another one
// on; without it the last could switch itself back on.
void Toggle::SetGroupInternal(ToggleGroup* group, bool setMemberValue) {
    if (ToggleGroup* old = group_.Get(); old != nullptr && old != group) old->UnregisterToggle(this);
    group_ = Ref<ToggleGroup>(group);
    if (group != nullptr && IsActive()) group->RegisterToggle(this);
    // Joining while on: the group's other members go off.
    if (group != nullptr && setMemberValue && isOn_ && IsActive()) group->NotifyToggleOn(this);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button() != InputButton::Left) return;
    if (!IsActive() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    SetGroupInternal(group_.Get(), false);
    PlayEffect(true);
}

void Toggle::Start() { PlayEffect(true); }

void Toggle::OnDisable() {
    if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(this);
    Selectable::OnDisable();
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(this);
}

bool Toggle::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "isOn") {
        if (!value.is_boolean()) return false;
        // Written directly, with no group rule, event or fade; the next OnEnable or Start updates
        // the checkmark.
        isOn_ = value.get<bool>();
        return true;
    }
    if (name == "toggleTransition") {
        if (!value.is_number_integer() || value.get<int>() < 0 || value.get<int>() > 1) return false;
        toggleTransition_ = static_cast<ToggleTransition>(value.get<int>());
        return true;
    }
    return Selectable::SetField(name, value);
}

bool Toggle::SetObjectField(std::string_view name, SceneObject& target) {
    if (name == "graphic") {
        Graphic* g = target.GetComponent<Graphic>();
        if (g == nullptr) return false;
        graphic_ = Ref<Graphic>(g);
        return true;
    }
    if (name == "group") {
        ToggleGroup* g = target.GetComponent<ToggleGroup>();
        if (g == nullptr) return false;
        // Only stored: registering happens in OnEnable.
        group_ = Ref<ToggleGroup>(g);
        return true;
    }
    return Selectable::SetObjectField(name, target);
}

// --- ToggleGroup -------------------------------------------------------------------------------

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    // Joining order is kept because EnsureValidState favours the first member; a second
    // registration is ignored.
    std::erase_if(toggles_, [](const Ref<Toggle>& t) { return !t; });
    for (const auto& t : toggles_) {
        if (t.Get() == toggle) return;
    }
    toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    std::erase_if(toggles_, [toggle](const Ref<Toggle>& t) { return !t || t.Get() == toggle; });
}

// Returns a fresh list, so callbacks that register or unregister toggles do not disturb a loop
// over it.
std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (const auto& t : toggles_) {
        if (t) out.push_back(t.Get());
    }
    return out;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    for (Toggle* t : toggles()) {
        if (t == toggle) continue;
        if (sendCallback) t->SetIsOn(false);
        else t->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* t : toggles()) {
        if (t->isOn()) return true;
    }
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles()) {
        if (t->isOn()) out.push_back(t);
    }
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool old = allowSwitchOff_;
    // Without this the last member on would find no other on and restore itself in Set.
    allowSwitchOff_ = true;
    for (Toggle* t : toggles()) {
        if (sendCallback) t->SetIsOn(false);
        else t->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff_ = old;
}

void ToggleGroup::EnsureValidState() {
    const auto members = toggles();
    if (!allowSwitchOff_ && !AnyTogglesOn() && !members.empty()) {
        members.front()->SetIsOn(true);
        NotifyToggleOn(members.front());
    }
    // With members A off, B on and C on, in that order, B stays and C goes off, even when
    // switching off is allowed.
    const auto on = ActiveToggles();
    if (on.size() > 1) {
        // Several came on together (a scene set them): the first stays on.
        NotifyToggleOn(on.front());
    }
}

bool ToggleGroup::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "allowSwitchOff") {
        if (!value.is_boolean()) return false;
        allowSwitchOff_ = value.get<bool>();
        return true;
    }
    return UIBehaviour::SetField(name, value);
}

}  // namespace engine
